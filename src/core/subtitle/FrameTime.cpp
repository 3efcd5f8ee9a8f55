// Frames at an exact frame rate, and their ticks, hundredths, milliseconds and timecodes.
#include "core/subtitle/FrameTime.h"

#include <cmath>
#include <cstdio>
#include <numeric>

TFrameRate TFrameRate::FromThousandths(int thousandths) {
  TFrameRate rate;
  rate.m_thousandths = thousandths;
  if (thousandths <= 0) {
    rate.m_numerator = 0;
    return rate;
  }
  if (thousandths == 23976 || thousandths == 29970) {
    // The NTSC rates are 24 and 30 frames per 1.001 s.
    rate.m_numerator = thousandths == 23976 ? 24000 : 30000;
    rate.m_denominator = 1001;
    return rate;
  }
  const std::int64_t common = std::gcd(static_cast<std::int64_t>(thousandths), std::int64_t{1000});
  rate.m_numerator = thousandths / common;
  rate.m_denominator = 1000 / common;
  return rate;
}

namespace {

// numerator / denominator for a positive denominator, rounded to the nearest integer, a half
// away from minus infinity (up).
std::int64_t DivideRoundingHalfUp(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t twice = 2 * numerator + denominator;
  const std::int64_t quotient = twice / (2 * denominator);
  return (twice % (2 * denominator) < 0) ? quotient - 1 : quotient;
}

std::int64_t DivideRoundingDown(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  return (numerator % denominator < 0) ? quotient - 1 : quotient;
}

} // namespace

std::int64_t FrameToTicks(std::int64_t frame, const TFrameRate &rate) {
  // frame x den / num seconds.
  return DivideRoundingHalfUp(frame * kTicksPerSecond * rate.Denominator(), rate.Numerator());
}

std::int64_t FrameToHundredths(std::int64_t frame, const TFrameRate &rate, THundredthsRounding rounding) {
  const std::int64_t scaled = frame * 100 * rate.Denominator();
  return rounding == THundredthsRounding::Down ? DivideRoundingDown(scaled, rate.Numerator())
                                               : DivideRoundingHalfUp(scaled, rate.Numerator());
}

TVobSubTimecode VobSubTimecodeOf(double frame, double fps) {
  TVobSubTimecode timecode;
  if (fps == 0.0) {
    return timecode;
  }
  double seconds = frame / fps;
  if (!(seconds > 0.0)) {
    seconds = 0.0; // negative frame numbers of a frame-based file start at zero
  }
  timecode.hours = static_cast<long long>(seconds / 3600);
  seconds -= 3600.0 * static_cast<double>(timecode.hours);
  timecode.minutes = static_cast<long long>(seconds / 60);
  seconds -= 60.0 * static_cast<double>(timecode.minutes);
  timecode.seconds = static_cast<long long>(seconds);
  seconds -= static_cast<double>(timecode.seconds);
  // Hundredths of a second scaled by fps / 99 (not / 100), rounded half to even, so the frame
  // field runs about one per cent fast at 23.976 and 29.97 fps; the cap keeps it below the rate.
  seconds *= 100.0;
  const double frameField = std::nearbyint(seconds * fps / 99.0);
  timecode.frames = frameField >= fps ? static_cast<long long>(fps) : static_cast<long long>(frameField);
  return timecode;
}

std::string VobSubTimecodeText(const TVobSubTimecode &timecode) {
  const auto twoDigits = [](std::int64_t value) {
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
  };
  return twoDigits(timecode.hours) + ":" + twoDigits(timecode.minutes) + ":" + twoDigits(timecode.seconds) + ":" +
         twoDigits(timecode.frames);
}

std::int64_t VobSubTimecodeMs(const TVobSubTimecode &timecode, double fps) {
  const std::int64_t wholeSeconds = timecode.hours * 3600 + timecode.minutes * 60 + timecode.seconds;
  return wholeSeconds * 1000 + std::llround(static_cast<double>(timecode.frames) * 1000.0 / fps);
}

std::int64_t FrameOfMs(std::int64_t ms, const TFrameRate &rate) {
  const long double frames = static_cast<long double>(ms) * static_cast<long double>(rate.Numerator()) /
                             (1000.0L * static_cast<long double>(rate.Denominator()));
  return static_cast<std::int64_t>(std::floor(frames + 0.5L));
}

std::int64_t FrameToVobSubMs(std::int64_t frame, const TFrameRate &rate) {
  if (rate.IsMilliseconds()) {
    return frame;
  }
  const double fps = rate.ListFps();
  return VobSubTimecodeMs(VobSubTimecodeOf(static_cast<double>(frame), fps), fps);
}

std::string FrameTimeText(std::int64_t frame, double fps) {
  const long long milliseconds = std::llround(static_cast<double>(frame) * 1000.0 / fps);
  const bool negative = milliseconds < 0;
  const long long ms = negative ? -milliseconds : milliseconds;
  char text[48];
  std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld,%03lld", negative ? "-" : "", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

std::string EntryTimesText(std::int64_t startFrame, std::int64_t endFrame, double fps) {
  return FrameTimeText(startFrame, fps) + " --> " + FrameTimeText(endFrame, fps);
}
