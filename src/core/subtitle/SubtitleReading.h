// What the readers of the subtitle document share: recognising the lines of each format and
// turning their times into frame numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace subtitlereading {

// A time of day as a SubRip line writes it; the sign belongs to the hours, as in "-1:00:00,000".
struct TClockTime {
  std::int64_t hours = 0;
  int minutes = 0;
  int seconds = 0;
  int milliseconds = 0;
};

struct TTimeLine {
  TClockTime start;
  TClockTime end;
};

// A SubRip time line in any of the forms real files use: leading blanks, one or more hour
// digits, one or two minute and second digits, ",", "." or ":" before one to three millisecond
// digits (a number of milliseconds: ",5" is 5 ms) or none, "-->", "->" or "- >" with any blanks
// around it, and after the end time nothing or blanks and anything (position data).
std::optional<TTimeLine> ParseTimeLine(std::string_view line);

// {start}{end} at the start of the line (blanks around the numbers allowed), the form that tells
// a MicroDVD file.
bool IsFrameLine(std::string_view line);

// The fields of a MicroDVD line {start}{end}text|text|text, taken apart by positions: what stands
// before the first "{" is ignored, the start runs to the next "}{", the end to the next "}", the
// text is split at the first two "|" (further "|" stay in the third line).
struct TFrameLineFields {
  std::string_view start, end, text1, text2, text3;
};
TFrameLineFields SplitFrameLine(std::string_view line);

// An MPL2 line: [start][end]text, the times in tenths of a second; end is nothing when the
// brackets of the end are empty.
struct TMpl2Line {
  std::int64_t start = 0;
  std::optional<std::int64_t> end;
  std::string_view text;
};
std::optional<TMpl2Line> ParseMpl2Line(std::string_view line);

// Nothing but blanks (spaces, tabs).
bool IsBlank(std::string_view line);
// Nothing but digits, with blanks around them.
bool IsEntryNumber(std::string_view line);

// "5", "5 and 9", "5, 9, 12 and 20 more": line numbers for a message.
std::string LineNumbersText(const std::vector<std::size_t> &lines);
// A line of the file quoted in a message, cut when long.
std::string QuotedLine(std::string_view line);

// A field as a whole number, words the conversion error ("'%s' is not a valid integer value").
int ToInt(std::string_view text);
// The frame of a time at fps, rounded half to even in extended precision, as an integer frame
// (TConvertError beyond the integer range) moved by the offset.
std::int64_t FrameOfTime(const TClockTime &time, double fps, double frameOffset);
// The frame moved by the offset (rounded half to even); TConvertError outside 64 bits.
std::int64_t OffsetFrame(std::int64_t frame, double frameOffset);
// The nearest frame of the time at fps, not yet turned into an integer.
long double RoundedFramesOfTime(const TClockTime &time, double fps);

} // namespace subtitlereading
