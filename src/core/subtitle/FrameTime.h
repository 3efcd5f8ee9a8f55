// Time on the road from reader to writer: frame numbers as 64-bit integers at an exact frame
// rate, and the one place where they become 90 kHz ticks, hundredths, milliseconds and
// timecodes, each rounding rule named once.
#pragma once

#include <cstdint>
#include <string>

// A frame rate as an exact fraction of frames per second (24000/1001 for the film rate of NTSC
// video), remembering the list value it was chosen by (23976: frames per 1000 s as the lists
// show it).
class TFrameRate {
public:
  TFrameRate() = default;
  // 23976 and 29970 are the NTSC rates 24000/1001 and 30000/1001; any other value v is v/1000
  // frames per second. A value of 0 or less gives no rate (IsValid false).
  static TFrameRate FromThousandths(int thousandths);
  // The clock of a script: a "frame" is one millisecond (1000/1).
  static TFrameRate Milliseconds() { return FromThousandths(1000000); }
  bool IsMilliseconds() const { return m_numerator == 1000 && m_denominator == 1; }

  bool IsValid() const { return m_numerator > 0 && m_denominator > 0; }
  std::int64_t Numerator() const { return m_numerator; }
  std::int64_t Denominator() const { return m_denominator; }
  // The list value: 23976, 25000...
  int Thousandths() const { return m_thousandths; }
  // The rate as the list shows it, in frames per second (23.976): the base of the VobSub
  // timecode rule and of reading SubRip times into frames.
  double ListFps() const { return m_thousandths / 1000.0; }
  bool operator==(const TFrameRate &) const = default;

private:
  std::int64_t m_numerator = 0;
  std::int64_t m_denominator = 1;
  int m_thousandths = 0;
};

inline constexpr std::int64_t kTicksPerSecond = 90000;

// The start of frame `frame` in 90 kHz ticks at the exact rate, rounded to the nearest tick (a
// half up). Frames before 0 give negative ticks.
std::int64_t FrameToTicks(std::int64_t frame, const TFrameRate &rate);

// How a time that falls between two hundredths of a second is written.
enum class THundredthsRounding { Nearest, Down };
// The start of frame `frame` in hundredths of a second at the exact rate.
std::int64_t FrameToHundredths(std::int64_t frame, const TFrameRate &rate, THundredthsRounding rounding);

// The VobSub timecode rule: "HH:MM:SS:FF" of a frame at the list rate, where FF is the
// fraction of a second x 100 x fps / 99 rounded half to even and held below the rate (23 at
// 23.976 fps). Frames before 0 give 00:00:00:00; ten hours or more are plain hour digits.
struct TVobSubTimecode {
  std::int64_t hours = 0;
  std::int64_t minutes = 0;
  std::int64_t seconds = 0;
  std::int64_t frames = 0;
};
TVobSubTimecode VobSubTimecodeOf(double frame, double fps);
// "HH:MM:SS:FF" of such a timecode.
std::string VobSubTimecodeText(const TVobSubTimecode &timecode);
// Its time in milliseconds as the VobSub writer reads it back: the whole seconds, then FF x
// 1000 / fps rounded to the nearest millisecond.
std::int64_t VobSubTimecodeMs(const TVobSubTimecode &timecode, double fps);
// The frame at the rate nearest to a time in milliseconds (a half up).
std::int64_t FrameOfMs(std::int64_t ms, const TFrameRate &rate);

// Frame to VobSub milliseconds through the timecode rule at the rate's list value; on the
// millisecond clock the time as it is.
std::int64_t FrameToVobSubMs(std::int64_t frame, const TFrameRate &rate);

// "HH:MM:SS,mmm" of the frame's start at fps frames per second (the times messages quote, at the
// list rate), a "-" before a negative time.
std::string FrameTimeText(std::int64_t frame, double fps);
// "start --> end" of an entry, for messages.
std::string EntryTimesText(std::int64_t startFrame, std::int64_t endFrame, double fps);
inline std::string EntryTimesText(std::int64_t startFrame, std::int64_t endFrame, const TFrameRate &rate) {
  return EntryTimesText(startFrame, endFrame, rate.ListFps());
}
