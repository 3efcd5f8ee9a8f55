// The subtitle document: entries as frame numbers and 8-bit text lines, and its readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/subtitle/TextEncoding.h"

class IMessageSink;

// One entry: its frames (FrameTime.h) and its text lines holding the file's bytes as read.
struct SubtitleLine {
  std::int64_t StartFrame = 0;
  std::int64_t EndFrame = 0;
  std::string Text1;
  std::string Text2;
  std::string Text3;
};

// The same five fields, as the frame-line parser returns them.
struct fivestrings {
  std::string StartFrame;
  std::string EndFrame;
  std::string Text1;
  std::string Text2;
  std::string Text3;
};

// The entries of one document in file order, packed: the frames of every entry in one array, its
// three text lines end to end in one byte store, so a file of a million entries costs little more than its own size.
// Reading follows the standard container protocol (size, empty, [], begin/end) and hands out
// copies; only the document appends.
class TSubtitleLines {
public:
  enum TField { kText1, kText2, kText3, kFieldCount };

  class const_iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = SubtitleLine;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = SubtitleLine;
    const_iterator(const TSubtitleLines *lines, std::size_t index) : m_lines(lines), m_index(index) {}
    SubtitleLine operator*() const { return (*m_lines)[m_index]; }
    const_iterator &operator++() {
      ++m_index;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++m_index;
      return before;
    }
    bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

  private:
    const TSubtitleLines *m_lines;
    std::size_t m_index;
  };

  std::size_t size() const { return m_frames.size() / 2; }
  bool empty() const { return m_frames.empty(); }
  // A copy of entry index (0-based); index must be below size().
  const SubtitleLine operator[](std::size_t index) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // One field of entry index (0-based) without copying; valid until the next change.
  std::string_view Field(std::size_t index, TField field) const;
  std::int64_t StartFrame(std::size_t index) const { return m_frames[2 * index]; }
  std::int64_t EndFrame(std::size_t index) const { return m_frames[2 * index + 1]; }
  void Append(std::int64_t startFrame, std::int64_t endFrame, std::string_view text1, std::string_view text2,
              std::string_view text3);
  void Clear();
  // Room for this many more entries and field bytes, so that reading a file grows nothing.
  void Reserve(std::size_t entries, std::size_t bytes);

private:
  std::string m_bytes;
  // Per entry, the end offset in m_bytes of each of its three text fields; a field starts where
  // the one before it ends.
  std::vector<std::size_t> m_fieldEnds;
  // Per entry, its start and end frame.
  std::vector<std::int64_t> m_frames;
};

// The formats the document reads, told apart by what a file holds.
enum class TSubtitleFormat { None, SubRip, MicroDvd, Mpl2, WebVtt, Ass };

// Something of the file the reader did not take as it stood, in plain words: a line that is no
// part of any entry, a frame before 0, lines in another code page.
struct TReadWarning {
  int entry = 0;    // the entry it is about (1-based), 0 when it is about lines of the file
  std::string text; // after "Entry N " when entry is not 0
};

class TSubtitle {
public:
  // "Unsupported Subtitle Format !" goes to the sink; a null sink drops it.
  explicit TSubtitle(IMessageSink *messages = nullptr) : m_messages(messages) {}

  // Reads FileName in the format its text is in (FormatOfText), whatever its name. Throws
  // TFileError when the file cannot be read and TConvertError on a field that is not a whole
  // number; entries read before the failing line stay.
  void LoadFromFile(const std::string &FileName, bool ClearFirst, double Fps, double FrameOffset);
  int Count() const { return static_cast<int>(Lines.size()); }
  // Entry Index (1-based); outside 1..Count an empty entry at frame 0.
  SubtitleLine GetLine(int Index) const;
  void Clear() { Lines.Clear(); }
  void AddLine(std::int64_t StartFrame, std::int64_t EndFrame, const std::string &Text1, const std::string &Text2,
               const std::string &Text3);

  // The encoding of the last file read, decided once from all of its text.
  const TTextEncoding &Encoding() const { return m_encoding; }
  // The format of the last file read.
  TSubtitleFormat Format() const { return m_format; }
  // What the reading of the last file did not take as it stood, in file order.
  const std::vector<TReadWarning> &ReadWarnings() const { return m_readWarnings; }
  // The frame rate a frame-based file declares in a first entry such as {1}{1}23.976 (that entry
  // is not a subtitle and is not kept); 0 when the file declares none.
  double DeclaredFrameRate() const { return m_declaredFrameRate; }
  // Keep the texts' markup whole instead of removing the first style tags (for callers that
  // handle markup themselves).
  void SetKeepMarkup(bool keep) { m_keepMarkup = keep; }
  // The texts' tags belong to the file's format (WebVTT) and are always drawn as Honour mode
  // draws them, whatever markup mode is chosen for the other formats.
  bool MarkupIsOwnFormat() const { return m_format == TSubtitleFormat::WebVtt; }
  // The encoding, declared frame rate and markup handling of the document this one was made
  // from (a re-flowed copy), its entries aside.
  void TakeReadingOf(const TSubtitle &source) {
    m_encoding = source.m_encoding;
    m_declaredFrameRate = source.m_declaredFrameRate;
    m_keepMarkup = source.m_keepMarkup;
    m_format = source.m_format;
    m_readWarnings = source.m_readWarnings;
    m_script = source.m_script;
  }
  // The whole text of an ASS/SSA script in UTF-8 (its entries are its Dialogue events, each
  // event's text in Text1 as written); null for the other formats.
  std::shared_ptr<const std::string> AssScript() const { return m_script; }
  // No script has more Dialogue events than this; a file with more is refused.
  static constexpr std::size_t kMaxAssEvents = 100000;
  // "[Script Info]" as the first line that is not blank: an ASS or SSA script.
  static bool IsAssText(std::string_view text);

  static std::string StripTags(const std::string &Text);
  // The format of a file's text: "[Script Info]" or a WebVTT signature on the first line, else the first line that is a
  // SubRip time line, a MicroDVD frame line or an MPL2 line decides; None when no line is.
  static TSubtitleFormat FormatOfText(std::string_view text);
  // The format of a file by its text; None for a file that does not exist or is a folder. A
  // file that exists but cannot be read throws TFileError.
  static TSubtitleFormat FormatOfFile(const std::string &FileName);
  // The probes, by the file's text (FormatOfFile).
  static bool IsSrtFile(const std::string &FileName);
  static bool IsMicroDvdFile(const std::string &FileName);
  // A SubRip time line in any form players read (subtitlereading::ParseTimeLine).
  static bool IsTimeLine(const std::string &Line);
  // A SubRip time "hh:mm:ss,mmm" as the nearest frame at Fps (TConvertError when it is no time).
  static std::int64_t TimeToFrames(const std::string &Time, double Fps);
  static fivestrings ParseMicroDvdLine(const std::string &Line);

  TSubtitleLines Lines;

private:
  void ReadFile(const std::string &FileName, bool ClearFirst, double Fps, double FrameOffset);
  void ReadSrt(std::string_view bytes, double Fps, double FrameOffset);
  void ReadMicroDvd(std::string_view bytes, double FrameOffset);
  void ReadMpl2(std::string_view bytes, double Fps, double FrameOffset);
  void ReadWebVtt(std::string_view bytes, double Fps, double FrameOffset);
  void ReadAss(std::string_view bytes, double Fps, double FrameOffset);
  // Appends an entry of any number of text lines: the first two as Text1 and Text2, the others
  // kept whole in Text3, joined by "|" as frame-based files join lines.
  void AppendEntry(std::int64_t startFrame, std::int64_t endFrame, const std::vector<std::string_view> &texts);
  std::string_view Strip(std::string_view text, std::string &scratch) const;
  void Warn(int entry, std::string text) { m_readWarnings.push_back({entry, std::move(text)}); }

  IMessageSink *m_messages;
  TTextEncoding m_encoding;
  double m_declaredFrameRate = 0;
  bool m_keepMarkup = false;
  TSubtitleFormat m_format = TSubtitleFormat::None;
  std::vector<TReadWarning> m_readWarnings;
  std::shared_ptr<const std::string> m_script;
};
