// Parser of son subtitle scripts.
#include "core/vobsub/SonScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/common/AsciiText.h"
#include "core/common/Errors.h"

namespace {

// Keywords of this script form that carry nothing the converter needs.
constexpr std::string_view kIgnoredKeywords[] = {"st_format", "tape_type",   "pixel_area", "directory", "title",
                                                 "content",   "field_order", "bg",         "pattern",   "e1",
                                                 "e2",        "pa",          "sp_number"};

// Line feeds are left out because ParseSonScript has already cut the text at them. '\r' is in, so
// the CR of a CR LF line end goes away with the trailing blanks.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Splits off the first blank-separated word.
std::string_view NextWord(std::string_view &rest) {
  rest = Trim(rest);
  std::size_t end = 0;
  // An opening bracket also ends a word, so "Color(1 2 0 3)" yields "Color" and leaves "(1 2 0 3)"
  // for FourNumbers. With nothing left the word is empty, which ParseSonScript takes as a missing
  // field.
  while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != '(') {
    ++end;
  }
  std::string_view word = rest.substr(0, end);
  rest = Trim(rest.substr(end));
  return word;
}

// Carries the position of one script line so that its checks can name it when they throw. The file
// name is held by reference and must outlive the parser.
class TLineParser {
public:
  TLineParser(const std::string &fileName, int lineNumber) : m_fileName(fileName), m_lineNumber(lineNumber) {}

  [[noreturn]] void Fail(const std::string &reason) const {
    throw TFormatError(m_fileName + ", line " + std::to_string(m_lineNumber) + ": " + reason);
  }

  // The same prefix as in Fail, for warnings that must not stop the parse.
  std::string Where() const { return m_fileName + ", line " + std::to_string(m_lineNumber); }

  // "(n n n n)" after a keyword: exactly four integers.
  std::array<int, 4> FourNumbers(std::string_view rest, std::string_view keyword) const {
    rest = Trim(rest);
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') {
      Fail(std::string(keyword) + " needs four numbers in brackets");
    }
    rest = rest.substr(1, rest.size() - 2);
    std::array<int, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
      rest = Trim(rest);
      std::size_t end = 0;
      while (end < rest.size() && !IsBlank(rest[end])) {
        ++end;
      }
      const std::string_view word = rest.substr(0, end);
      const char *first = word.data();
      // std::from_chars accepts a minus sign but refuses a plus, so a leading '+' is stepped over
      // first.
      if (!word.empty() && word.front() == '+') {
        ++first;
      }
      auto [ptr, ec] = std::from_chars(first, word.data() + word.size(), numbers[i]);
      // The number must use up the whole word: in "12," the conversion stops at the comma and the
      // line is refused. A value too large for int is refused through ec.
      if (word.empty() || ec != std::errc() || ptr != word.data() + word.size()) {
        Fail(std::string(keyword) + " needs four numbers in brackets");
      }
      rest = rest.substr(end);
    }
    // A fifth number would still be in rest here.
    if (!Trim(rest).empty()) {
      Fail(std::string(keyword) + " needs four numbers in brackets");
    }
    return numbers;
  }

  std::array<std::uint8_t, 4> FourNibbles(std::string_view rest, std::string_view keyword) const {
    const std::array<int, 4> numbers = FourNumbers(rest, keyword);
    std::array<std::uint8_t, 4> values{};
    for (int i = 0; i < 4; ++i) {
      // The range is checked before the narrowing cast, which would turn 256 into 0.
      if (numbers[i] < 0 || numbers[i] > 15) {
        Fail(std::string(keyword) + " values must lie from 0 to 15");
      }
      values[i] = static_cast<std::uint8_t>(numbers[i]);
    }
    return values;
  }

private:
  const std::string &m_fileName;
  int m_lineNumber;
};

bool ParseField(std::string_view text, std::int64_t &value) {
  // Nine digits at most keep the later arithmetic in range: 999999999 hours is about 3.6e15 ms,
  // well within 64 bits.
  if (text.empty() || text.size() > 9) {
    return false;
  }
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The sign test is needed because from_chars would read "-0" as a plain 0.
  return ec == std::errc() && ptr == text.data() + text.size() && text.front() != '-' && text.front() != '+';
}

} // namespace

std::int64_t SonTimecodeToMs(std::string_view timecode, double fps) {
  std::array<std::int64_t, 4> fields{};
  for (int i = 0; i < 4; ++i) {
    // The first three fields end at a colon and the last takes all that remains, so a fifth field
    // ends up inside the last one and fails there as a non-digit.
    const std::size_t colon = i < 3 ? timecode.find(':') : timecode.size();
    if (colon == std::string_view::npos || !ParseField(timecode.substr(0, colon), fields[i])) {
      return -1;
    }
    timecode = i < 3 ? timecode.substr(colon + 1) : std::string_view();
  }
  // Written as !(fps > 0) so that a NaN rate is refused too.
  if (fields[1] >= 60 || fields[2] >= 60 || !(fps > 0) || !std::isfinite(fps)) {
    return -1;
  }
  const std::int64_t wholeSeconds = fields[0] * 3600 + fields[1] * 60 + fields[2];
  // At 25 fps "00:01:02:12" is 62 x 1000 + 12 x 1000 / 25 = 62480 ms.
  return wholeSeconds * 1000 + std::llround(static_cast<double>(fields[3]) * 1000.0 / fps);
}

// Works as a small state machine: setting lines change the local area, color, contrast and forced
// values, and each entry line copies whatever they hold at that point. A later setting therefore
// leaves earlier entries as they were.
TSonScript ParseSonScript(std::string_view text, const std::string &fileName, double fps) {
  TSonScript script;
  TDisplayArea area;
  bool haveArea = false;
  std::array<std::uint8_t, 4> color = {0, 1, 2, 3};
  // Until a Contrast line comes, picture index 3, the background, is fully transparent and the
  // other three are opaque.
  std::array<std::uint8_t, 4> contrast = {15, 15, 15, 0};
  bool forced = false;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n');
    std::string_view line = Trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const TLineParser parser(fileName, lineNumber);
    // A leading digit alone marks an entry line; everything else is looked up as a keyword.
    if (line.front() >= '0' && line.front() <= '9') {
      std::string_view rest = line;
      TSonEntry entry;
      entry.lineNumber = lineNumber;
      entry.number = std::string(NextWord(rest));
      const std::string_view start = NextWord(rest);
      const std::string_view end = NextWord(rest);
      // What remains after the three words is the picture name, so it may contain blanks.
      if (start.empty() || end.empty() || rest.empty()) {
        parser.Fail("an entry line needs a number, a start and an end timecode and a picture name");
      }
      entry.startMs = SonTimecodeToMs(start, fps);
      if (entry.startMs < 0) {
        parser.Fail("malformed start timecode '" + std::string(start) + "'");
      }
      entry.endMs = SonTimecodeToMs(end, fps);
      if (entry.endMs < 0) {
        parser.Fail("malformed end timecode '" + std::string(end) + "'");
      }
      // A reversed entry is kept with zero length rather than dropped.
      if (entry.endMs < entry.startMs) {
        script.warnings.push_back(parser.Where() + ": entry " + entry.number +
                                  " ends before it starts; shown for no time");
        entry.endMs = entry.startMs;
      }
      // Unlike colours and contrast, the area has no usable default, so an entry needs one set
      // above it.
      if (!haveArea) {
        parser.Fail("entry " + entry.number + " comes before any Display_Area line");
      }
      entry.pictureName = std::string(rest);
      entry.area = area;
      entry.color = color;
      entry.contrast = contrast;
      entry.forced = forced;
      script.entries.push_back(std::move(entry));
      continue;
    }
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    if (AsciiEqualIgnoringCase(keyword, "display_area")) {
      const std::array<int, 4> n = parser.FourNumbers(rest, "Display_Area");
      // Edges are inclusive, so equal values are allowed and mean one pixel.
      if (n[2] < n[0] || n[3] < n[1]) {
        parser.Fail("Display_Area right and bottom must not lie before left and top");
      }
      area = {n[0], n[1], n[2], n[3]};
      haveArea = true;
    } else if (AsciiEqualIgnoringCase(keyword, "color")) {
      color = parser.FourNibbles(rest, "Color");
    } else if (AsciiEqualIgnoringCase(keyword, "contrast")) {
      contrast = parser.FourNibbles(rest, "Contrast");
    } else if (AsciiEqualIgnoringCase(keyword, "tv_type")) {
      if (AsciiEqualIgnoringCase(rest, "pal")) {
        script.tvType = TTvType::Pal;
      } else if (AsciiEqualIgnoringCase(rest, "ntsc")) {
        script.tvType = TTvType::Ntsc;
      } else {
        parser.Fail("TV_Type must be PAL or NTSC");
      }
    } else if (AsciiEqualIgnoringCase(keyword, "display_start")) {
      // Any value other than "forced" switches forcing off again for the entries below.
      forced = AsciiEqualIgnoringCase(rest, "forced");
    } else if (std::none_of(std::begin(kIgnoredKeywords), std::end(kIgnoredKeywords),
                            [&](std::string_view known) { return AsciiEqualIgnoringCase(keyword, known); })) {
      parser.Fail("unknown line '" + std::string(line.substr(0, 40)) + "'");
    }
  }
  return script;
}
