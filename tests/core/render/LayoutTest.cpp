// Layout arithmetic of the subtitle picture: rounding, MakeEven and the picture's place.
#include <gtest/gtest.h>

#include "core/render/SubtitleLayout.h"

namespace {

TEST(Layout, MakeEvenMovesOddValuesUpOrRight) {
  const struct {
    int value;
    int expected;
  } cases[] = {{-71, -70}, {473, 474}, {474, 474}, {0, 0}, {-1, 0}, {-2, -2}, {1, 2}};
  for (const auto &c : cases) {
    EXPECT_EQ(MakeEven(c.value), c.expected) << c.value;
  }
}

TEST(Layout, HalvesRoundToTheEvenNeighbour) {
  const struct {
    int value;
    int expected;
  } cases[] = {{209, 104}, {191, 96}, {11, 6},  {13, 6},  {10, 5},  {0, 0},  {1, 0},
               {3, 2},     {-1, 0},   {-3, -2}, {-5, -2}, {-4, -2}, {-7, -4}};
  for (const auto &c : cases) {
    EXPECT_EQ(HalfRoundedToEven(c.value), c.expected) << c.value;
  }
}

TEST(Layout, WorkedExamplePal) {
  const TSubtitleLayout layout = LayoutSubtitle({301, 33}, {120, 33}, true, -4, 30, true);
  EXPECT_EQ(layout.pictureWidth, 311);
  EXPECT_EQ(layout.pictureHeight, 72);
  EXPECT_EQ(layout.displayRect, (TDisplayRect{204, 474, 514, 545}));
  EXPECT_EQ(layout.line1Left, 5);
  EXPECT_EQ(layout.line2Left, 96);
  EXPECT_EQ(layout.line2Top, 29);
  const int outline = 2;
  EXPECT_EQ(layout.line1Left + outline, 7);  // line 1's text at (7, 2)
  EXPECT_EQ(layout.line2Left + outline, 98); // line 2's text at (98, 31)
  EXPECT_EQ(layout.line2Top + outline, 31);
}

TEST(Layout, EdgeCases) {
  const struct {
    const char *what;
    TLineMetrics line1, line2;
    bool hasLine2;
    int lineGap, bottomOffset;
    bool isPal;
    TSubtitleLayout expected;
  } cases[] = {
      {"one line ignores the gap",
       {200, 33},
       {6, 33},
       false,
       10,
       30,
       true,
       {210, 43, 5, 102, 43, {256, 504, 465, 546}}},
      {"second line wider", {100, 33}, {300, 33}, true, -4, 30, true, {310, 72, 105, 5, 29, {206, 474, 515, 545}}},
      {"odd difference 11 rounds to 6",
       {300, 30},
       {299, 30},
       true,
       0,
       0,
       true,
       {310, 70, 5, 6, 30, {206, 506, 515, 575}}},
      {"odd difference 13 rounds to 6",
       {300, 30},
       {297, 30},
       true,
       0,
       0,
       true,
       {310, 70, 5, 6, 30, {206, 506, 515, 575}}},
      {"odd frame top moves down",
       {301, 33},
       {120, 33},
       true,
       -4,
       31,
       true,
       {311, 72, 5, 96, 29, {204, 474, 514, 545}}},
      {"NTSC, offset 500: negative top",
       {301, 33},
       {120, 33},
       true,
       -4,
       500,
       false,
       {311, 72, 5, 96, 29, {204, -92, 514, -21}}},
      {"wider than the frame: negative left",
       {800, 33},
       {10, 33},
       false,
       0,
       30,
       true,
       {810, 43, 5, 400, 33, {-44, 504, 765, 546}}},
  };
  for (const auto &c : cases) {
    const TSubtitleLayout layout = LayoutSubtitle(c.line1, c.line2, c.hasLine2, c.lineGap, c.bottomOffset, c.isPal);
    EXPECT_EQ(layout.pictureWidth, c.expected.pictureWidth) << c.what;
    EXPECT_EQ(layout.pictureHeight, c.expected.pictureHeight) << c.what;
    EXPECT_EQ(layout.line1Left, c.expected.line1Left) << c.what;
    EXPECT_EQ(layout.line2Left, c.expected.line2Left) << c.what;
    EXPECT_EQ(layout.line2Top, c.expected.line2Top) << c.what;
    EXPECT_EQ(layout.displayRect, c.expected.displayRect) << c.what;
  }
}

TEST(Layout, PlaceOnAnyFrameAndKeepInside) {
  // 1920 x 1080, offset 56: centred, both corners even.
  EXPECT_EQ(PlaceOnFrame(583, 135, 1920, 1080, 56), (TDisplayRect{668, 890, 1250, 1024}));
  // Moved, not cut: down into the frame, left back inside, a picture as wide as the frame at 0.
  const struct {
    TDisplayRect rect;
    TDisplayRect inside;
  } cases[] = {
      {{204, -92, 514, -21}, {204, 0, 514, 71}},    {{600, 500, 799, 549}, {520, 500, 719, 549}},
      {{100, 540, 199, 599}, {100, 516, 199, 575}}, {{-44, 504, 765, 546}, {0, 504, 809, 546}},
      {{204, 474, 514, 545}, {204, 474, 514, 545}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(KeepInsideFrame(c.rect, 720, 576), c.inside) << c.rect.left << " " << c.rect.top;
  }
}

// A cue's own place: its text's side at a share of the frame's width, its line counted in the
// layout's line height inside the margins, or a share of the frame's height.
TEST(Layout, CuePlacesStandWhereTheCueSays) {
  using TLine = TCuePlace::TLine;
  const struct {
    const char *what;
    int width;
    int alignment;
    TCuePlace cue;
    int frameWidth;
    int frameHeight;
    TDisplayRect expected;
  } cases[] = {
      {"no place of its own: by the alignment", 200, 9, {}, 720, 576, {500, 30, 699, 79}},
      {"centred at the bottom as any entry", 200, 2, {true, 50, TLine::Auto, 0, 0}, 720, 576, {260, 496, 459, 545}},
      {"left edge at 10%, line 0 at the top margin",
       200,
       7,
       {true, 10, TLine::Number, 0, 0},
       720,
       576,
       {72, 30, 271, 79}},
      {"right edge at 90%, line -1 at the bottom margin",
       200,
       3,
       {true, 90, TLine::Number, -1, 0},
       720,
       576,
       {448, 496, 647, 545}},
      {"line -2 one line height up", 200, 2, {true, 50, TLine::Number, -2, 0}, 720, 576, {260, 466, 459, 515}},
      {"line 3 three line heights down", 200, 8, {true, 50, TLine::Number, 3, 0}, 720, 576, {260, 120, 459, 169}},
      {"a line past the bottom is the last inside the margins",
       200,
       8,
       {true, 50, TLine::Number, 100, 0},
       720,
       576,
       {260, 496, 459, 545}},
      {"a line past the top is the first inside the margins",
       200,
       2,
       {true, 50, TLine::Number, -100, 0},
       720,
       576,
       {260, 30, 459, 79}},
      {"centre at 50% of the height", 200, 2, {true, 50, TLine::Percent, 50, 1}, 720, 576, {260, 264, 459, 313}},
      {"top edge at 10% of the height", 200, 8, {true, 50, TLine::Percent, 10, 0}, 720, 576, {260, 58, 459, 107}},
      {"bottom edge at 100% of the height", 200, 2, {true, 50, TLine::Percent, 100, 2}, 720, 576, {260, 526, 459, 575}},
      {"centred at 25%, an odd width", 201, 2, {true, 25, TLine::Auto, 0, 0}, 720, 576, {80, 496, 280, 545}},
      {"shares of a high-definition frame", 200, 7, {true, 10, TLine::Number, 0, 0}, 1920, 1080, {192, 30, 391, 79}},
  };
  for (const auto &c : cases) {
    TSubtitleLayout layout;
    layout.pictureWidth = c.width;
    layout.pictureHeight = 50;
    layout.line2Top = 30;
    layout.alignment = c.alignment;
    layout.cue = c.cue;
    EXPECT_EQ(PlaceLayout(layout, c.frameWidth, c.frameHeight, 30, 20), c.expected) << c.what;
  }
}

} // namespace
