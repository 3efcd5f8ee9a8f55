// The WebVTT reader: the signature, blocks collected line by line, cue timings and settings, and
// each cue's text and place turned into the document's markup.
#include "core/subtitle/WebVttReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <optional>

#include "core/common/Errors.h"
#include "core/subtitle/Subtitle.h"
#include "core/subtitle/SubtitleReading.h"
#include "core/subtitle/WebVttCueText.h"

using namespace subtitlereading;

namespace webvtt {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// ASCII white space as the rules count it: tab, line feed, form feed, carriage return, space.
bool IsWhite(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

std::size_t SkipWhite(std::string_view text, std::size_t at) {
  while (at < text.size() && IsWhite(text[at])) {
    ++at;
  }
  return at;
}

// The digits at `at`, moving `at` past them; their value saturates far above any real time.
struct TDigits {
  std::int64_t value = 0;
  std::size_t count = 0;
};
TDigits CollectDigits(std::string_view text, std::size_t &at) {
  TDigits digits;
  while (at < text.size() && IsDigit(text[at])) {
    digits.value = digits.value > (std::int64_t{1} << 40) ? digits.value : digits.value * 10 + (text[at] - '0');
    ++digits.count;
    ++at;
  }
  return digits;
}

void SetProblem(TTimingProblem *problem, std::string what, std::string reason) {
  if (problem != nullptr) {
    *problem = {std::move(what), std::move(reason)};
  }
}

// Digits with an optional fraction ("12", "12.5"; not "12." or ".5"), as a number.
std::optional<double> Decimal(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  const auto allDigits = [](std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), IsDigit);
  };
  if (!allDigits(whole) || (dot != std::string_view::npos && !allDigits(fraction))) {
    return std::nullopt;
  }
  return std::strtod(std::string(text).c_str(), nullptr);
}

// A decimal followed by "%", 0 to 100: a percentage as the rules read it.
std::optional<double> Percentage(std::string_view text) {
  if (text.empty() || text.back() != '%') {
    return std::nullopt;
  }
  const std::optional<double> value = Decimal(text.substr(0, text.size() - 1));
  return value && *value <= 100 ? value : std::nullopt;
}

// A line number: a decimal with an optional "-" before it.
std::optional<double> LineNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::optional<double> value = Decimal(text.substr(negative ? 1 : 0));
  return value && negative ? std::optional(-*value) : value;
}

// The value a keyword names in a table of them; nothing for a word the table does not hold.
template <typename T>
std::optional<T> Keyword(std::string_view word, std::initializer_list<std::pair<std::string_view, T>> keywords) {
  for (const auto &[name, value] : keywords) {
    if (word == name) {
      return value;
    }
  }
  return std::nullopt;
}

// One name:value setting; false when the rules ignore it. A setting whose value holds a ","
// ("line:10%,end") is ignored whole when the part after the comma is no keyword.
bool ApplySetting(std::string_view name, std::string_view value, TCueSettings &settings) {
  using TAlign = TCueSettings::TAlign;
  using TLineAlign = TCueSettings::TLineAlign;
  using TPositionAlign = TCueSettings::TPositionAlign;
  const std::size_t comma = value.find(',');
  const std::string_view head = value.substr(0, comma);
  const bool hasTail = comma != std::string_view::npos;
  const std::string_view tail = hasTail ? value.substr(comma + 1) : std::string_view();
  if (name == "line") {
    const bool percent = !head.empty() && head.back() == '%';
    const std::optional<double> number = percent ? Percentage(head) : LineNumber(head);
    const std::optional<TLineAlign> align =
        hasTail ? Keyword<TLineAlign>(
                      tail, {{"start", TLineAlign::Start}, {"center", TLineAlign::Centre}, {"end", TLineAlign::End}})
                : std::optional(TLineAlign::Start);
    if (!number || !align) {
      return false;
    }
    settings.line = number;
    settings.snapToLines = !percent;
    settings.lineAlign = *align;
    return true;
  }
  if (name == "position") {
    const std::optional<double> number = Percentage(head);
    const std::optional<TPositionAlign> align =
        hasTail ? Keyword<TPositionAlign>(tail, {{"line-left", TPositionAlign::LineLeft},
                                                 {"center", TPositionAlign::Centre},
                                                 {"line-right", TPositionAlign::LineRight}})
                : std::optional(TPositionAlign::Auto);
    if (!number || !align) {
      return false;
    }
    settings.position = number;
    settings.positionAlign = *align;
    return true;
  }
  if (name == "size") {
    const std::optional<double> number = Percentage(value);
    if (!number) {
      return false;
    }
    settings.size = number;
    return true;
  }
  if (name == "align") {
    const std::optional<TAlign> align = Keyword<TAlign>(value, {{"start", TAlign::Start},
                                                                {"center", TAlign::Centre},
                                                                {"end", TAlign::End},
                                                                {"left", TAlign::Left},
                                                                {"right", TAlign::Right}});
    if (!align) {
      return false;
    }
    settings.align = *align;
    settings.alignSet = true;
    return true;
  }
  if (name == "vertical") {
    settings.vertical = settings.vertical || value == "rl" || value == "lr";
    return value == "rl" || value == "lr";
  }
  if (name == "region") {
    settings.inRegion = true;
    return true;
  }
  return false;
}

// Settings are words separated by white space; a word without a name or a value before or
// after its first ":" is ignored, as is a setting the rules do not know.
TCueSettings ParseSettings(std::string_view text) {
  TCueSettings settings;
  std::size_t at = SkipWhite(text, 0);
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && !IsWhite(text[end])) {
      ++end;
    }
    const std::string_view word = text.substr(at, end - at);
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == word.size() ||
        !ApplySetting(word.substr(0, colon), word.substr(colon + 1), settings)) {
      settings.ignored.emplace_back(word);
    }
    at = SkipWhite(text, end);
  }
  return settings;
}

// A percent for the document's code: at most three decimals, no trailing zeros.
std::string PercentText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string result = text;
  result.erase(result.find_last_not_of('0') + 1);
  if (result.back() == '.') {
    result.pop_back();
  }
  return result == "-0" ? "0" : result;
}

} // namespace

std::optional<std::pair<TClockTime, std::size_t>> ParseTimestamp(std::string_view text, std::size_t at,
                                                                 TTimingProblem *problem) {
  const std::size_t start = at;
  const auto fail = [&](const std::string &reason) {
    std::size_t end = at;
    while (end < text.size() && !IsWhite(text[end]) && text[end] != '-') {
      ++end;
    }
    SetProblem(problem, "'" + std::string(text.substr(start, end - start)) + "'", reason);
    return std::nullopt;
  };
  if (at >= text.size() || !IsDigit(text[at])) {
    return fail("is no time (a time starts with a digit)");
  }
  const TDigits first = CollectDigits(text, at);
  // Two digits up to 59 are minutes; anything else can only be hours.
  const bool hours = first.count != 2 || first.value > 59;
  constexpr const char *kDigitCounts = "is no time: minutes and seconds take two digits (mm:ss.ttt or hh:mm:ss.ttt)";
  if (at >= text.size() || text[at] != ':') {
    return fail(kDigitCounts);
  }
  ++at;
  const TDigits second = CollectDigits(text, at);
  if (second.count != 2) {
    return fail(kDigitCounts);
  }
  TClockTime time;
  if (hours || (at < text.size() && text[at] == ':')) {
    if (at >= text.size() || text[at] != ':') {
      return fail(first.count == 2 ? "has " + std::to_string(first.value) + " minutes, more than 59"
                                   : std::string(kDigitCounts));
    }
    ++at;
    const TDigits third = CollectDigits(text, at);
    if (third.count != 2) {
      return fail(kDigitCounts);
    }
    time.hours = first.value;
    time.minutes = static_cast<int>(second.value);
    time.seconds = static_cast<int>(third.value);
  } else {
    time.minutes = static_cast<int>(first.value);
    time.seconds = static_cast<int>(second.value);
  }
  if (at >= text.size() || text[at] != '.') {
    return fail("is no time: the seconds take a '.' and three digits of milliseconds");
  }
  ++at;
  const TDigits fraction = CollectDigits(text, at);
  if (fraction.count != 3) {
    return fail("is no time: the seconds take a '.' and three digits of milliseconds");
  }
  if (time.minutes > 59) {
    return fail("has " + std::to_string(time.minutes) + " minutes, more than 59");
  }
  if (time.seconds > 59) {
    return fail("has " + std::to_string(time.seconds) + " seconds, more than 59");
  }
  time.milliseconds = static_cast<int>(fraction.value);
  return std::make_pair(time, at);
}

std::optional<TCueTiming> ParseCueTiming(std::string_view line, TTimingProblem *problem) {
  std::size_t at = SkipWhite(line, 0);
  const auto start = ParseTimestamp(line, at, problem);
  if (!start) {
    return std::nullopt;
  }
  at = SkipWhite(line, start->second);
  if (line.substr(at, 3) != "-->") {
    SetProblem(problem, {}, "the start time is not followed by '-->'");
    return std::nullopt;
  }
  at = SkipWhite(line, at + 3);
  const auto end = ParseTimestamp(line, at, problem);
  if (!end) {
    return std::nullopt;
  }
  return TCueTiming{start->first, end->first, ParseSettings(line.substr(end->second))};
}

TCuePlacement PlaceCue(const TCueSettings &settings, bool rightToLeft) {
  using TAlign = TCueSettings::TAlign;
  using TPositionAlign = TCueSettings::TPositionAlign;
  // Start and end follow the text's direction; left and right are the frame's.
  TAlign align = settings.align;
  if (align == TAlign::Start || align == TAlign::End) {
    align = (align == TAlign::Start) != rightToLeft ? TAlign::Left : TAlign::Right;
  }
  const double position = settings.position.value_or(align == TAlign::Left ? 0 : align == TAlign::Right ? 100 : 50);
  TPositionAlign positionAlign = settings.positionAlign;
  if (positionAlign == TPositionAlign::Auto) {
    positionAlign = align == TAlign::Left    ? TPositionAlign::LineLeft
                    : align == TAlign::Right ? TPositionAlign::LineRight
                                             : TPositionAlign::Centre;
  }
  // The cue box: as wide as its size, but never past the frame's edge on the side it grows to.
  const double widest = positionAlign == TPositionAlign::LineLeft    ? 100 - position
                        : positionAlign == TPositionAlign::LineRight ? position
                        : position <= 50                             ? position * 2
                                                                     : (100 - position) * 2;
  const double size = std::min(settings.size.value_or(100), widest);
  const double left = positionAlign == TPositionAlign::LineLeft    ? position
                      : positionAlign == TPositionAlign::LineRight ? position - size
                                                                   : position - size / 2;
  TCuePlacement placement;
  // The text keeps to the box's side its alignment names.
  placement.side = align == TAlign::Left ? 'l' : align == TAlign::Right ? 'r' : 'c';
  placement.anchor = align == TAlign::Left ? left : align == TAlign::Right ? left + size : left + size / 2;
  if (settings.line) {
    placement.line = PercentText(*settings.line);
    if (!settings.snapToLines) {
      using TLineAlign = TCueSettings::TLineAlign;
      placement.line += settings.lineAlign == TLineAlign::Start    ? "%s"
                        : settings.lineAlign == TLineAlign::Centre ? "%c"
                                                                   : "%e";
    }
  }
  return placement;
}

std::string PlacementCode(const TCueSettings &settings, bool rightToLeft) {
  if (!settings.line && !settings.position && !settings.size && !settings.alignSet) {
    return {};
  }
  const TCuePlacement placement = PlaceCue(settings, rightToLeft);
  return "{\\cue(" + PercentText(placement.anchor) + "," + placement.side + "," + placement.line + ")}";
}

bool IsWebVttText(std::string_view text) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  constexpr std::string_view kSignature = "WEBVTT";
  if (text.substr(0, kSignature.size()) != kSignature) {
    return false;
  }
  if (text.size() == kSignature.size()) {
    return true;
  }
  const char after = text[kSignature.size()];
  return after == ' ' || after == '\t' || after == '\n' || after == '\r';
}

} // namespace webvtt

namespace {

// The file's lines as the rules split them: at LF, CR LF or a lone CR.
std::vector<std::string_view> WebVttLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' || text[at] == '\r') {
      lines.push_back(text.substr(start, at - start));
      if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
        ++at;
      }
      start = at + 1;
    }
  }
  if (start < text.size()) {
    lines.push_back(text.substr(start));
  }
  return lines;
}

// "STYLE" or "REGION" alone on a line, blanks after it allowed.
bool IsBlockWord(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word && line.find_first_not_of(" \t", word.size()) == std::string_view::npos;
}

// "NOTE" alone or followed by a blank: a comment.
bool IsNote(std::string_view line) {
  return line.substr(0, 4) == "NOTE" && (line.size() == 4 || line[4] == ' ' || line[4] == '\t');
}

} // namespace

// Blocks are collected line by line as browsers collect them: a block ends at an empty line, and
// a line holding "-->" that cannot be the block's own timing line (the first line, or the second
// after an identifier) ends it too and starts the next one. After the signature line, lines up to
// the first empty line or "-->" line are the header. STYLE and REGION blocks before the first cue
// and NOTE blocks hold no cue; any other block without a timing line is named and left out.
void TSubtitle::ReadWebVtt(std::string_view bytes, double Fps, double FrameOffset) {
  const std::vector<std::string_view> lines = WebVttLines(bytes);
  Lines.Reserve(lines.size() / 3 + 1, bytes.size());
  const bool utf8 = m_encoding.textEncoding.empty() || m_encoding.textEncoding == "UTF-8";
  bool addedUtf8 = false;
  bool seenCue = false;
  std::vector<std::size_t> regions;
  std::vector<std::size_t> regionCues;
  std::vector<std::size_t> verticalCues;
  std::vector<std::size_t> ignoredSettings;
  std::vector<std::string> ignoredWords; // the first few of them, for the warning
  std::vector<std::size_t> leftOut;
  std::vector<std::size_t> lateBlocks; // STYLE and REGION blocks after the first cue
  // Timing lines the rules refuse, by the reason, in the order the reasons first come.
  std::vector<std::pair<webvtt::TTimingProblem, std::vector<std::size_t>>> refusedTimings;
  std::string cueText;
  std::vector<std::string_view> texts;
  // Collects the block at `at` (0-based) and moves `at` past it.
  const auto collectBlock = [&](std::size_t &at, bool inHeader) {
    const std::size_t firstLine = at + 1;
    std::size_t lineCount = 0;
    bool seenArrow = false;
    std::optional<webvtt::TCueTiming> cue;
    std::size_t timingLine = 0;
    bool noCue = false; // a comment, a style sheet, a region or a refused timing line
    std::vector<std::string_view> buffer;
    while (at < lines.size()) {
      const std::string_view line = lines[at];
      ++lineCount;
      if (line.find("-->") != std::string_view::npos) {
        if (inHeader || !(lineCount == 1 || (lineCount == 2 && !seenArrow))) {
          break;
        }
        ++at;
        seenArrow = true;
        timingLine = at;
        webvtt::TTimingProblem problem;
        cue = webvtt::ParseCueTiming(line, &problem);
        if (cue) {
          buffer.clear();
          seenCue = true;
        } else {
          auto same = std::find_if(refusedTimings.begin(), refusedTimings.end(),
                                   [&](const auto &refused) { return refused.first.reason == problem.reason; });
          if (same == refusedTimings.end()) {
            refusedTimings.emplace_back(problem, std::vector<std::size_t>());
            same = refusedTimings.end() - 1;
          }
          same->second.push_back(at);
          noCue = true;
        }
        continue;
      }
      ++at;
      if (line.empty()) {
        break;
      }
      if (!inHeader && lineCount == 2 && !seenCue && !buffer.empty()) {
        if (IsBlockWord(buffer.front(), "STYLE")) {
          noCue = true;
        } else if (IsBlockWord(buffer.front(), "REGION")) {
          regions.push_back(firstLine);
          noCue = true;
        }
      }
      buffer.push_back(line);
    }
    if (inHeader) {
      return;
    }
    if (!cue) {
      const std::string_view head = lines[firstLine - 1];
      const bool styleOrRegion = IsBlockWord(head, "STYLE") || IsBlockWord(head, "REGION");
      if (styleOrRegion && seenCue) {
        lateBlocks.push_back(firstLine);
      } else if (!noCue && !styleOrRegion && !IsNote(head)) {
        leftOut.push_back(firstLine);
      }
      return;
    }
    // Lines of nothing but blanks at the end of a cue show nothing.
    while (!buffer.empty() && IsBlank(buffer.back())) {
      buffer.pop_back();
    }
    std::int64_t start = 0;
    std::int64_t end = 0;
    try {
      start = FrameOfTime(cue->start, Fps, FrameOffset);
      end = FrameOfTime(cue->end, Fps, FrameOffset);
    } catch (const TConvertError &error) {
      throw TConvertError(error.what(), TErrorPlace::Line({}, static_cast<long long>(timingLine)),
                          "the time is too large to count in frames", error.ShortText());
    }
    const webvtt::TCueSettings &settings = cue->settings;
    if (settings.inRegion) {
      regionCues.push_back(timingLine);
    }
    if (settings.vertical) {
      verticalCues.push_back(timingLine);
    }
    if (!settings.ignored.empty()) {
      ignoredSettings.push_back(timingLine);
      for (const std::string &word : settings.ignored) {
        if (ignoredWords.size() < 3 &&
            std::find(ignoredWords.begin(), ignoredWords.end(), word) == ignoredWords.end()) {
          ignoredWords.push_back(word);
        }
      }
    }
    cueText.clear();
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      cueText.append(i == 0 ? "" : "\n").append(buffer[i]);
    }
    webvtt::TCueText text = webvtt::ReadCueText(cueText, utf8);
    addedUtf8 = addedUtf8 || text.addedUtf8;
    const std::string code = webvtt::PlacementCode(settings, text.rightToLeft);
    if (!code.empty()) {
      if (text.lines.empty()) {
        text.lines.emplace_back();
      }
      text.lines.front().insert(0, code);
    }
    texts.assign(text.lines.begin(), text.lines.end());
    // The cue's tags are its own markup, never text: they are kept whole for the drawing.
    const bool keep = m_keepMarkup;
    m_keepMarkup = true;
    AppendEntry(start, end, texts);
    m_keepMarkup = keep;
  };
  // The signature line, then the header, then blocks with empty lines between them.
  std::size_t at = 1;
  if (at < lines.size() && !lines[at].empty()) {
    collectBlock(at, true);
  }
  while (at < lines.size()) {
    if (lines[at].empty()) {
      ++at;
      continue;
    }
    collectBlock(at, false);
  }
  if (addedUtf8 && m_encoding.textEncoding.empty()) {
    m_encoding.textEncoding = "UTF-8";
  }
  for (const auto &[problem, timingLines] : refusedTimings) {
    const bool one = timingLines.size() == 1;
    const std::string what = problem.what.empty() ? "" : problem.what + (one ? " " : " (the first of them) ");
    Warn(0, std::string(one ? "the timing line on line " : "the timing lines on lines ") +
                LineNumbersText(timingLines) + (one ? " is" : " are") + " no WebVTT timing: " + what + problem.reason +
                "; " + (one ? "its cue is" : "their cues are") + " left out");
  }
  if (!leftOut.empty()) {
    Warn(0, std::string(leftOut.size() == 1 ? "the block on line " : "the blocks on lines ") +
                LineNumbersText(leftOut) + (leftOut.size() == 1 ? " is" : " are") +
                " no cue (no timing line such as 00:01.000 --> 00:04.000); left out");
  }
  if (!lateBlocks.empty()) {
    Warn(0, std::string(lateBlocks.size() == 1 ? "the STYLE or REGION block on line "
                                               : "the STYLE or REGION blocks on lines ") +
                LineNumbersText(lateBlocks) + (lateBlocks.size() == 1 ? " comes" : " come") +
                " after the first cue, where WebVTT ignores such blocks; left out");
  }
  if (!regions.empty()) {
    Warn(0, std::string(regions.size() == 1 ? "the REGION block on line " : "the REGION blocks on lines ") +
                LineNumbersText(regions) + " " + (regions.size() == 1 ? "is" : "are") +
                " not honoured; cues are placed by their own settings");
  }
  if (!regionCues.empty()) {
    Warn(0, std::string(regionCues.size() == 1 ? "the cue on line " : "the cues on lines ") +
                LineNumbersText(regionCues) + (regionCues.size() == 1 ? " names" : " name") +
                " a region, which is not honoured");
  }
  if (!verticalCues.empty()) {
    Warn(0, std::string(verticalCues.size() == 1 ? "the cue on line " : "the cues on lines ") +
                LineNumbersText(verticalCues) + (verticalCues.size() == 1 ? " is" : " are") +
                " vertical text, which is drawn horizontally");
  }
  if (!ignoredSettings.empty()) {
    std::string ignoredText;
    for (const std::string &word : ignoredWords) {
      ignoredText += (ignoredText.empty() ? "" : ", ") + QuotedLine(word);
    }
    Warn(0, std::string(ignoredSettings.size() == 1 ? "the timing line on line " : "the timing lines on lines ") +
                LineNumbersText(ignoredSettings) + (ignoredSettings.size() == 1 ? " has" : " have") +
                " settings WebVTT does not know or values it refuses (" + ignoredText + "); they are ignored");
  }
}
