// The ASS/SSA reader of the document: each Dialogue event as libass reads it, an entry with its
// times and text; the script itself is kept whole for libass, which draws it (core/ass).
#include <optional>

#include "core/common/AsciiText.h"
#include "core/common/Errors.h"
#include "core/subtitle/AssTrack.h"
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
  std::string_view text = bytes;
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  m_script = std::make_shared<const std::string>(text);
  // Counted before libass reads anything: every Dialogue line of the file, in any section.
  std::size_t dialogueLines = 0;
  TLineCursor lines(text);
  while (!lines.AtEnd()) {
    const std::string_view line = Trimmed(lines.Next());
    if (line.size() >= 9 && AsciiEqualIgnoringCase(line.substr(0, 9), "Dialogue:") && ++dialogueLines > kMaxAssEvents) {
      throw TConvertError("The file has more than " + std::to_string(kMaxAssEvents) + " events",
                          TErrorPlace::Line({}, static_cast<long long>(lines.LineNumber())),
                          "a script this large is no subtitle track");
    }
  }
  const std::unique_ptr<TAssTrack> track = TAssTrack::Read(*m_script);
  if (!track) {
    throw TConvertError("Cannot read the ASS/SSA script", TErrorPlace::File({}), kAssUnreadableReason);
  }
  const std::vector<TAssEvent> events = track->Events();
  if (events.size() > kMaxAssEvents) {
    throw TConvertError("The file has more than " + std::to_string(kMaxAssEvents) + " events", TErrorPlace::File({}),
                        "a script this large is no subtitle track");
  }
  // Each event as libass reads it, so that what is listed is what is drawn.
  const auto clockOf = [](std::int64_t ms) {
    TClockTime time;
    time.hours = ms / 3600000;
    time.minutes = static_cast<int>(ms / 60000 % 60);
    time.seconds = static_cast<int>(ms / 1000 % 60);
    time.milliseconds = static_cast<int>(ms % 1000);
    return time;
  };
  for (const TAssEvent &event : events) {
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    try {
      startFrame = FrameOfTime(clockOf(event.startMs), Fps, FrameOffset);
      endFrame = FrameOfTime(clockOf(event.endMs), Fps, FrameOffset);
    } catch (const TConvertError &error) {
      throw TConvertError(error.what(), TErrorPlace::Entry({}, event.number),
                          "the time is too large to count in frames", error.ShortText());
    }
    Lines.Append(startFrame, endFrame, event.text, {}, {});
  }
}
