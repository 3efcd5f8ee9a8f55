// Frames at exact rates as ticks, hundredths and the VobSub timecode's milliseconds.
#include <gtest/gtest.h>

#include "core/vobsub/SonWriter.h"
#include "core/subtitle/FrameTime.h"
#include "core/vobsub/SonScript.h"

namespace {

TEST(FrameRate, ListValuesBecomeExactFractions) {
  const struct {
    int thousandths;
    long long numerator;
    long long denominator;
  } cases[] = {{23976, 24000, 1001}, {29970, 30000, 1001}, {25000, 25, 1},
               {24000, 24, 1},       {30000, 30, 1},       {12500, 25, 2}};
  for (const auto &c : cases) {
    const TFrameRate rate = TFrameRate::FromThousandths(c.thousandths);
    EXPECT_EQ(rate.Numerator(), c.numerator) << c.thousandths;
    EXPECT_EQ(rate.Denominator(), c.denominator) << c.thousandths;
    EXPECT_EQ(rate.Thousandths(), c.thousandths);
  }
  EXPECT_FALSE(TFrameRate::FromThousandths(0).IsValid());
}

TEST(FrameTime, TicksAndHundredthsAtTheExactRate) {
  const TFrameRate pal = TFrameRate::FromThousandths(25000);
  const TFrameRate film = TFrameRate::FromThousandths(23976);
  const TFrameRate ntsc = TFrameRate::FromThousandths(29970);
  EXPECT_EQ(FrameToTicks(0, pal), 0);
  EXPECT_EQ(FrameToTicks(25, pal), 90000);
  EXPECT_EQ(FrameToTicks(24, film), 90090);
  EXPECT_EQ(FrameToTicks(1, ntsc), 3003);
  EXPECT_EQ(FrameToTicks(1, film), 3754); // 3753.75, a half and more goes up
  EXPECT_EQ(FrameToTicks(-1, pal), -3600);
  EXPECT_EQ(FrameToHundredths(30, pal, THundredthsRounding::Nearest), 120);
  EXPECT_EQ(FrameToHundredths(1, film, THundredthsRounding::Nearest), 4);    // 4.17
  EXPECT_EQ(FrameToHundredths(24, film, THundredthsRounding::Nearest), 100); // 100.10
  EXPECT_EQ(FrameToHundredths(2, ntsc, THundredthsRounding::Nearest), 7);    // 6.67
  // An end is rounded down, so that it never passes the entry's end.
  EXPECT_EQ(FrameToHundredths(2, ntsc, THundredthsRounding::Down), 6);
  EXPECT_EQ(FrameToHundredths(30, pal, THundredthsRounding::Down), 120);
}

// The VobSub times are those of the timecode text read back, for every list rate.
TEST(FrameTime, VobSubMillisecondsFollowTheTimecodeRule) {
  for (const int thousandths : {23976, 24000, 25000, 29970, 30000}) {
    const TFrameRate rate = TFrameRate::FromThousandths(thousandths);
    for (const long long frame : {0LL, 1LL, 23LL, 24LL, 25LL, 899LL, 1798LL, 107892LL, 2000000LL, -5LL}) {
      const std::string timecode = FramesToTimecode(std::to_string(frame), rate.ListFps());
      EXPECT_EQ(FrameToVobSubMs(frame, rate), SonTimecodeToMs(timecode, rate.ListFps()))
          << frame << " at " << thousandths << ": " << timecode;
    }
  }
  EXPECT_EQ(VobSubTimecodeText(VobSubTimecodeOf(899, 29.97)), "00:00:29:29");
}

} // namespace
