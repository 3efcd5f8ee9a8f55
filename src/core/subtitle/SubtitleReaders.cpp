// The document's three readers: SubRip as players read it, MicroDVD frame lines and MPL2 lines.
#include <cstdlib>
#include <optional>

#include "core/common/Errors.h"
#include "core/subtitle/Subtitle.h"
#include "core/subtitle/SubtitleFile.h"
#include "core/subtitle/SubtitleReading.h"

using subtitlefile::TLineCursor;
using namespace subtitlereading;

namespace {

constexpr const char *kSrtTimeReason = "the time is too large to count in frames";
constexpr const char *kFrameReason = "each line must start with {start frame}{end frame} in whole numbers";

// The conversion error again, with the line it happened on and why the line was read there.
[[noreturn]] void ThrowAtLine(const TConvertError &error, std::size_t line, const char *reason) {
  throw TConvertError(error.what(), TErrorPlace::Line({}, static_cast<long long>(line)), reason, error.ShortText());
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

// "line 4 before the first entry" / "line 9 after entry 2".
std::string LinePlace(std::size_t line, std::size_t entriesBefore) {
  return "line " + std::to_string(line) +
         (entriesBefore == 0 ? " before the first entry" : " after entry " + std::to_string(entriesBefore));
}

} // namespace

void TSubtitle::AppendEntry(std::int64_t startFrame, std::int64_t endFrame,
                            const std::vector<std::string_view> &texts) {
  std::string stripped[3];
  std::string rest;
  for (std::size_t i = 2; i < texts.size(); ++i) {
    rest.append(i == 2 ? "" : "|").append(texts[i]);
  }
  const std::string_view text1 = texts.size() > 0 ? texts[0] : std::string_view();
  const std::string_view text2 = texts.size() > 1 ? texts[1] : std::string_view();
  Lines.Append(startFrame, endFrame, Strip(text1, stripped[0]), Strip(text2, stripped[1]), Strip(rest, stripped[2]));
}

// An entry is a time line and the text lines after it up to the first blank line (blanks only
// count as blank). Entry numbers are not needed: a line just before a time line is taken as its
// number whatever it holds, and a number line just before a time line ends the entry above even
// without a blank line. Any other line outside an entry is named in a warning and left out.
void TSubtitle::ReadSrt(std::string_view bytes, double Fps, double FrameOffset) {
  TLineCursor lines(bytes);
  Lines.Reserve(lines.CountLines() / 4 + 1, bytes.size());
  const std::size_t firstEntry = Lines.size();
  bool inEntry = false;
  std::int64_t startFrame = 0;
  std::int64_t endFrame = 0;
  std::vector<std::string_view> texts;
  // A line outside an entry that may be the number of the entry whose time line comes next.
  std::optional<std::pair<std::size_t, std::string_view>> label;
  // Lines left out, one warning for each run of them that no blank line or entry breaks.
  struct TLeftOut {
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;
    std::size_t entriesBefore = 0;
    std::string quoted;
  };
  std::optional<TLeftOut> leftOut;
  const auto warnLeftOut = [&] {
    if (!leftOut) {
      return;
    }
    const bool one = leftOut->firstLine == leftOut->lastLine;
    const std::string place = one ? LinePlace(leftOut->firstLine, leftOut->entriesBefore)
                                  : "lines " + std::to_string(leftOut->firstLine) +
                                        (leftOut->lastLine == leftOut->firstLine + 1 ? " and " : " to ") +
                                        LinePlace(leftOut->lastLine, leftOut->entriesBefore).substr(5);
    Warn(0, place +
                (one ? " is neither an entry number, a time line nor the text of an entry; it is left out: "
                     : " are neither entry numbers, time lines nor the text of an entry; they are left out: ") +
                leftOut->quoted);
    leftOut.reset();
  };
  const auto leaveOut = [&](std::size_t line, std::string_view text) {
    if (leftOut && leftOut->lastLine + 1 == line) {
      leftOut->lastLine = line;
      leftOut->quoted += ", " + QuotedLine(text);
      return;
    }
    warnLeftOut();
    leftOut = TLeftOut{line, line, Lines.size() - firstEntry, QuotedLine(text)};
  };
  const auto finishEntry = [&] {
    if (inEntry) {
      AppendEntry(startFrame, endFrame, texts);
      inEntry = false;
      texts.clear();
    }
  };
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    const std::size_t number = lines.LineNumber();
    if (const std::optional<TTimeLine> times = ParseTimeLine(line)) {
      if (inEntry && !texts.empty() && IsEntryNumber(texts.back())) {
        texts.pop_back();
      }
      finishEntry();
      label.reset();
      try {
        startFrame = FrameOfTime(times->start, Fps, FrameOffset);
        endFrame = FrameOfTime(times->end, Fps, FrameOffset);
      } catch (const TConvertError &error) {
        ThrowAtLine(error, number, kSrtTimeReason);
      }
      inEntry = true;
      continue;
    }
    if (IsBlank(line)) {
      finishEntry();
      // A number may stand apart from its time line; any other label may not.
      if (label && !IsEntryNumber(label->second)) {
        leaveOut(label->first, label->second);
        label.reset();
      }
      continue;
    }
    if (inEntry) {
      // An ASS-style \N, which files made from scripts carry, breaks the line as players break it.
      std::string_view rest = line;
      for (std::size_t at = rest.find("\\N"); at != std::string_view::npos; at = rest.find("\\N")) {
        texts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 2);
      }
      texts.push_back(rest);
      continue;
    }
    if (label) {
      leaveOut(label->first, label->second);
    }
    label.emplace(number, line);
  }
  finishEntry();
  if (label) {
    leaveOut(label->first, label->second);
  }
  warnLeftOut();
}

void TSubtitle::ReadMicroDvd(std::string_view bytes, double FrameOffset) {
  TLineCursor lines(bytes);
  Lines.Reserve(lines.CountLines(), bytes.size());
  std::string stripped[3];
  bool first = true;
  std::vector<std::size_t> beforeFirst;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    // Blank lines (a trailing one is common) hold no entry.
    if (IsBlank(line)) {
      continue;
    }
    // A title or a note some files carry before the first frame line.
    if (first && !IsFrameLine(line)) {
      beforeFirst.push_back(lines.LineNumber());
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
    if (start < 0 || end < 0) {
      Warn(static_cast<int>(Lines.size()) + 1, "has a frame before 0 ({" + std::string(fields.start) + "}{" +
                                                   std::string(fields.end) + "}) on line " +
                                                   std::to_string(lines.LineNumber()) + "; it is read as frame 0");
      start = std::max(start, 0);
      end = std::max(end, 0);
    }
    Lines.Append(OffsetFrame(start, FrameOffset), OffsetFrame(end, FrameOffset), Strip(fields.text1, stripped[0]),
                 Strip(fields.text2, stripped[1]), Strip(fields.text3, stripped[2]));
  }
  if (!beforeFirst.empty()) {
    Warn(0, (beforeFirst.size() == 1 ? "line " : "lines ") + LineNumbersText(beforeFirst) +
                " before the first frame line " + (beforeFirst.size() == 1 ? "is" : "are") +
                " no subtitle and left out");
  }
}

// [start][end]text in tenths of a second; "|" breaks the lines, a "/" at the start of a line
// sets it in italics.
void TSubtitle::ReadMpl2(std::string_view bytes, double Fps, double FrameOffset) {
  TLineCursor lines(bytes);
  Lines.Reserve(lines.CountLines(), bytes.size() * 2);
  const std::size_t firstEntry = Lines.size();
  std::vector<std::string> italic;
  std::vector<std::string_view> texts;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    if (IsBlank(line)) {
      continue;
    }
    const std::optional<TMpl2Line> parsed = ParseMpl2Line(line);
    const std::string place = LinePlace(lines.LineNumber(), Lines.size() - firstEntry);
    if (!parsed) {
      Warn(0, place + " is no MPL2 line ([start][end]text); it is left out: " + QuotedLine(line));
      continue;
    }
    if (!parsed->end) {
      Warn(0, place + " has no end time; it is left out: " + QuotedLine(line));
      continue;
    }
    // Tenths of a second to a frame; a time past the last frame is quoted as the file writes it.
    const auto frameOf = [&](std::int64_t tenths) {
      TClockTime time;
      time.hours = tenths / 36000;
      time.minutes = static_cast<int>(tenths / 600 % 60);
      time.seconds = static_cast<int>(tenths / 10 % 60);
      time.milliseconds = static_cast<int>(tenths % 10 * 100);
      try {
        return FrameOfTime(time, Fps, FrameOffset);
      } catch (const TConvertError &) {
        const std::string text = "'[" + std::to_string(tenths) + "]' is too large a time";
        throw TConvertError(text, TErrorPlace::Line({}, static_cast<long long>(lines.LineNumber())),
                            "an MPL2 time counts tenths of a second, and this one is past the last frame a subtitle "
                            "can have",
                            text);
      }
    };
    const std::int64_t start = frameOf(parsed->start);
    const std::int64_t end = frameOf(*parsed->end);
    italic.clear();
    texts.clear();
    std::string_view rest = parsed->text;
    while (true) {
      const std::size_t bar = rest.find('|');
      const std::string_view text = rest.substr(0, bar);
      if (!text.empty() && text.front() == '/') {
        italic.push_back("<i>" + std::string(text.substr(1)) + "</i>");
      } else {
        italic.emplace_back(text);
      }
      if (bar == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(bar + 1);
    }
    for (const std::string &text : italic) {
      texts.push_back(text);
    }
    AppendEntry(start, end, texts);
  }
}
