// The subtitle picture: font, measuring, fast drawing against the literal reference, the
// picture's structure and the saved BMP.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

#include "core/render/BmpWriter.h"
#include "core/render/CharsetDecoding.h"
#include "core/render/SubtitleRenderer.h"
#include "support/TestSupport.h"

namespace {

// Fields not set here, such as the charset, bottom offset, markup mode and widescreen flag, keep
// the defaults of TRenderSettings, so each test changes them on the returned copy.
TRenderSettings Settings(const char *font, int size, TStyleSet style, int outline, int lineGap) {
  TRenderSettings settings;
  settings.fontName = font;
  settings.fontSize = size;
  settings.style = style;
  settings.outlineWidth = outline;
  settings.lineGap = lineGap;
  return settings;
}

// Index pixels of an 8-bit picture, row by row without padding.
std::string PixelBytes(const QImage &indexed) {
  std::string bytes;
  for (int y = 0; y < indexed.height(); ++y) {
    // QImage pads each row to a multiple of four bytes, so a row 311 pixels wide takes 312 bytes.
    // Copying only the width keeps the padding, whose content means nothing, out of the
    // comparisons. This relies on one byte per pixel.
    bytes.append(reinterpret_cast<const char *>(indexed.constScanLine(y)), static_cast<std::size_t>(indexed.width()));
  }
  return bytes;
}

// Grows to the smallest box around the added pixels, with all four edges inclusive.
struct TInkBox {
  // The box starts inside out, with left and top far beyond the pictures drawn here and right and
  // bottom at -1, so the first Add sets all four edges. If nothing is added, left stays greater
  // than right.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  void Add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
};

TEST(Renderer, FontPixelSizeAndFont) {
  // Points become pixels at 96 per inch, a factor of 4 / 3, rounded to the nearest: 22 gives 29.33
  // and so 29, and 20 gives 26.67 and so 27. Cutting off the fraction would turn 20 into 26.
  const struct { int points, pixels; } sizes[] = {{22, 29}, {10, 13}, {12, 16}, {19, 25}, {20, 27}, {21, 28}, {48, 64}};
  for (const auto &s : sizes) {
    EXPECT_EQ(FontPixelSize(s.points), s.pixels) << s.points;
  }
  const QFont font = MakeSubtitleFont(Settings("Arial", 22, kStyleBold | kStyleUnderline, 2, -4));
  EXPECT_EQ(font.family(), "Arial");
  EXPECT_EQ(font.pixelSize(), 29);
  EXPECT_TRUE(font.bold());
  EXPECT_FALSE(font.italic());
  EXPECT_TRUE(font.underline());
  EXPECT_FALSE(font.strikeOut());
  // The style strategy is a set of flags, so the one bit is masked out and others may be set
  // beside it.
  EXPECT_EQ(font.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
  // QFont::family returns the name that was asked for, while QFontInfo tells which font was really
  // found. This check therefore depends on the fonts installed where the test runs.
  EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans"); // the platform's substitute for Arial
}

TEST(Renderer, MeasuringAnEmptyLineMeasuresASpace) {
  const QFont font = MakeSubtitleFont(TRenderSettings{});
  const QFontMetrics metrics(font);
  // An empty line still has the full height and the width of one space, so the layout never has to
  // work with a line of size zero.
  const TLineMetrics empty = MeasureLine(font, QString());
  EXPECT_EQ(empty.width, metrics.horizontalAdvance(' '));
  EXPECT_EQ(empty.height, metrics.ascent() + metrics.descent());
  EXPECT_EQ(MeasureLine(font, "Hellas").width, metrics.horizontalAdvance("Hellas"));
  const TLineWidths widths = MeasureLineWidths("Rethymno Crete", "", TRenderSettings{});
  EXPECT_EQ(widths.line1, metrics.horizontalAdvance("Rethymno Crete"));
  EXPECT_EQ(widths.line2, empty.width);
}

// A TAB is one character, drawn as the font's box like any character it has no glyph for, not a
// jump to a tab stop; and a line of millions of characters measures wide, not wrapped around.
TEST(Renderer, TabIsOneCharacterAndLongLinesDoNotWrap) {
  const QFont font = MakeSubtitleFont(TRenderSettings{});
  const QFontMetrics metrics(font);
  // U+0001 is a control character without a glyph, so its width is that of the box the font draws
  // for such characters.
  const int box = MeasureLine(font, QString(QChar(0x0001))).width;
  EXPECT_GT(box, 0);
  // One box wide (give or take the pair's kerning), where a tab stop would jump to 80 pixels.
  const int withTab = MeasureLine(font, "A\tB").width;
  EXPECT_NEAR(withTab, metrics.horizontalAdvance("AB") + box, 2);
  EXPECT_LT(withTab, 80);
  // Measuring and drawing must treat the TAB alike; otherwise the picture would be laid out for a
  // width the text does not have.
  EXPECT_EQ(DrawSubtitlePicture("A\tB", "", TRenderSettings{}).line1Width, withTab);

  struct TLongLine {
    qsizetype length;
    int atLeast;
  };
  // The short line must reach at least 5000 * 10 = 50000 pixels, or the cap if that is smaller.
  // The long one must reach the cap and, by the check below, not pass it, so its width is exactly
  // kLongestLineWidth.
  for (const TLongLine &line : {TLongLine{5000, 5000 * 10}, TLongLine{3000000, kLongestLineWidth}}) {
    const int width = MeasureLine(font, QString(line.length, QChar(u'W'))).width;
    EXPECT_GE(width, std::min(line.atLeast, kLongestLineWidth)) << line.length;
    EXPECT_LE(width, kLongestLineWidth) << line.length;
  }
  // The same limit has to hold when the line comes in as bytes and passes through decoding first.
  const TLineWidths widths = MeasureLineWidths(std::string(3000000, 'W'), "", TRenderSettings{});
  EXPECT_EQ(widths.line1, kLongestLineWidth);
}

// The fast drawing must give exactly the pixels of the literal one.
TEST(Renderer, WidescreenSqueezesTheTextToThreeQuartersBothWays) {
  const struct {
    const char *text1;
    const char *text2;
    const char *font;
    TStyleSet style;
  } cases[] = {
      {"Rethymno Crete", "Hellas", "Arial", 0},
      {"jagged fjord", "Ty Wj", "DejaVu Sans", kStyleBold}, // a family with a condensed face of its own
      {"Bold+It+Und", "gjpqy", "Liberation Serif", kStyleBold | kStyleItalic | kStyleUnderline},
  };
  for (const auto &c : cases) {
    TRenderSettings settings = Settings(c.font, 22, c.style, 3, -4);
    const TSubtitlePicture standard = DrawSubtitlePicture(c.text1, c.text2, settings);
    // The standard picture is drawn before the flag is set, so both sides of the comparison share
    // the other settings.
    settings.isWidescreen = true;
    const TSubtitlePicture fast = DrawSubtitlePicture(c.text1, c.text2, settings, TDrawMethod::Fast);
    const TSubtitlePicture literal = DrawSubtitlePicture(c.text1, c.text2, settings, TDrawMethod::Literal);
    // Widths are whole pixels, so three quarters of the standard width can only be met to within
    // one pixel.
    EXPECT_NEAR(fast.line1Width, standard.line1Width * 0.75, 1.0) << c.font;
    EXPECT_NEAR(fast.line2Width, standard.line2Width * 0.75, 1.0) << c.font;
    // Only the columns are squeezed: the line height, and with it the picture height, stays that
    // of the standard picture.
    EXPECT_EQ(fast.picture.height(), standard.picture.height()) << c.font;
    ASSERT_EQ(fast.picture.size(), literal.picture.size()) << c.font;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole pictures as strings.
    EXPECT_TRUE(PixelBytes(fast.picture) == PixelBytes(literal.picture)) << c.font;
  }
}

// Runs the same text through both drawing methods and counts the pixels that differ, where even
// one is a failure. The rows vary font, size, style, outline and gap, and include empty lines, so
// a shortcut in the fast method that holds only for simple text shows up here.
TEST(Renderer, FastDrawingEqualsLiteralDrawing) {
  const struct {
    const char *text1;
    const char *text2;
    const char *font;
    int size;
    TStyleSet style;
    int outline;
    int lineGap;
  } cases[] = {
      {"Rethymno Crete", "Hellas", "Arial", 22, 0, 2, -4},
      {"Rethymno Crete", "Hellas", "Arial", 22, 0, 3, -4},
      {"Rethymno Crete", "Hellas", "Arial", 22, 0, 4, -4},
      {"fjord jiggly Qypj", "W", "Arial", 10, kStyleItalic, 2, -14},
      {"jagged fjord", "Ty Wj", "DejaVu Serif", 36, kStyleItalic | kStyleBold, 4, 10},
      {"Underline me", "and the gap", "Arial", 24, kStyleUnderline, 3, 0},
      {"Struck out", "strike", "Liberation Mono", 19, kStyleStrikeOut, 2, -14},
      {"Bold+It+Und", "gjpqy", "Arial", 48, kStyleBold | kStyleItalic | kStyleUnderline, 4, -14},
      {"One line only", "", "Arial", 22, 0, 2, 10},
      {"", "Only the second", "DejaVu Sans", 18, 0, 3, -4},
      {"", "", "Arial", 22, 0, 2, -4},
      {"short", "The second line is much wider than the first", "Arial", 26, kStyleItalic, 4, 5},
      {"\xC3\x89t\xC3\xA9 \xC3\x85ngstr\xC3\xB6m \xC3\x9F\xC3\xBF", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC 5",
       "Arial", 22, 0, 2, -4},
      {"Tab\there & there", "a|b/c\\d", "Liberation Serif", 16, kStyleBold, 2, -4},
      // Scripts and sizes the kept glyphs meet: Greek and Cyrillic, a combining accent, a large
      // size, CJK from a fallback font alone and mixed with Latin, right-to-left Hebrew.
      {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 e\xCC\x81", "DejaVu Sans", 30, kStyleItalic, 3, -4},
      {"AVATAR Wavy fiddly", "ffi fl .,;:!?", "Liberation Serif", 72, 0, 4, -14},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "Latin \xE6\x97\xA5\xE6\x9C\xAC and back", "Arial", 22, 0, 2, -4},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12", "mixed \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D text", "DejaVu Sans", 22, 0, 2,
       -4},
  };
  for (const auto &c : cases) {
    const TRenderSettings settings = Settings(c.font, c.size, c.style, c.outline, c.lineGap);
    const TSubtitlePicture fast = DrawSubtitlePicture(c.text1, c.text2, settings, TDrawMethod::Fast);
    const TSubtitlePicture literal = DrawSubtitlePicture(c.text1, c.text2, settings, TDrawMethod::Literal);
    // A fatal check: the loop below uses one index for both pixel strings, so they must be of
    // equal length.
    ASSERT_EQ(fast.picture.size(), literal.picture.size()) << c.text1;
    EXPECT_EQ(fast.picture.format(), QImage::Format_Indexed8);
    EXPECT_EQ(fast.displayRect, literal.displayRect);
    const std::string fastPixels = PixelBytes(fast.picture);
    const std::string literalPixels = PixelBytes(literal.picture);
    // A count tells a stray pixel from a wholly different picture, which a plain comparison of the
    // strings would not.
    std::size_t differences = 0;
    for (std::size_t i = 0; i < fastPixels.size(); ++i) {
      differences += fastPixels[i] != literalPixels[i];
    }
    EXPECT_EQ(differences, 0u) << "'" << c.text1 << "' / '" << c.text2 << "' " << c.font << " " << c.size << " style "
                               << int(c.style) << " W " << c.outline << " gap " << c.lineGap;
  }
}

// Styled runs inside a line: measured in their own fonts, and drawn the same by both ways.
TEST(Renderer, StyledRunsAreMeasuredAndDrawnInTheirFonts) {
  TRenderSettings honour = Settings("Arial", 22, 0, 2, -4);
  honour.markup = TMarkupMode::Honour;
  // Copied from honour, so that the two differ in the markup mode alone and a difference in width
  // can only come from the markup.
  TRenderSettings strip = honour;
  strip.markup = TMarkupMode::Strip;
  const struct {
    const char *text1;
    const char *text2;
  } cases[] = {
      {"<i>Slanted</i> and <b>bold words</b>", "plain {\\u1}under{\\u0} line"},
      {"{\\an8}<b>Top</b> line", ""},
      {"<i>jagged fjord</i>", "<b>W</b>j\ty"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text1) + " / " + c.text2);
    const TSubtitlePicture fast = DrawSubtitlePicture(c.text1, c.text2, honour, TDrawMethod::Fast);
    const TSubtitlePicture literal = DrawSubtitlePicture(c.text1, c.text2, honour, TDrawMethod::Literal);
    ASSERT_EQ(fast.picture.size(), literal.picture.size());
    EXPECT_EQ(fast.displayRect, literal.displayRect);
    EXPECT_EQ(PixelBytes(fast.picture), PixelBytes(literal.picture));
    // MeasureLineWidths does its work without a picture, so it is held to the widths that drawing
    // the same text reports.
    const TLineWidths widths = MeasureLineWidths(c.text1, c.text2, honour);
    EXPECT_EQ(widths.line1, fast.line1Width);
    EXPECT_EQ(widths.line2, fast.line2Width);
  }
  // Bold runs are wider than the same text stripped; the markup itself takes no room.
  EXPECT_GT(MeasureLineWidths("<b>bold words</b>", "", honour).line1,
            MeasureLineWidths("<b>bold words</b>", "", strip).line1);
  EXPECT_EQ(MeasureLineWidths("<b>bold words</b>", "", strip).line1, MeasureLineWidths("bold words", "", strip).line1);
  // {\an8} puts the picture the offset below the top edge; stripped, it stays at the bottom.
  EXPECT_EQ(DrawSubtitlePicture("{\\an8}Top", "", honour).displayRect.top, 30);
  // The exact row depends on the font's height, so a loose bound is enough to tell the bottom of
  // the frame from the top.
  EXPECT_GT(DrawSubtitlePicture("{\\an8}Top", "", strip).displayRect.top, 400);
}

// Ink only where the layout puts it: the text inside its own box, the outline and ring around it.
TEST(Renderer, OneLinePictureStructure) {
  // The margins do not grow with the outline: for 2, 3 and 4 alike the picture is 10 pixels larger
  // than the line both ways. What changes is where the text sits inside it.
  for (int outline : {2, 3, 4}) {
    TRenderSettings settings = Settings("Arial", 22, 0, outline, -4);
    const TSubtitlePicture result = DrawSubtitlePicture("Hellas", "", settings, TDrawMethod::Fast);
    const QFont font = MakeSubtitleFont(settings);
    const TLineMetrics metrics = MeasureLine(font, "Hellas");
    const QImage &picture = result.picture;
    ASSERT_EQ(picture.width(), metrics.width + 10);
    ASSERT_EQ(picture.height(), metrics.height + 10);
    EXPECT_EQ(result.layout.line1Left, 5);
    EXPECT_EQ(picture.colorTable(), KeyColourTable());

    TInkBox text, any;
    // One counter for each of the four colour indexes. The fatal check on the index inside the
    // loop keeps a wrong pixel from writing past this array.
    int counts[4] = {};
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const int index = picture.pixelIndex(x, y);
        ASSERT_LE(index, 3);
        ++counts[index];
        if (index != kIndexBackground) {
          any.Add(x, y);
        }
        if (index == kIndexText) {
          text.Add(x, y);
          // The ring and the outline surround every text pixel: no background next to it.
          for (int dy = -outline; dy <= outline; ++dy) {
            for (int dx = -outline; dx <= outline; ++dx) {
              const int nx = x + dx, ny = y + dy;
              // Neighbours beyond the picture are skipped, because the outline may be cut off at
              // the right edge.
              if (nx >= 0 && ny >= 0 && nx < picture.width() && ny < picture.height()) {
                ASSERT_NE(picture.pixelIndex(nx, ny), kIndexBackground) << x << "," << y;
              }
            }
          }
        }
      }
    }
    EXPECT_GT(counts[kIndexText], 0);
    EXPECT_GT(counts[kIndexAntialias], 0);
    EXPECT_GT(counts[kIndexOutline], 0);
    // The layout places the line's box at column 5 and the text begins one outline further in:
    // column 7 for an outline of 2, column 9 for 4.
    const int textLeft = 5 + outline;
    EXPECT_GE(text.left, textLeft);
    EXPECT_LE(text.right, textLeft + metrics.width - 1);
    EXPECT_GE(text.top, outline);
    EXPECT_LE(text.bottom, outline + metrics.height - 1);
    EXPECT_EQ(any.left, text.left - outline);
    EXPECT_EQ(any.top, text.top - outline);
    EXPECT_EQ(any.bottom, text.bottom + outline);
    // Only the right edge needs the limit. With an outline of 4 the text box ends at column width
    // + 8, so its outline could reach width + 12, while the picture ends at width + 9. At the
    // bottom the outline reaches at most height + 7, and the last row is height + 9.
    EXPECT_EQ(any.right, std::min(text.right + outline, picture.width() - 1));
    // The ink starts at column 5 or later, so column 0 is background from top to bottom.
    EXPECT_EQ(picture.pixelIndex(0, picture.height() - 1), kIndexBackground);
  }
}

// Uses a short first line and a long second one, so the second sets the picture's width and the
// first has to be moved in. A positive gap of 4 keeps the two lines' text in separate rows, which
// lets the test tell them apart by row alone.
TEST(Renderer, TwoLinesEachCentredOnItsOwnWidth) {
  TRenderSettings settings = Settings("Arial", 22, 0, 2, 4);
  const TSubtitlePicture result = DrawSubtitlePicture("Hi", "A wider second line", settings, TDrawMethod::Fast);
  const QFont font = MakeSubtitleFont(settings);
  const TLineMetrics line1 = MeasureLine(font, "Hi");
  const TLineMetrics line2 = MeasureLine(font, "A wider second line");
  EXPECT_EQ(result.line1Width, line1.width);
  EXPECT_EQ(result.line2Width, line2.width);
  EXPECT_EQ(result.picture.width(), line2.width + 10);
  EXPECT_EQ(result.picture.height(), line1.height + 4 + line2.height + 10);
  EXPECT_EQ(result.layout.line2Left, 5);
  EXPECT_GT(result.layout.line1Left, result.layout.line2Left);
  // Line 1's text lies in its own columns and rows; line 2's below the gap.
  TInkBox text1, text2;
  const int line2Top = line1.height + 4;
  for (int y = 0; y < result.picture.height(); ++y) {
    for (int x = 0; x < result.picture.width(); ++x) {
      // Text pixels only: outline and ring pixels lie outside the text box and would break the
      // limits checked below.
      if (result.picture.pixelIndex(x, y) == kIndexText) {
        (y < line2Top ? text1 : text2).Add(x, y);
      }
    }
  }
  EXPECT_GE(text1.left, result.layout.line1Left + 2);
  EXPECT_LE(text1.right, result.layout.line1Left + 2 + line1.width - 1);
  EXPECT_GE(text2.top, line2Top + 2);
  EXPECT_GE(text2.left, 5 + 2);
  EXPECT_LE(text2.right, 5 + 2 + line2.width - 1);
}

TEST(Renderer, RenderSubtitleBitmapWritesThePictureItReturns) {
  qctest::TScratchDir dir;
  const std::string path = (dir.Path() / SubtitlePictureFileName(10)).string();
  EXPECT_EQ(SubtitlePictureFileName(10), "Converted_10.bmp");
  TRenderSettings settings;
  settings.isPal = false;
  // An NTSC frame has 480 rows, so with an offset of 500 the top is negative whatever the font's
  // height: 480 - 500 is already -20 before the picture's height is taken off.
  settings.bottomOffset = 500;
  const TSubtitlePicture result = RenderSubtitleBitmap("Rethymno Crete", "Hellas", settings, path);
  // Read back from disk and compared with a fresh encoding of the returned picture, so the file
  // and the return value cannot differ in a single byte.
  EXPECT_TRUE(qctest::ReadBytes(path) == EncodeBmp8(result.picture)) << "the BMP differs from the picture";
  EXPECT_EQ(result.displayRect, result.layout.displayRect);
  EXPECT_LT(result.displayRect.top, 0); // never clamped
  // The rectangle's edges are inclusive, hence the + 1 here and in the next check.
  EXPECT_EQ(result.displayRect.right - result.displayRect.left + 1, result.picture.width());
  EXPECT_EQ(result.displayRect.bottom - result.displayRect.top + 1, result.picture.height());
  // The background is stored as index 3 although 255 is white too (first row, bottom-up).
  const std::string bytes = qctest::ReadBytes(path);
  // The pixels of an 8-bit BMP follow a 14-byte file header, a 40-byte info header and 256 palette
  // entries of 4 bytes: 14 + 40 + 1024 = 1078. The first byte there belongs to the bottom left
  // pixel, which is background.
  const std::size_t lastRow = 1078;
  EXPECT_EQ(static_cast<unsigned char>(bytes[lastRow]), 3);
  // No path: nothing written, same picture.
  const TSubtitlePicture unsaved = RenderSubtitleBitmap("Rethymno Crete", "Hellas", settings, "");
  EXPECT_EQ(PixelBytes(unsaved.picture), PixelBytes(result.picture));
}

// A blank picture can stand in for a drawn one only if its size and place on the frame are the
// same, so both are compared with a real drawing of the same text.
TEST(Renderer, BlankPictureHasTheLayoutAndOnlyBackground) {
  const TSubtitlePicture blank = BlankSubtitlePicture("Rethymno Crete", "Hellas", TRenderSettings{});
  const TSubtitlePicture drawn = DrawSubtitlePicture("Rethymno Crete", "Hellas", TRenderSettings{});
  EXPECT_EQ(blank.picture.size(), drawn.picture.size());
  EXPECT_EQ(blank.displayRect, drawn.displayRect);
  // The drawn picture supplies only the length here: the expected string is that many bytes of
  // index 3, the background.
  EXPECT_EQ(PixelBytes(blank.picture), std::string(PixelBytes(drawn.picture).size(), '\x03'));
}

} // namespace
