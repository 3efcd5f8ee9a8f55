// Smooth pictures: the coverage grown by a round pen, the grid of nested shades and their
// colours, and a drawn entry with its blends along the glyph edges.
#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <set>

#include "core/common/Simd.h"
#include "core/render/GlyphStamps.h"
#include "core/render/SmoothPicture.h"

namespace {

TEST(SmoothPicture, CoverageGrowsByARoundPen) {
  // One full pixel in the middle of a 9 x 9 plane, grown by 2: every pixel within 2.5 pixels.
  std::vector<std::uint8_t> plane(81, 0);
  plane[4 * 9 + 4] = 255;
  const std::vector<std::uint8_t> grown = GrowCoverage(plane, 9, 9, 2);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      const int dx = x - 4;
      const int dy = y - 4;
      EXPECT_EQ(grown[static_cast<std::size_t>(y * 9 + x)], dx * dx + dy * dy <= 6 ? 255 : 0) << x << "," << y;
    }
  }
  // A partial coverage stays partial: the largest value around, not a sum.
  plane[4 * 9 + 4] = 100;
  plane[4 * 9 + 5] = 60;
  EXPECT_EQ(GrowCoverage(plane, 9, 9, 1)[4 * 9 + 6], 60);
  EXPECT_EQ(GrowCoverage(plane, 9, 9, 1)[3 * 9 + 5], 100);
}

TEST(SmoothPicture, ShadesAreNestedAndColouredByTheirShares) {
  const auto &shades = SmoothShades();
  std::set<std::tuple<int, int, int>> seen;
  for (const TSmoothShade &shade : shades) {
    EXPECT_GE(shade.outline, shade.ring);
    EXPECT_GE(shade.ring, shade.text);
    EXPECT_LE(shade.outline, kSmoothSteps);
    seen.insert({shade.outline, shade.ring, shade.text});
  }
  EXPECT_EQ(seen.size(), shades.size()) << "every shade once";
  EXPECT_EQ(shades[0].outline, 0) << "id 0 is the empty pixel";

  const TColor text = ColorFromRGB(255, 255, 0);
  const TColor ring = ColorFromRGB(128, 128, 128);
  const TColor outline = ColorFromRGB(0, 0, 128);
  const auto colour = [&](int o, int r, int t) {
    return SmoothShadeColour({static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(t)},
                             text, ring, outline);
  };
  EXPECT_EQ(colour(0, 0, 0).alpha, 0);
  EXPECT_EQ(colour(9, 9, 9).colour, text);
  EXPECT_EQ(colour(9, 9, 9).alpha, 255);
  EXPECT_EQ(colour(9, 9, 0).colour, ring);
  EXPECT_EQ(colour(9, 0, 0).colour, outline);
  EXPECT_EQ(colour(3, 0, 0).colour, outline) << "a part-covered edge keeps its colour";
  EXPECT_EQ(colour(3, 0, 0).alpha, 85);
  const RGBBytes half = ColorToRGBBytes(colour(9, 9, 4).colour); // 4/9 text over the ring
  EXPECT_EQ(half.R, (4 * 255 + 5 * 128 + 4) / 9);
  EXPECT_EQ(half.B, (5 * 128 + 4) / 9);
}

TEST(SmoothPicture, AnEntryHasBlendsAlongItsEdgesAndSolidCentres) {
  TRenderSettings settings;
  settings.fontName = "Liberation Sans";
  settings.fontPixelSize = 60;
  settings.outlineWidth = 3;
  const TPreparedSubtitle prepared = PrepareSubtitle("Smooth O", "", settings);
  const QImage picture = DrawSmoothPreparedSubtitle(prepared);
  ASSERT_EQ(picture.width(), prepared.layout.pictureWidth);
  ASSERT_EQ(picture.height(), prepared.layout.pictureHeight);
  std::set<int> ids;
  int solidText = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const TSmoothShade &shade = SmoothShades()[picture.pixelIndex(x, y)];
      ids.insert(picture.pixelIndex(x, y));
      solidText += shade.text == kSmoothSteps ? 1 : 0;
    }
  }
  EXPECT_GT(ids.size(), 20u) << "edges in many shades, not four colours";
  EXPECT_GT(solidText, 200) << "glyph centres in the text colour alone";
  // The picture's border stays see-through: the outline ends inside it.
  for (int x = 0; x < picture.width(); ++x) {
    EXPECT_EQ(picture.pixelIndex(x, 0), 0);
    EXPECT_EQ(picture.pixelIndex(x, picture.height() - 1), 0);
  }
}

// Each pixel's shade holds the rounded shares of the text's coverage and of that coverage grown
// into the ring and the outline, with the wide vectors and without.
TEST(SmoothPicture, ShadesHoldTheRoundedSharesOfTheGrownLayers) {
  TRenderSettings settings;
  settings.fontName = "DejaVu Serif";
  settings.fontPixelSize = 47;
  settings.outlineWidth = 3;
  const TPreparedSubtitle prepared = PrepareSubtitle("Quill jig 0.5%", "fjord &", settings);
  const QImage coverage = DrawTextCoverage(prepared);
  const int w = coverage.width();
  const int h = coverage.height();
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    std::copy_n(coverage.constScanLine(y), w, plane.begin() + y * w);
  }
  const std::vector<std::uint8_t> ring = GrowCoverage(plane, w, h, 1);
  const std::vector<std::uint8_t> outline = GrowCoverage(plane, w, h, settings.outlineWidth);
  const auto share = [](int v) { return (v * kSmoothSteps + 127) / 255; };
  for (const bool wide : {false, true}) {
    Avx2Allowed() = wide;
    const QImage picture = DrawSmoothPreparedSubtitle(prepared);
    Avx2Allowed() = true;
    ASSERT_EQ(picture.size(), coverage.size());
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t at = static_cast<std::size_t>(y * w + x);
        const TSmoothShade &shade = SmoothShades()[picture.pixelIndex(x, y)];
        wrong += shade.outline == share(outline[at]) && shade.ring == share(ring[at]) && shade.text == share(plane[at])
                     ? 0
                     : 1;
      }
    }
    EXPECT_EQ(wrong, 0) << (wide ? "AVX2" : "SSE2");
  }
}

// The kept glyphs lay exactly the coverage the painter draws, overlapping glyphs and the picture's
// edges included; texts they cannot vouch for are declined and left to the painter.
TEST(SmoothPicture, KeptGlyphsLayTheCoverageThePainterDraws) {
  const struct {
    const char *text;
    const char *font;
    int pixels;
    bool bold;
    bool italic;
    int x; // where the text starts; negative or near the right edge to clip it
  } cases[] = {
      {"Rethymno Crete", "Arial", 29, false, false, 5},
      {"fjord jiggly Qypj", "DejaVu Serif", 48, true, true, 3},
      {"AVATAR Wavy ffi fl", "Liberation Serif", 96, false, false, -20},
      {"\xC3\x89t\xC3\xA9 \xC3\x85ngstr\xC3\xB6m \xE2\x82\xAC", "Liberation Sans", 61, false, true, 150},
      {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 e\xCC\x81", "DejaVu Sans", 37, false, false, 8},
  };
  int shaped = 0;
  for (const auto &c : cases) {
    QFont font(QString::fromLatin1(c.font));
    font.setPixelSize(c.pixels);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QString text = QString::fromUtf8(c.text);
    const int baseline = c.pixels;
    QImage painted(400, 2 * c.pixels, QImage::Format_Alpha8);
    painted.fill(0);
    {
      QPainter painter(&painted);
      painter.setRenderHint(QPainter::TextAntialiasing, true);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setFont(font);
      painter.setPen(QColor(0, 0, 0, 255));
      painter.drawText(QPoint(c.x, baseline), text);
    }
    QImage stamped(painted.size(), QImage::Format_Alpha8);
    stamped.fill(0);
    ASSERT_TRUE(StampGlyphCoverageOfText(font, text, c.x, baseline, stamped)) << c.text;
    int differences = 0;
    int covered = 0;
    for (int y = 0; y < painted.height(); ++y) {
      for (int x = 0; x < painted.width(); ++x) {
        differences += painted.constScanLine(y)[x] != stamped.constScanLine(y)[x];
        covered += painted.constScanLine(y)[x] != 0;
      }
    }
    EXPECT_GT(covered, 100) << c.text;
    EXPECT_EQ(differences, 0) << c.text << " " << c.font << " " << c.pixels;
    // The glyphs kept from measuring the line (in the font as measured, without the anti-aliasing
    // preference) lay the same coverage without shaping it again.
    QFont measured = font;
    measured.setStyleStrategy(QFont::PreferDefault);
    int advance = 0;
    TLineGlyphs glyphs;
    if (ShapeLineGlyphs(measured, text, advance, glyphs)) {
      ++shaped;
      QImage fromKept(painted.size(), QImage::Format_Alpha8);
      fromKept.fill(0);
      ASSERT_TRUE(StampGlyphCoverageOfText(font, text, c.x, baseline, fromKept, &glyphs)) << c.text;
      EXPECT_EQ(fromKept, stamped) << c.text << ", from the kept glyphs";
    }
  }
  EXPECT_GE(shaped, 4) << "lines whose glyphs were kept";
  // Right-to-left text is declined, and nothing is laid.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(30);
  QImage untouched(200, 60, QImage::Format_Alpha8);
  untouched.fill(0);
  EXPECT_FALSE(StampGlyphCoverageOfText(font, QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), 5, 30, untouched));
  for (int y = 0; y < untouched.height(); ++y) {
    for (int x = 0; x < untouched.width(); ++x) {
      ASSERT_EQ(untouched.constScanLine(y)[x], 0);
    }
  }
}

} // namespace
