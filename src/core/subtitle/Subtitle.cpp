// The subtitle document: format dispatch by content, the probes, tag stripping and entry access.
#include "core/subtitle/Subtitle.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/common/Errors.h"
#include "core/common/MessageSink.h"
#include "core/subtitle/SubtitleFile.h"
#include "core/subtitle/SubtitleReading.h"
#include "core/subtitle/WebVttReader.h"

using subtitlefile::TLineCursor;
namespace reading = subtitlereading;

namespace {

const char *const kUnsupportedFormat = "Unsupported Subtitle Format !";

// Deleted in this order, each at its first occurrence only.
constexpr std::string_view kStyleTags[] = {"<u>",  "<b>",  "<i>",  "<U>",  "<B>",  "<I>",
                                           "</u>", "</b>", "</i>", "</U>", "</B>", "</I>"};

// Text from 1-based position `first` on, at most `count` characters; empty past the end.
std::string_view Copy(std::string_view text, std::size_t first, std::size_t count = std::string_view::npos) {
  return first - 1 >= text.size() ? std::string_view() : text.substr(first - 1, count);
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

// Why the file cannot be read as subtitles, in the user's terms.
std::string UnsupportedReason(const std::string &fileName, bool exists) {
  if (!exists) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) {
      return std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
      return "it is a folder";
    }
  }
  return "it does not start with WEBVTT and no line of it is a SubRip time line (00:00:01,000 --> 00:00:04,000), a "
         "MicroDVD line ({25}{100}text) "
         "or an MPL2 line ([10][40]text)";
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
  const auto refuse = [&](bool exists) {
    if (m_messages != nullptr) {
      m_messages->ShowPlacedMessage(kUnsupportedFormat,
                                    {TErrorPlace::File(FileName), UnsupportedReason(FileName, exists), {}});
    }
  };
  if (!subtitlefile::FileExists(FileName)) {
    refuse(false);
    return;
  }
  const subtitlefile::TFileBytes file = subtitlefile::ReadFileBytes(FileName);
  const TDecodedText decoded = DecodeFileText(file.View());
  const std::string_view text = decoded.View(file.View());
  const TSubtitleFormat format = FormatOfText(text);
  if (format == TSubtitleFormat::None) {
    refuse(true);
    return;
  }
  m_format = format;
  m_encoding = decoded.encoding;
  m_declaredFrameRate = 0;
  m_readWarnings.clear();
  m_script.reset();
  if (!m_encoding.mendedLines.empty()) {
    Warn(0, (m_encoding.mendedLines.size() == 1 ? "line " : "lines ") +
                reading::LineNumbersText(m_encoding.mendedLines) +
                (m_encoding.mendedLines.size() == 1 ? " is" : " are") + " not UTF-8 like the rest of the file; " +
                (m_encoding.mendedLines.size() == 1 ? "it is" : "they are") + " read as " + m_encoding.mendCodePage);
  }
  if (ClearFirst) {
    Clear();
  }
  switch (format) {
  case TSubtitleFormat::SubRip:
    ReadSrt(text, Fps, FrameOffset);
    break;
  case TSubtitleFormat::MicroDvd:
    ReadMicroDvd(text, FrameOffset);
    break;
  case TSubtitleFormat::Mpl2:
    ReadMpl2(text, Fps, FrameOffset);
    break;
  case TSubtitleFormat::WebVtt:
    ReadWebVtt(text, Fps, FrameOffset);
    break;
  case TSubtitleFormat::Ass:
    ReadAss(text, Fps, FrameOffset);
    break;
  case TSubtitleFormat::None:
    break;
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

TSubtitleFormat TSubtitle::FormatOfText(std::string_view text) {
  // A WebVTT cue's timing line would also pass for a SubRip one: the signature decides first.
  if (webvtt::IsWebVttText(text)) {
    return TSubtitleFormat::WebVtt;
  }
  if (IsAssText(text)) {
    return TSubtitleFormat::Ass;
  }
  TLineCursor lines(text);
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    if (reading::ParseTimeLine(line)) {
      return TSubtitleFormat::SubRip;
    }
    if (reading::IsFrameLine(line)) {
      return TSubtitleFormat::MicroDvd;
    }
    if (reading::ParseMpl2Line(line)) {
      return TSubtitleFormat::Mpl2;
    }
  }
  return TSubtitleFormat::None;
}

TSubtitleFormat TSubtitle::FormatOfFile(const std::string &FileName) {
  if (!subtitlefile::FileExists(FileName)) {
    return TSubtitleFormat::None;
  }
  const subtitlefile::TFileBytes file = subtitlefile::ReadFileBytes(FileName);
  const TDecodedText decoded = DecodeFileText(file.View());
  return FormatOfText(decoded.View(file.View()));
}

bool TSubtitle::IsSrtFile(const std::string &FileName) {
  return FormatOfFile(FileName) == TSubtitleFormat::SubRip;
}

bool TSubtitle::IsMicroDvdFile(const std::string &FileName) {
  return FormatOfFile(FileName) == TSubtitleFormat::MicroDvd;
}

bool TSubtitle::IsTimeLine(const std::string &Line) {
  return reading::ParseTimeLine(Line).has_value();
}

std::int64_t TSubtitle::TimeToFrames(const std::string &Time, double Fps) {
  // The time is read by position: hours in characters 1-2, minutes 4-5, seconds 7-8,
  // milliseconds from 10 to the end; the characters between are not examined.
  reading::TClockTime time;
  time.hours = reading::ToInt(Copy(Time, 1, 2));
  time.minutes = reading::ToInt(Copy(Time, 4, 2));
  time.seconds = reading::ToInt(Copy(Time, 7, 2));
  time.milliseconds = reading::ToInt(Copy(Time, 10));
  return static_cast<std::int64_t>(reading::RoundedFramesOfTime(time, Fps));
}

fivestrings TSubtitle::ParseMicroDvdLine(const std::string &Line) {
  const reading::TFrameLineFields fields = reading::SplitFrameLine(Line);
  return fivestrings{std::string(fields.start), std::string(fields.end), std::string(fields.text1),
                     std::string(fields.text2), std::string(fields.text3)};
}
