// The subtitle document: entries as frame numbers and 8-bit text lines, and its two readers.
#pragma once

#include <string>
#include <vector>

class IMessageSink;

// One entry; every field holds the file's bytes as read (frame numbers as decimal text).
struct SubtitleLine {
  std::string StartFrame;
  std::string EndFrame;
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

class TSubtitle {
public:
  // "Unsupported Subtitle Format !" goes to the sink; a null sink drops it.
  explicit TSubtitle(IMessageSink *messages = nullptr) : m_messages(messages) {}

  // Reads FileName. Throws TFileError when a probed file cannot be read and TConvertError on a
  // field that is not a whole number; entries read before the failing line stay.
  void LoadFromFile(const std::string &FileName, bool ClearFirst, double Fps, double FrameOffset);
  int Count() const { return static_cast<int>(Lines.size()); }
  // Entry Index (1-based); outside 1..Count an entry of five empty strings.
  SubtitleLine GetLine(int Index) const;
  void Clear() { Lines.clear(); }
  void AddLine(const std::string &StartFrame, const std::string &EndFrame, const std::string &Text1,
               const std::string &Text2, const std::string &Text3);

  static std::string StripTags(const std::string &Text);
  static bool IsSrtFile(const std::string &FileName);
  static bool IsMicroDvdFile(const std::string &FileName);
  static bool IsTimeLine(const std::string &Line);
  static std::string TimeToFrames(const std::string &Time, double Fps);
  static fivestrings ParseMicroDvdLine(const std::string &Line);

  std::vector<SubtitleLine> Lines;

private:
  IMessageSink *m_messages;
};
