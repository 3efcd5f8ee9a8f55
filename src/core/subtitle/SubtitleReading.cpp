// Recognising the lines of SubRip, MicroDVD and MPL2 files, and their times as frame numbers.
#include "core/subtitle/SubtitleReading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/common/Errors.h"

namespace subtitlereading {

namespace {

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

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

// Reads the text left to right; every Take advances only on success.
class TScanner {
public:
  explicit TScanner(std::string_view text) : m_text(text) {}
  bool AtEnd() const { return m_at == m_text.size(); }
  char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }
  std::string_view Rest() const { return m_text.substr(m_at); }
  void SkipBlanks() {
    while (!AtEnd() && IsSpace(m_text[m_at])) {
      ++m_at;
    }
  }
  bool Take(char c) {
    if (Peek() != c) {
      return false;
    }
    ++m_at;
    return true;
  }
  // Between minDigits and maxDigits digits as a number; no more digits may follow.
  std::optional<std::int64_t> Number(std::size_t minDigits, std::size_t maxDigits) {
    std::size_t count = 0;
    std::int64_t value = 0;
    while (!AtEnd() && IsDigit(m_text[m_at]) && count < maxDigits) {
      value = value * 10 + (m_text[m_at] - '0');
      ++m_at;
      ++count;
    }
    if (count < minDigits || (!AtEnd() && IsDigit(m_text[m_at]))) {
      return std::nullopt;
    }
    return value;
  }

private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

// Up to nine hour digits keep every sum below 2^63.
constexpr std::size_t kMostHourDigits = 9;

std::optional<TClockTime> ParseClock(TScanner &scan) {
  TClockTime time;
  const bool negative = scan.Take('-');
  const std::optional<std::int64_t> hours = scan.Number(1, kMostHourDigits);
  if (!hours || !scan.Take(':')) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> minutes = scan.Number(1, 2);
  if (!minutes || !scan.Take(':')) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> seconds = scan.Number(1, 2);
  if (!seconds) {
    return std::nullopt;
  }
  time.hours = negative ? -*hours : *hours;
  time.minutes = static_cast<int>(*minutes);
  time.seconds = static_cast<int>(*seconds);
  if (scan.Take(',') || scan.Take('.') || scan.Take(':')) {
    const std::optional<std::int64_t> milliseconds = scan.Number(1, 3);
    if (!milliseconds) {
      return std::nullopt;
    }
    time.milliseconds = static_cast<int>(*milliseconds);
  }
  return time;
}

} // namespace

std::optional<TTimeLine> ParseTimeLine(std::string_view line) {
  TScanner scan(line);
  scan.SkipBlanks();
  TTimeLine times;
  const std::optional<TClockTime> start = ParseClock(scan);
  if (!start) {
    return std::nullopt;
  }
  scan.SkipBlanks();
  // "-->", "->", "- >", "-- >".
  if (!scan.Take('-')) {
    return std::nullopt;
  }
  scan.Take('-');
  scan.SkipBlanks();
  if (!scan.Take('>')) {
    return std::nullopt;
  }
  scan.SkipBlanks();
  const std::optional<TClockTime> end = ParseClock(scan);
  if (!end || !(scan.AtEnd() || IsSpace(scan.Peek()))) {
    return std::nullopt;
  }
  times.start = *start;
  times.end = *end;
  return times;
}

bool IsFrameLine(std::string_view line) {
  TScanner scan(line);
  scan.SkipBlanks();
  if (!scan.Take('{')) {
    return false;
  }
  scan.SkipBlanks();
  if (!scan.Take('-')) {
    scan.Take('+');
  }
  if (!scan.Number(1, 18)) {
    return false;
  }
  scan.SkipBlanks();
  return scan.Take('}') && scan.Take('{');
}

TFrameLineFields SplitFrameLine(std::string_view line) {
  constexpr auto npos = std::string_view::npos;
  const auto less = [](std::string_view text, std::size_t n) {
    return n >= text.size() ? std::string_view() : text.substr(n);
  };
  TFrameLineFields fields;
  const std::size_t brace = line.find('{');
  const std::string_view afterBrace = brace == npos ? line : line.substr(brace + 1);
  const std::size_t between = afterBrace.find("}{");
  fields.start = afterBrace.substr(0, between);
  const std::string_view afterStart = less(afterBrace, between == npos ? 1 : between + 2);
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

std::optional<TMpl2Line> ParseMpl2Line(std::string_view line) {
  TScanner scan(line);
  TMpl2Line parsed;
  scan.SkipBlanks();
  if (!scan.Take('[')) {
    return std::nullopt;
  }
  scan.SkipBlanks();
  const std::optional<std::int64_t> start = scan.Number(1, 15);
  scan.SkipBlanks();
  if (!start || !scan.Take(']') || !scan.Take('[')) {
    return std::nullopt;
  }
  scan.SkipBlanks();
  if (IsDigit(scan.Peek())) {
    parsed.end = scan.Number(1, 15);
    if (!parsed.end) {
      return std::nullopt;
    }
    scan.SkipBlanks();
  }
  if (!scan.Take(']')) {
    return std::nullopt;
  }
  parsed.start = *start;
  parsed.text = scan.Rest();
  return parsed;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsEntryNumber(std::string_view line) {
  TScanner scan(line);
  scan.SkipBlanks();
  if (!scan.Number(1, 18)) {
    return false;
  }
  scan.SkipBlanks();
  return scan.AtEnd();
}

std::string LineNumbersText(const std::vector<std::size_t> &lines) {
  constexpr std::size_t kNamed = 3;
  const std::size_t named = std::min(lines.size(), kNamed);
  std::string text;
  for (std::size_t i = 0; i < named; ++i) {
    const bool last = i + 1 == named && lines.size() <= kNamed;
    text += (i == 0 ? "" : last ? " and " : ", ") + std::to_string(lines[i]);
  }
  if (lines.size() > kNamed) {
    text += " and " + std::to_string(lines.size() - kNamed) + " more";
  }
  return text;
}

std::string QuotedLine(std::string_view line) {
  return "'" + CutForMessage(std::string(line)) + "'";
}

int ToInt(std::string_view text) {
  // Plain digits are read here; everything else goes through StrToInt, which also words the
  // conversion error.
  if (text.empty() || text.size() > 9) {
    return StrToInt(std::string(text));
  }
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) {
      return StrToInt(std::string(text));
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// Seconds and frames are worked out in 80-bit extended precision (long double on x86-64) with
// 0.001 held in that precision, so that times landing near half a frame round the same way
// every time: at 25 fps 00:00:00,020 and 00:00:00,060 are both frame 1.
long double RoundedFramesOfTime(const TClockTime &time, double fps) {
  const long double whole = static_cast<long double>(time.hours * 3600 + time.minutes * 60 + time.seconds);
  const double seconds = static_cast<double>(whole + time.milliseconds * 0.001L);
  return RoundHalfEven(static_cast<long double>(fps) * static_cast<long double>(seconds));
}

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

std::int64_t FrameOfTime(const TClockTime &time, double fps, double frameOffset) {
  // Turned back into an integer, so that a number beyond the integer range fails as its text
  // would.
  const long double frames = RoundedFramesOfTime(time, fps);
  const bool inRange = frames >= std::numeric_limits<int>::min() && frames <= std::numeric_limits<int>::max();
  const int frame = inRange ? static_cast<int>(frames) : StrToInt(WriteFrameNumber(frames));
  return OffsetFrame(frame, frameOffset);
}

} // namespace subtitlereading
