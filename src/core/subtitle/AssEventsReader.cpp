// The ASS/SSA reader of the document: each Dialogue line of [Events] as an entry with its times
// and text; the script itself is kept whole for libass, which draws it (core/ass).
#include <optional>

#include "core/common/AsciiText.h"
#include "core/common/Errors.h"
#include "core/subtitle/Subtitle.h"
#include "core/subtitle/SubtitleFile.h"
#include "core/subtitle/SubtitleReading.h"

using subtitlefile::TLineCursor;
using namespace subtitlereading;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// H:MM:SS.CC, the hundredths of a second as ASS writes them (any digits of hours, one or two of
// the others).
std::optional<TClockTime> ParseAssTime(std::string_view text) {
  text = Trimmed(text);
  TClockTime time;
  std::size_t at = 0;
  const auto number = [&](std::size_t most) -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    std::size_t count = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && count < most) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++count;
    }
    return count == 0 ? std::nullopt : std::optional<std::int64_t>(value);
  };
  const std::optional<std::int64_t> hours = number(9);
  if (!hours || at >= text.size() || text[at++] != ':') {
    return std::nullopt;
  }
  const std::optional<std::int64_t> minutes = number(2);
  if (!minutes || at >= text.size() || text[at++] != ':') {
    return std::nullopt;
  }
  const std::optional<std::int64_t> seconds = number(2);
  if (!seconds) {
    return std::nullopt;
  }
  std::int64_t milliseconds = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t fractionStart = at;
    const std::optional<std::int64_t> fraction = number(3);
    if (!fraction) {
      return std::nullopt;
    }
    milliseconds = *fraction * (at - fractionStart == 1 ? 100 : at - fractionStart == 2 ? 10 : 1);
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  time.hours = *hours;
  time.minutes = static_cast<int>(*minutes);
  time.seconds = static_cast<int>(*seconds);
  time.milliseconds = static_cast<int>(milliseconds);
  return time;
}

} // namespace

bool TSubtitle::IsAssText(std::string_view text) {
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  TLineCursor lines(text);
  while (!lines.AtEnd()) {
    const std::string_view line = Trimmed(lines.Next());
    if (!line.empty()) {
      return AsciiEqualIgnoringCase(line, "[Script Info]");
    }
  }
  return false;
}

void TSubtitle::ReadAss(std::string_view bytes, double Fps, double FrameOffset) {
  TLineCursor lines(bytes);
  std::string_view text = bytes;
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  m_script = std::make_shared<const std::string>(text);
  bool inEvents = false;
  // The fields of a Dialogue line by the section's Format line; the text is always the last.
  std::size_t startField = 1;
  std::size_t endField = 2;
  std::size_t fieldCount = 10;
  std::size_t events = 0;
  while (!lines.AtEnd()) {
    const std::string_view line = Trimmed(lines.Next());
    if (!line.empty() && line.front() == '[') {
      inEvents = AsciiEqualIgnoringCase(line, "[Events]");
      continue;
    }
    const std::size_t colon = line.find(':');
    if (!inEvents || colon == std::string_view::npos) {
      continue;
    }
    const std::string_view kind = Trimmed(line.substr(0, colon));
    std::string_view rest = line.substr(colon + 1);
    if (AsciiEqualIgnoringCase(kind, "Format")) {
      std::size_t index = 0;
      while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = Trimmed(rest.substr(0, comma));
        startField = AsciiEqualIgnoringCase(name, "Start") ? index : startField;
        endField = AsciiEqualIgnoringCase(name, "End") ? index : endField;
        ++index;
        if (comma == std::string_view::npos) {
          break;
        }
        rest.remove_prefix(comma + 1);
      }
      fieldCount = index;
      continue;
    }
    if (!AsciiEqualIgnoringCase(kind, "Dialogue")) {
      continue;
    }
    if (++events > kMaxAssEvents) {
      throw TConvertError("The file has more than " + std::to_string(kMaxAssEvents) + " events",
                          TErrorPlace::Line({}, static_cast<long long>(lines.LineNumber())),
                          "a script this large is no subtitle track");
    }
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < fieldCount) {
      const std::size_t comma = rest.find(',');
      if (comma == std::string_view::npos) {
        break;
      }
      fields.push_back(rest.substr(0, comma));
      rest.remove_prefix(comma + 1);
    }
    fields.push_back(rest);
    const std::optional<TClockTime> start =
        startField < fields.size() ? ParseAssTime(fields[startField]) : std::nullopt;
    const std::optional<TClockTime> end = endField < fields.size() ? ParseAssTime(fields[endField]) : std::nullopt;
    if (fields.size() != fieldCount || !start || !end) {
      Warn(0, "line " + std::to_string(lines.LineNumber()) +
                  " is no Dialogue line of the Format line's fields; "
                  "it is left out: " +
                  QuotedLine(line));
      continue;
    }
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    try {
      startFrame = FrameOfTime(*start, Fps, FrameOffset);
      endFrame = FrameOfTime(*end, Fps, FrameOffset);
    } catch (const TConvertError &error) {
      throw TConvertError(error.what(), TErrorPlace::Line({}, static_cast<long long>(lines.LineNumber())),
                          "the time is too large to count in frames", error.ShortText());
    }
    Lines.Append(startFrame, endFrame, fields.back(), {}, {});
  }
}
