// The subtitle document: format dispatch, the probes, tag stripping and both readers.
#include "core/subtitle/Subtitle.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "core/common/Errors.h"
#include "core/common/MessageSink.h"
#include "core/subtitle/SubtitleFile.h"

using subtitlefile::TLineCursor;

namespace {

const char *const kUnsupportedFormat = "Unsupported Subtitle Format !";

// Deleted in this order, each at its first occurrence only.
constexpr std::string_view kStyleTags[] = {"<u>",  "<b>",  "<i>",  "<U>",  "<B>",  "<I>",
                                           "</u>", "</b>", "</i>", "</U>", "</B>", "</I>"};

// A time line: at least 29 characters, "-->" in columns 14 to 16.
constexpr std::size_t kTimeLineLength = 29;
constexpr std::size_t kArrowColumn = 13; // 0-based
constexpr std::string_view kArrow = "-->";

// Text from 1-based position `first` on, at most `count` characters; empty past the end.
std::string_view Copy(std::string_view text, std::size_t first, std::size_t count = std::string_view::npos) {
  return first - 1 >= text.size() ? std::string_view() : text.substr(first - 1, count);
}

// Text without its first n characters (empty when it has fewer).
std::string_view Less(std::string_view text, std::size_t n) {
  return n >= text.size() ? std::string_view() : text.substr(n);
}

// A field as a whole number. Plain digits are read here; everything else goes through StrToInt,
// which also words the conversion error.
int ToInt(std::string_view text) {
  if (text.empty() || text.size() > 9) {
    return StrToInt(std::string(text));
  }
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return StrToInt(std::string(text));
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// The nearest integer, an exact half going to the even neighbour. rintl rounds like nearbyintl
// in the default rounding mode, without the cost of saving and restoring the floating-point
// environment (it compiles to one x87 instruction).
long double RoundHalfEven(long double value) {
  return std::rintl(value);
}

std::string WriteInteger(long long value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// A frame number in decimal digits, "-" when negative, no fraction.
std::string WriteFrameNumber(long double value) {
  const long double rounded = RoundHalfEven(value);
  constexpr long double kInt64Limit = 9223372036854775808.0L; // 2^63
  if (rounded > -kInt64Limit && rounded < kInt64Limit) {
    return WriteInteger(static_cast<long long>(rounded));
  }
  // Only a frame rate or offset far outside any real use gets here; the largest long double
  // has 4933 digits before the point.
  static thread_local char digits[5000];
  const int length = std::snprintf(digits, sizeof digits, "%.0Lf", rounded);
  return std::string(digits, static_cast<std::size_t>(length));
}

// Seconds and frames are worked out in 80-bit extended precision (long double on x86-64) with
// 0.001 held in that precision, so that times landing near half a frame round the same way
// every time: at 25 fps 00:00:00,020 and 00:00:00,060 are both frame 1.
long double RoundedFramesOfTime(std::string_view time, double fps) {
  const int hours = ToInt(Copy(time, 1, 2));
  const int minutes = ToInt(Copy(time, 4, 2));
  const int wholeSeconds = ToInt(Copy(time, 7, 2));
  const int milliseconds = ToInt(Copy(time, 10));
  const long double whole = static_cast<long double>(hours * 3600 + minutes * 60 + wholeSeconds);
  const double seconds = static_cast<double>(whole + milliseconds * 0.001L);
  return RoundHalfEven(static_cast<long double>(fps) * static_cast<long double>(seconds));
}

// A frame number moved by the offset (rounded to the nearest frame, a half to even).
std::int64_t OffsetFrame(std::int64_t frame, double frameOffset) {
  if (frameOffset == 0) {
    return frame;
  }
  const long double moved = RoundHalfEven(static_cast<long double>(frame) + static_cast<long double>(frameOffset));
  constexpr long double kInt64Limit = 9223372036854775808.0L; // 2^63
  if (!(moved > -kInt64Limit && moved < kInt64Limit)) {
    throw TConvertError("'" + WriteFrameNumber(moved) + "' is not a valid integer value");
  }
  return static_cast<std::int64_t>(moved);
}

// A SubRip time as a frame number, turned back into an integer (so a number beyond the integer
// range fails as its text would) and moved by the offset.
std::int64_t SrtFrame(std::string_view time, double fps, double frameOffset) {
  const long double frames = RoundedFramesOfTime(time, fps);
  const bool inRange = frames >= std::numeric_limits<int>::min() && frames <= std::numeric_limits<int>::max();
  const int frame = inRange ? static_cast<int>(frames) : StrToInt(WriteFrameNumber(frames));
  return OffsetFrame(frame, frameOffset);
}

// Tag stripping on a view: the view itself when there is nothing to remove, else `scratch`.
std::string_view StripTagsView(std::string_view text, std::string &scratch) {
  if (text.find('<') == std::string_view::npos) {
    return text;
  }
  scratch.assign(text);
  for (std::string_view tag : kStyleTags) {
    const std::size_t at = scratch.find(tag);
    if (at != std::string::npos) {
      scratch.erase(at, tag.size());
    }
  }
  return scratch;
}

bool IsTimeLineView(std::string_view line) {
  return line.size() >= kTimeLineLength && line.substr(kArrowColumn, kArrow.size()) == kArrow;
}

// The start of a file as text: UTF-16 as UTF-8, anything else as it is.
std::string TextOfStart(std::string start) {
  std::optional<std::string> utf8 = Utf16ToUtf8(start);
  return utf8 ? std::move(*utf8) : std::move(start);
}

// Line 1 is not examined; the second line needs "-->" in columns 14 to 16.
bool LooksLikeSrt(std::string_view bytes) {
  TLineCursor lines(bytes);
  lines.Next();
  return Less(lines.Next(), kArrowColumn).substr(0, kArrow.size()) == kArrow;
}

bool LooksLikeMicroDvd(std::string_view bytes) {
  const std::string_view first = TLineCursor(bytes).Next();
  return !first.empty() && first.front() == '{';
}

constexpr const char *kSrtTimeReason = "a SubRip time must be written hh:mm:ss,mmm in digits";
constexpr const char *kFrameReason = "each line must start with {start frame}{end frame} in whole numbers";

// The conversion error again, with the line it happened on and why the line was read there.
[[noreturn]] void ThrowAtLine(const TConvertError &error, std::size_t line, const char *reason) {
  throw TConvertError(error.what(), TErrorPlace::Line({}, static_cast<long long>(line)), reason, error.ShortText());
}

// Why neither probe took the file, in the user's terms.
std::string UnsupportedReason(const std::string &fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    return std::strerror(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return "it is a folder";
  }
  const std::string extension = subtitlefile::UpperExtension(fileName);
  if (extension == ".SRT") {
    return "a SubRip file needs its first time line (with --> in columns 14 to 16) as line 2";
  }
  if (extension == ".SUB" || extension == ".TXT") {
    return "a frame-based file needs '{' as the first character of its first line";
  }
  return "the name must end in .srt, .sub or .txt";
}

struct TFrameLineFields {
  std::string_view start, end, text1, text2, text3;
};

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A first entry at frame 0 or 1 whose only text is a number of frames per second, the common
// way a frame-based file tells its rate ({1}{1}23.976); 0 when the entry is a subtitle.
double FrameRateDeclaration(int start, int end, const TFrameLineFields &fields) {
  if (start != end || start < 0 || start > 1 || !fields.text2.empty() || fields.text1.empty() ||
      fields.text1.size() > 12) {
    return 0;
  }
  std::string number(fields.text1);
  bool point = false;
  for (char &c : number) {
    if (c == ',') {
      c = '.';
    }
    if (c == '.') {
      if (point) {
        return 0;
      }
      point = true;
    } else if (c < '0' || c > '9') {
      return 0;
    }
  }
  const double rate = std::strtod(number.c_str(), nullptr);
  return rate > 0 && rate < 1000 ? rate : 0;
}

// {start}{end}text|text|text, taken apart by positions: what stands before the first "{" is
// ignored, the start runs to the next "}{", the end to the next "}", the text is split at the
// first two "|" (further "|" stay in the third line).
TFrameLineFields SplitFrameLine(std::string_view line) {
  constexpr auto npos = std::string_view::npos;
  TFrameLineFields fields;
  const std::size_t brace = line.find('{');
  const std::string_view afterBrace = brace == npos ? line : line.substr(brace + 1);
  const std::size_t between = afterBrace.find("}{");
  fields.start = afterBrace.substr(0, between);
  const std::string_view afterStart = Less(afterBrace, between == npos ? 1 : between + 2);
  const std::size_t close = afterStart.find('}');
  fields.end = afterStart.substr(0, close);
  const std::string_view text = close == npos ? afterStart : afterStart.substr(close + 1);
  const std::size_t bar = text.find('|');
  if (bar == npos) {
    fields.text1 = text;
    return fields;
  }
  fields.text1 = text.substr(0, bar);
  const std::string_view rest = text.substr(bar + 1);
  const std::size_t secondBar = rest.find('|');
  fields.text2 = rest.substr(0, secondBar);
  if (secondBar != npos) {
    fields.text3 = rest.substr(secondBar + 1);
  }
  return fields;
}

} // namespace

void TSubtitle::LoadFromFile(const std::string &FileName, bool ClearFirst, double Fps, double FrameOffset) {
  try {
    ReadFile(FileName, ClearFirst, Fps, FrameOffset);
  } catch (const TConvertError &error) {
    TErrorPlace place = error.Place();
    place.file = FileName;
    throw TConvertError(error.what(), place, error.Reason(), error.ShortText());
  }
}

void TSubtitle::ReadFile(const std::string &FileName, bool ClearFirst, double Fps, double FrameOffset) {
  // The probes read only the first lines, so a large file of another kind is never read whole.
  const bool isSrt = IsSrtFile(FileName);
  if (!isSrt && !IsMicroDvdFile(FileName)) {
    if (m_messages != nullptr) {
      m_messages->ShowPlacedMessage(kUnsupportedFormat, {TErrorPlace::File(FileName), UnsupportedReason(FileName), {}});
    }
    return;
  }
  const subtitlefile::TFileBytes file = subtitlefile::ReadFileBytes(FileName);
  // UTF-16 files are read as the UTF-8 text they hold.
  std::string fileEncoding;
  const std::optional<std::string> utf8 = Utf16ToUtf8(file.View(), &fileEncoding);
  const std::string_view bytes = utf8 ? std::string_view(*utf8) : file.View();
  m_encoding = DetectTextEncoding(bytes);
  if (utf8) {
    m_encoding.fileEncoding = fileEncoding;
    m_encoding.textEncoding = "UTF-8";
  }
  m_declaredFrameRate = 0;
  if (ClearFirst) {
    Clear();
  }
  if (isSrt) {
    ReadSrt(bytes, Fps, FrameOffset);
  } else {
    ReadMicroDvd(bytes, FrameOffset);
  }
}

void TSubtitle::ReadSrt(std::string_view bytes, double Fps, double FrameOffset) {
  TLineCursor lines(bytes);
  // Every entry takes its time line and the three lines after it.
  Lines.Reserve(lines.CountLines() / 4 + 1, bytes.size());
  std::string stripped[3];
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    if (!IsTimeLineView(line)) {
      continue;
    }
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    try {
      startFrame = SrtFrame(line.substr(0, 12), Fps, FrameOffset);
      endFrame = SrtFrame(line.substr(17, 12), Fps, FrameOffset);
    } catch (const TConvertError &error) {
      ThrowAtLine(error, lines.LineNumber(), kSrtTimeReason);
    }
    std::string_view text1 = lines.Next();
    std::string_view text2 = lines.Next();
    std::string_view text3 = lines.Next();
    if (text1.empty() || text2.empty()) {
      text2 = {};
    }
    if (text2.empty()) {
      text3 = {};
    }
    Lines.Append(startFrame, endFrame, Strip(text1, stripped[0]), Strip(text2, stripped[1]), Strip(text3, stripped[2]));
  }
}

void TSubtitle::ReadMicroDvd(std::string_view bytes, double FrameOffset) {
  TLineCursor lines(bytes);
  Lines.Reserve(lines.CountLines(), bytes.size());
  std::string stripped[3];
  bool first = true;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    // Blank lines (a trailing one is common) hold no entry.
    if (IsBlank(line)) {
      continue;
    }
    const TFrameLineFields fields = SplitFrameLine(line);
    int start = 0;
    int end = 0;
    try {
      start = ToInt(fields.start);
      end = ToInt(fields.end);
    } catch (const TConvertError &error) {
      ThrowAtLine(error, lines.LineNumber(), kFrameReason);
    }
    if (first) {
      first = false;
      const double declared = FrameRateDeclaration(start, end, fields);
      if (declared > 0) {
        m_declaredFrameRate = declared;
        continue;
      }
    }
    Lines.Append(OffsetFrame(start, FrameOffset), OffsetFrame(end, FrameOffset), Strip(fields.text1, stripped[0]),
                 Strip(fields.text2, stripped[1]), Strip(fields.text3, stripped[2]));
  }
}

std::string_view TSubtitle::Strip(std::string_view text, std::string &scratch) const {
  return m_keepMarkup ? text : StripTagsView(text, scratch);
}

SubtitleLine TSubtitle::GetLine(int Index) const {
  if (Index < 1 || Index > Count()) {
    return {};
  }
  return Lines[static_cast<std::size_t>(Index - 1)];
}

void TSubtitle::AddLine(std::int64_t StartFrame, std::int64_t EndFrame, const std::string &Text1,
                        const std::string &Text2, const std::string &Text3) {
  Lines.Append(StartFrame, EndFrame, Text1, Text2, Text3);
}

std::string TSubtitle::StripTags(const std::string &Text) {
  std::string scratch;
  return std::string(StripTagsView(Text, scratch));
}

bool TSubtitle::IsSrtFile(const std::string &FileName) {
  return subtitlefile::FileExists(FileName) && subtitlefile::UpperExtension(FileName) == ".SRT" &&
         LooksLikeSrt(TextOfStart(subtitlefile::ReadFileStart(FileName, 2)));
}

bool TSubtitle::IsMicroDvdFile(const std::string &FileName) {
  if (!subtitlefile::FileExists(FileName)) {
    return false;
  }
  const std::string extension = subtitlefile::UpperExtension(FileName);
  return (extension == ".TXT" || extension == ".SUB") &&
         LooksLikeMicroDvd(TextOfStart(subtitlefile::ReadFileStart(FileName, 1)));
}

bool TSubtitle::IsTimeLine(const std::string &Line) {
  return IsTimeLineView(Line);
}

std::int64_t TSubtitle::TimeToFrames(const std::string &Time, double Fps) {
  return static_cast<std::int64_t>(RoundedFramesOfTime(Time, Fps));
}

fivestrings TSubtitle::ParseMicroDvdLine(const std::string &Line) {
  const TFrameLineFields fields = SplitFrameLine(Line);
  return fivestrings{std::string(fields.start), std::string(fields.end), std::string(fields.text1),
                     std::string(fields.text2), std::string(fields.text3)};
}
