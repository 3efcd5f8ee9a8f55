// WebVTT as browsers read it: the signature, cue timing lines with their settings, and cue text
// turned into the markup the renderer reads (the reader itself is TSubtitle::ReadWebVtt).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/subtitle/SubtitleReading.h"

namespace webvtt {

struct TCueTiming {
  subtitlereading::TClockTime start;
  subtitlereading::TClockTime end;
  bool atTop = false;    // a line setting in the upper half of the frame (line:0, line:10%)
  bool inRegion = false; // a region setting, which is not honoured
  int column = 1;        // the align setting: 0 start/left, 1 centre, 2 end/right
};

// "WEBVTT" at the start of the text (after a byte order mark), alone or followed by a blank.
bool IsWebVttText(std::string_view text);
// mm:ss.ttt or hh:mm:ss.ttt at `at`: the time and the index after it.
std::optional<std::pair<subtitlereading::TClockTime, std::size_t>> ParseTimestamp(std::string_view text,
                                                                                  std::size_t at);
// "start --> end [settings]"; nothing when the line is no cue timing line.
std::optional<TCueTiming> ParseCueTiming(std::string_view line);
// One line of cue text as the document keeps it: <i>, <b> and <u> stay, every other tag goes,
// a ruby keeps its base text, &lrm; and &rlm; become their characters, a brace that would read
// as an override code is written &#123;; the other entities stay for the markup reading.
std::string CueTextToMarkup(std::string_view text);

} // namespace webvtt
