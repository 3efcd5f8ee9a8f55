// A line shaped once: the width its shaping gives is the font metrics' width, and the glyphs kept
// from it stamp the pixels the line's own shaping stamps.
#include <gtest/gtest.h>

#include <QFontInfo>

#include <vector>

#include "core/render/GlyphStamps.h"
#include "core/render/SubtitleRenderer.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 200;

// The line's pixels stamped at (9, 120), from `kept` when given; ok says whether it was stamped.
std::vector<std::uint64_t> StampedRows(const QFont &font, const QString &text, const TLineGlyphs *kept, bool &ok) {
  const int wordsPerRow = (kWidth + 63) / 64;
  std::vector<std::uint64_t> words(static_cast<std::size_t>(wordsPerRow) * kHeight, 0);
  ok = StampGlyphsOfText(font, text, 9, 120, TBitRows{words.data(), wordsPerRow, kWidth, kHeight}, kept);
  return words;
}

} // namespace

TEST(ShapedLines, KeptGlyphsGiveTheMetricsWidthAndTheSamePixels) {
  struct TCase {
    const char *text;
    const char *family;
    int pixels;
    bool bold;
    bool italic;
    int stretch;
    bool kept; // whether the glyphs can be kept
  };
  const TCase cases[] = {
      {"Entry 1234: the harbour lights came on", "Liberation Sans", 29, false, false, 100, true},
      {"AV To WA Wavy, office ffi fl", "Liberation Serif", 40, false, false, 100, true},
      {"Bold and italic words", "Liberation Sans", 29, true, true, 100, true},
      {"Squeezed for a 16:9 frame", "Liberation Sans", 29, false, false, 75, true},
      {"caf\xC3\xA9 na\xC3\xAFve \xC2\xAB guillemets \xC2\xBB \xE2\x80\x94 dash", "DejaVu Sans", 33, false, false, 100,
       true},
      {"  two leading spaces", "Liberation Sans", 29, false, false, 100, true},
      {"nbsp\xC2\xA0inside", "Liberation Sans", 29, false, false, 100, true},
      // Declined: the line's advance leaves trailing white space out, a soft hyphen is measured
      // apart, glyphs from a fallback face, right-to-left text.
      {"trailing spaces  ", "Liberation Sans", 29, false, false, 100, false},
      {"soft\xC2\xADhyphen", "Liberation Sans", 29, false, false, 100, false},
      {"\xE2\xA0\x81\xE2\xA0\x82", "Liberation Sans", 29, false, false, 100, false}, // Braille, from DejaVu
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "DejaVu Sans", 29, false, false, 100, false},
  };
  for (const TCase &c : cases) {
    QFont font(QString::fromLatin1(c.family));
    font.setPixelSize(c.pixels);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    font.setStyleStrategy(QFont::NoAntialias);
    if (c.stretch != 100) {
      font.setStyleName(QFontInfo(font).styleName());
      font.setStretch(c.stretch);
    }
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(c.text);
    int width = 0;
    TLineGlyphs glyphs;
    ASSERT_EQ(ShapeLineGlyphs(font, text, width, glyphs), c.kept);
    if (!c.kept) {
      continue;
    }
    EXPECT_EQ(width, MeasureLine(font, text).width);
    bool shaped = false;
    bool fromKept = false;
    const std::vector<std::uint64_t> expected = StampedRows(font, text, nullptr, shaped);
    const std::vector<std::uint64_t> actual = StampedRows(font, text, &glyphs, fromKept);
    ASSERT_TRUE(shaped);
    ASSERT_TRUE(fromKept);
    EXPECT_EQ(actual, expected);
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0u), static_cast<std::ptrdiff_t>(expected.size()));
  }
}
