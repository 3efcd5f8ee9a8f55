// The WebVTT reader: blocks, cue times and settings, and cue text turned into the document's markup.
#include "core/subtitle/WebVttReader.h"

#include <optional>

#include "core/common/Errors.h"
#include "core/subtitle/Subtitle.h"
#include "core/subtitle/SubtitleFile.h"
#include "core/subtitle/SubtitleReading.h"
#include "core/subtitle/TextEncoding.h"

using subtitlefile::TLineCursor;
using namespace subtitlereading;

namespace webvtt {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

// Digits at `at` as a number (at most 9 of them), moving `at` past them; nothing when none.
std::optional<std::int64_t> Digits(std::string_view text, std::size_t &at, std::size_t most = 9) {
  std::int64_t value = 0;
  std::size_t count = 0;
  while (at < text.size() && IsDigit(text[at])) {
    if (++count > most) {
      return std::nullopt;
    }
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (count == 0) {
    return std::nullopt;
  }
  return value;
}

// The first word of a line, and whether the line is that word alone or followed by a blank.
bool StartsWithWord(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word && (line.size() == word.size() || IsSpace(line[word.size()]));
}

// A number with an optional fraction ("50", "12.5"); nothing when the text is none.
std::optional<double> Decimal(std::string_view text) {
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  at += negative ? 1 : 0;
  const std::optional<std::int64_t> whole = Digits(text, at);
  if (!whole) {
    return std::nullopt;
  }
  double value = static_cast<double>(*whole);
  if (at < text.size() && text[at] == '.') {
    ++at;
    double scale = 0.1;
    while (at < text.size() && IsDigit(text[at])) {
      value += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// A browser stacks lines of 5% of the frame's height from the top (line:N, N >= 0) or from the
// bottom (N < 0); a cue whose line stands in the upper half of the frame is drawn at the top.
constexpr double kLinePercent = 5;

bool LineValueIsAtTop(std::string_view value) {
  // "line:10%,start": the part after the comma aligns the cue on that line.
  value = value.substr(0, value.find(','));
  if (!value.empty() && value.back() == '%') {
    const std::optional<double> percent = Decimal(value.substr(0, value.size() - 1));
    return percent && *percent < 50;
  }
  const std::optional<double> line = Decimal(value);
  return line && *line >= 0 && *line * kLinePercent < 50;
}

// A tag's name: the letters after "<" or "</", up to ".", a blank or ">".
std::string_view TagName(std::string_view tag) {
  std::size_t end = 0;
  while (end < tag.size() && tag[end] != '.' && tag[end] != '>' && !IsSpace(tag[end])) {
    ++end;
  }
  return tag.substr(0, end);
}

} // namespace

std::optional<std::pair<TClockTime, std::size_t>> ParseTimestamp(std::string_view text, std::size_t at) {
  // mm:ss.ttt or hh:mm:ss.ttt; the hours may have any number of digits.
  std::optional<std::int64_t> first = Digits(text, at);
  if (!first || at >= text.size() || text[at] != ':') {
    return std::nullopt;
  }
  ++at;
  const std::size_t secondStart = at;
  std::optional<std::int64_t> second = Digits(text, at, 2);
  if (!second || at - secondStart != 2) {
    return std::nullopt;
  }
  TClockTime time;
  if (at < text.size() && text[at] == ':') {
    ++at;
    const std::size_t thirdStart = at;
    const std::optional<std::int64_t> third = Digits(text, at, 2);
    if (!third || at - thirdStart != 2) {
      return std::nullopt;
    }
    time.hours = *first;
    time.minutes = static_cast<int>(*second);
    time.seconds = static_cast<int>(*third);
  } else {
    if (*first > 59) {
      return std::nullopt;
    }
    time.minutes = static_cast<int>(*first);
    time.seconds = static_cast<int>(*second);
  }
  if (at >= text.size() || text[at] != '.') {
    return std::nullopt;
  }
  ++at;
  const std::size_t fractionStart = at;
  const std::optional<std::int64_t> milliseconds = Digits(text, at, 3);
  if (!milliseconds || at - fractionStart != 3 || time.minutes > 59 || time.seconds > 59) {
    return std::nullopt;
  }
  time.milliseconds = static_cast<int>(*milliseconds);
  return std::make_pair(time, at);
}

std::optional<TCueTiming> ParseCueTiming(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsSpace(line[at])) {
    ++at;
  }
  const auto start = ParseTimestamp(line, at);
  if (!start) {
    return std::nullopt;
  }
  at = start->second;
  while (at < line.size() && IsSpace(line[at])) {
    ++at;
  }
  if (line.substr(at, 3) != "-->") {
    return std::nullopt;
  }
  at += 3;
  while (at < line.size() && IsSpace(line[at])) {
    ++at;
  }
  const auto end = ParseTimestamp(line, at);
  if (!end || (end->second < line.size() && !IsSpace(line[end->second]))) {
    return std::nullopt;
  }
  TCueTiming timing{start->first, end->first, false, false};
  // Settings are name:value words separated by blanks; unknown ones are ignored.
  std::size_t word = end->second;
  while (word < line.size()) {
    while (word < line.size() && IsSpace(line[word])) {
      ++word;
    }
    std::size_t wordEnd = word;
    while (wordEnd < line.size() && !IsSpace(line[wordEnd])) {
      ++wordEnd;
    }
    const std::string_view setting = line.substr(word, wordEnd - word);
    const std::size_t colon = setting.find(':');
    if (colon != std::string_view::npos && colon > 0 && colon + 1 < setting.size()) {
      const std::string_view name = setting.substr(0, colon);
      const std::string_view value = setting.substr(colon + 1);
      if (name == "line") {
        timing.atTop = LineValueIsAtTop(value);
      } else if (name == "align") {
        timing.column = value == "start" || value == "left" ? 0 : value == "end" || value == "right" ? 2 : 1;
      } else if (name == "region") {
        timing.inRegion = true;
      }
    }
    word = wordEnd;
  }
  return timing;
}

std::string CueTextToMarkup(std::string_view text) {
  std::string markup;
  markup.reserve(text.size());
  // Inside <rt> ... </rt> (the ruby's reading) nothing is kept.
  int rubyText = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '<') {
      const std::size_t close = text.find('>', at);
      if (close == std::string_view::npos) {
        // An unclosed tag runs to the end of the cue text.
        break;
      }
      const bool closing = at + 1 < close && text[at + 1] == '/';
      const std::string_view name = TagName(text.substr(at + (closing ? 2 : 1), close - at - (closing ? 2 : 1)));
      if (name == "i" || name == "b" || name == "u") {
        if (rubyText == 0) {
          markup.append(closing ? "</" : "<").append(name).append(">");
        }
      } else if (name == "rt") {
        rubyText = closing ? 0 : 1;
      }
      // Every other tag (c, v, lang, ruby, timestamps) only goes.
      at = close + 1;
      continue;
    }
    if (rubyText != 0) {
      ++at;
      continue;
    }
    if (c == '&') {
      // Marks of direction are no markup: they become their characters here; the other
      // entities stay for the markup reading to decode.
      if (text.substr(at, 5) == "&lrm;") {
        AppendUtf8(markup, U'\u200E');
        at += 5;
        continue;
      }
      if (text.substr(at, 5) == "&rlm;") {
        AppendUtf8(markup, U'\u200F');
        at += 5;
        continue;
      }
    }
    const bool letterCode =
        at + 2 < text.size() && text[at + 2] == ':' &&
        ((text[at + 1] >= 'a' && text[at + 1] <= 'z') || (text[at + 1] >= 'A' && text[at + 1] <= 'Z'));
    if (c == '{' && at + 1 < text.size() && (text[at + 1] == '\\' || letterCode)) {
      // A brace that the markup reading would take for a code is text in a cue.
      markup.append("&#123;");
      ++at;
      continue;
    }
    markup += c;
    ++at;
  }
  return markup;
}

bool IsWebVttText(std::string_view text) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  constexpr std::string_view kSignature = "WEBVTT";
  return text.substr(0, kSignature.size()) == kSignature &&
         (text.size() == kSignature.size() || IsSpace(text[kSignature.size()]) || text[kSignature.size()] == '\n' ||
          text[kSignature.size()] == '\r');
}

} // namespace webvtt

// Blocks are separated by blank lines. A block whose first or second line is a cue timing line
// is a cue (the first line then its identifier), its text the lines after the timing line;
// NOTE, STYLE and REGION blocks hold no cue.
void TSubtitle::ReadWebVtt(std::string_view bytes, double Fps, double FrameOffset) {
  TLineCursor lines(bytes);
  Lines.Reserve(lines.CountLines() / 4 + 1, bytes.size());
  // The signature line and the header lines after it.
  while (!lines.AtEnd() && !IsBlank(lines.Next())) {
  }
  std::vector<std::string_view> block;
  std::vector<std::size_t> regions;
  std::vector<std::size_t> regionCues;
  std::vector<std::size_t> leftOut;
  std::vector<std::string> markup;
  std::vector<std::string_view> texts;
  const auto finishBlock = [&](std::size_t firstLine) {
    if (block.empty()) {
      return;
    }
    const std::string_view head = block.front();
    if (webvtt::StartsWithWord(head, "NOTE") || webvtt::StartsWithWord(head, "STYLE")) {
      block.clear();
      return;
    }
    if (webvtt::StartsWithWord(head, "REGION")) {
      regions.push_back(firstLine);
      block.clear();
      return;
    }
    std::size_t timingAt = 0;
    std::optional<webvtt::TCueTiming> timing = webvtt::ParseCueTiming(head);
    if (!timing && block.size() > 1) {
      timingAt = 1;
      timing = webvtt::ParseCueTiming(block[1]);
    }
    if (!timing) {
      leftOut.push_back(firstLine);
      block.clear();
      return;
    }
    std::int64_t start = 0;
    std::int64_t end = 0;
    try {
      start = FrameOfTime(timing->start, Fps, FrameOffset);
      end = FrameOfTime(timing->end, Fps, FrameOffset);
    } catch (const TConvertError &error) {
      throw TConvertError(error.what(), TErrorPlace::Line({}, static_cast<long long>(firstLine + timingAt)),
                          "the time is too large to count in frames", error.ShortText());
    }
    if (timing->inRegion) {
      regionCues.push_back(firstLine + timingAt);
    }
    markup.clear();
    for (std::size_t i = timingAt + 1; i < block.size(); ++i) {
      markup.push_back(webvtt::CueTextToMarkup(block[i]));
    }
    // The cue's place as a keypad position: top or bottom, left, centre or right.
    if (timing->atTop || timing->column != 1) {
      if (markup.empty()) {
        markup.emplace_back();
      }
      markup.front().insert(0, "{\\an" + std::to_string((timing->atTop ? 7 : 1) + timing->column) + "}");
    }
    texts.assign(markup.begin(), markup.end());
    // The cue's tags are its own markup, never text: they are kept whole for the drawing.
    const bool keep = m_keepMarkup;
    m_keepMarkup = true;
    AppendEntry(start, end, texts);
    m_keepMarkup = keep;
    block.clear();
  };
  std::size_t blockStart = 0;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    if (IsBlank(line)) {
      finishBlock(blockStart);
      continue;
    }
    if (block.empty()) {
      blockStart = lines.LineNumber();
    }
    block.push_back(line);
  }
  finishBlock(blockStart);
  if (!regions.empty()) {
    Warn(0, std::string(regions.size() == 1 ? "the REGION block on line " : "the REGION blocks on lines ") +
                LineNumbersText(regions) + " " + (regions.size() == 1 ? "is" : "are") +
                " not honoured; cues are placed by their own settings");
  }
  if (!regionCues.empty()) {
    Warn(0, std::string(regionCues.size() == 1 ? "the cue on line " : "the cues on lines ") +
                LineNumbersText(regionCues) + " name a region, which is not honoured");
  }
  if (!leftOut.empty()) {
    Warn(0, std::string(leftOut.size() == 1 ? "the block on line " : "the blocks on lines ") +
                LineNumbersText(leftOut) + (leftOut.size() == 1 ? " is" : " are") +
                " no cue (no timing line such as 00:01.000 --> 00:04.000); left out");
  }
}
