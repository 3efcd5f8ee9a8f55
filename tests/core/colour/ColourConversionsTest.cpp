// Colour conversions: palette bytes, RGB hex and the truncated YCrCb hex.
#include <gtest/gtest.h>

#include "core/colour/ColourConversions.h"

namespace {

struct ConversionCase {
  const char *name;
  TColor color;
  int r, g, b;
  const char *rgbHex;
  const char *y, *cr, *cb;
};

// White's and gray's Cb (127.9898, 127.99488) show that the fraction is cut off, not rounded;
// the last two rows show that the top byte is ignored.
const ConversionCase kCases[] = {
    {"white", 0x00FFFFFF, 255, 255, 255, "FFFFFF", "FF", "80", "7F"},
    {"black", 0x00000000, 0, 0, 0, "000000", "00", "80", "80"},
    {"gray", 0x00808080, 128, 128, 128, "808080", "80", "80", "7F"},
    {"red", 0x000000FF, 255, 0, 0, "FF0000", "4C", "FF", "54"},
    {"green", 0x0000FF00, 0, 255, 0, "00FF00", "95", "15", "2B"},
    {"blue", 0x00FF0000, 0, 0, 255, "0000FF", "1D", "6B", "FF"},
    {"yellow", 0x0000FFFF, 255, 255, 0, "FFFF00", "E2", "94", "00"},
    {"cyan, smallest Cr", 0x00FFFF00, 0, 255, 255, "00FFFF", "B2", "00", "AB"},
    {"ten, leading zero", 0x000A0A0A, 10, 10, 10, "0A0A0A", "0A", "80", "7F"},
    {"system colour 15,0,0", 0x8000000F, 15, 0, 0, "0F0000", "04", "87", "7D"},
    {"top byte set on white", 0xFFFFFFFF, 255, 255, 255, "FFFFFF", "FF", "80", "7F"},
};

TEST(ColourConversions, EdgeCaseTable) {
  for (const ConversionCase &c : kCases) {
    SCOPED_TRACE(c.name);
    const RGBBytes bytes = ColorToRGBBytes(c.color);
    EXPECT_EQ(bytes.R, c.r);
    EXPECT_EQ(bytes.G, c.g);
    EXPECT_EQ(bytes.B, c.b);
    EXPECT_EQ(ColorToRGBHex(c.color), c.rgbHex);
    const YCrCbHex ycrcb = ColorToYCrCbHex(c.color);
    EXPECT_EQ(ycrcb.Y, c.y);
    EXPECT_EQ(ycrcb.Cr, c.cr);
    EXPECT_EQ(ycrcb.Cb, c.cb);
    EXPECT_EQ(ycrcb.Joined(), std::string(c.y) + c.cr + c.cb);
  }
}

TEST(ColourConversions, ColorFromRGBPutsRedInTheLowestByte) {
  EXPECT_EQ(ColorFromRGB(0x12, 0x34, 0x56), 0x00563412u);
  EXPECT_EQ(ColorToRGBHex(ColorFromRGB(0x12, 0x34, 0x56)), "123456");
}

// Every colour converts to two hex digits per channel, in upper case, without clamping.
TEST(ColourConversions, EveryColourGivesTwoUpperCaseDigitsPerChannel) {
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 5) {
        const std::string joined = ColorToYCrCbHex(ColorFromRGB(r, g, b)).Joined();
        ASSERT_EQ(joined.size(), 6u) << r << "," << g << "," << b;
        ASSERT_EQ(joined.find_first_not_of("0123456789ABCDEF"), std::string::npos) << joined;
      }
    }
  }
}

} // namespace
