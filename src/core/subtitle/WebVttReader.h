// WebVTT as browsers read it: the signature, blocks, cue timing lines with their settings and the
// cue's place on the frame (the reader itself is TSubtitle::ReadWebVtt, cue text WebVttCueText.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/subtitle/SubtitleReading.h"

namespace webvtt {

// The cue settings that place a cue, as the timing line gives them; nothing set is "auto".
struct TCueSettings {
  enum class TAlign : unsigned char { Start, Centre, End, Left, Right };
  enum class TPositionAlign : unsigned char { Auto, LineLeft, Centre, LineRight };
  enum class TLineAlign : unsigned char { Start, Centre, End };
  TAlign align = TAlign::Centre;
  bool alignSet = false;
  std::optional<double> line; // line:N (a line number) or line:N% (snapToLines false)
  bool snapToLines = true;
  TLineAlign lineAlign = TLineAlign::Start;
  std::optional<double> position; // percent of the frame's width
  TPositionAlign positionAlign = TPositionAlign::Auto;
  std::optional<double> size; // percent of the frame's width
  bool inRegion = false;      // region:ID, which is not honoured
  bool vertical = false;      // vertical:rl or vertical:lr, which is drawn horizontally
  // Settings the rules ignore: unknown names and values they refuse, as written.
  std::vector<std::string> ignored;
};

struct TCueTiming {
  subtitlereading::TClockTime start;
  subtitlereading::TClockTime end;
  TCueSettings settings;
};

// Why a timing line is refused: the time it is about (quoted, empty when the line is at fault as a
// whole) and the reason, such as "has 60 minutes, more than 59".
struct TTimingProblem {
  std::string what;
  std::string reason;
  bool operator==(const TTimingProblem &) const = default;
};

// "WEBVTT" at the start of the text (after a byte order mark), alone or followed by a blank or
// a line end.
bool IsWebVttText(std::string_view text);
// A WebVTT timestamp at `at` (mm:ss.ttt, or hh:mm:ss.ttt with any number of hour digits): the
// time and the index after it; nothing, and the reason in *problem, when the rules refuse it.
std::optional<std::pair<subtitlereading::TClockTime, std::size_t>> ParseTimestamp(std::string_view text, std::size_t at,
                                                                                  TTimingProblem *problem = nullptr);
// "start --> end settings" (blanks around the arrow optional, settings separated by any ASCII
// white space, glued to the end time or not); nothing, and the reason in *problem, when the line
// is no cue timing line.
std::optional<TCueTiming> ParseCueTiming(std::string_view line, TTimingProblem *problem = nullptr);

// Where the renderer puts a cue, in the terms of the document's {\cue(X,A,L)} code (Markup.h):
// X the percent of the frame's width where the text's aligned side stands, A its side (l, c or
// r), L the line (auto, a line number, or a percent of the frame's height with the edge of the
// cue standing there: s top, c centre, e bottom). rightToLeft: the cue's text starts with a
// right-to-left letter, so that start and end swap sides.
struct TCuePlacement {
  double anchor = 50;
  char side = 'c';
  std::string line = "auto";
};
TCuePlacement PlaceCue(const TCueSettings &settings, bool rightToLeft);
// The code that places the cue, or "" when the cue has no setting that places it.
std::string PlacementCode(const TCueSettings &settings, bool rightToLeft);

} // namespace webvtt
