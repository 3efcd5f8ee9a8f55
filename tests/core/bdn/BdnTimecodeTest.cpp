// BDN timecodes: frames counted at the rate's whole frames a second, drop-frame labels at 29.97,
// and the names of the rates and video formats.
#include <gtest/gtest.h>

#include "core/bdn/BdnWriter.h"

namespace {

TEST(BdnTimecode, FramesAreLabelledAtTheRate) {
  const TFrameRate film = TFrameRate::FromThousandths(23976);
  const TFrameRate ntsc = TFrameRate::FromThousandths(29970);
  const TFrameRate pal = TFrameRate::FromThousandths(25000);
  const struct {
    TFrameRate rate;
    std::int64_t frame;
    bool dropFrame;
    const char *timecode;
  } cases[] = {
      {film, 0, false, "00:00:00:00"},
      {film, 23, false, "00:00:00:23"},
      {film, 1439, false, "00:00:59:23"}, // one minute of the clock is 1438.56 frames
      {film, 86400, false, "01:00:00:00"},
      {pal, 90000, false, "01:00:00:00"},
      {ntsc, 1800, false, "00:01:00:00"},
      // Drop-frame: labels 00 and 01 skipped at each minute but every tenth.
      {ntsc, 1799, true, "00:00:59:29"},
      {ntsc, 1800, true, "00:01:00:02"},
      {ntsc, 3598, true, "00:02:00:02"},
      {ntsc, 17981, true, "00:09:59:29"},
      {ntsc, 17982, true, "00:10:00:00"},
      {ntsc, 17984, true, "00:10:00:02"},
      {ntsc, 107892, true, "01:00:00:00"}, // an hour of the clock, to the frame
  };
  for (const auto &c : cases) {
    EXPECT_EQ(BdnTimecode(c.frame, c.rate, c.dropFrame), c.timecode) << c.frame << " " << c.dropFrame;
  }
}

TEST(BdnTimecode, RatesAndVideoFormats) {
  EXPECT_EQ(BdnFrameRateText(TFrameRate::FromThousandths(23976)), "23.976");
  EXPECT_EQ(BdnFrameRateText(TFrameRate::FromThousandths(29970)), "29.97");
  EXPECT_EQ(BdnFrameRateText(TFrameRate::FromThousandths(25000)), "25");
  EXPECT_FALSE(BdnFrameRateText(TFrameRate::FromThousandths(30000)));
  EXPECT_EQ(BdnVideoFormat(1080, TFrameRate::FromThousandths(23976)), "1080p");
  EXPECT_EQ(BdnVideoFormat(1080, TFrameRate::FromThousandths(25000)), "1080i");
  EXPECT_EQ(BdnVideoFormat(720, TFrameRate::FromThousandths(24000)), "720p");
  EXPECT_EQ(BdnVideoFormat(576, TFrameRate::FromThousandths(25000)), "576i");
  EXPECT_EQ(BdnVideoFormat(480, TFrameRate::FromThousandths(29970)), "480i");
}

} // namespace
