// 8-bit text to Unicode by the charset's code page.
#include <gtest/gtest.h>

#include <QFont>

#include "core/common/Errors.h"
#include "core/render/CharsetDecoding.h"
#include "core/render/NameTables.h"

namespace {

TEST(CharsetDecoding, ByCodePage) {
  const struct {
    const char *charset;
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"DEFAULT", "Hellas", u"Hellas"},
      {"DEFAULT", "Cr\xC3\xA8te", u"Cr\u00E8te"}, // valid UTF-8
      {"DEFAULT", "Cr\xE8te", u"Cr\u00E8te"},     // not UTF-8: Windows-1252
      {"DEFAULT", "\x80 \x93x\x94", u"\u20AC \u201Cx\u201D"},
      {"DEFAULT", "\x81", u"\uFFFD"}, // undefined in Windows-1252
      {"DEFAULT", "", u""},
      {"ANSI", "\xC3\xA8", u"\u00C3\u00A8"}, // ANSI reads bytes as 1252 even when UTF-8
      {"GREEK", "\xE5\xEB\xEB\xDC\xE4\xE1", u"\u03B5\u03BB\u03BB\u03AC\u03B4\u03B1"},
      {"GREEK", "\xAA", u"\uFFFD"}, // a hole in code page 1253
      {"RUSSIAN", "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
      {"EASTEUROPE", "\x8A\x9E", u"\u0160\u017E"},
      {"TURKISH", "\xDE\xFD", u"\u015E\u0131"},
      {"HEBREW", "\xF9\xEC", u"\u05E9\u05DC"},
      {"ARABIC", "\xC7", u"\u0627"},
      {"BALTIC", "\xE0", u"\u0105"},
      {"THAI", "\xA1", u"\u0E01"},
      {"OEM", "\x82\xB0\xDB", u"\u00E9\u2591\u2588"}, // code page 437
      {"MAC", "\x8E\xA5", u"\u00E9\u2022"},           // Mac Roman
      {"SHIFTJIS", "\x82\xA0", u"\u3042"},
      {"SHIFTJIS", "a\x82", u"a\uFFFD"}, // lead byte cut off at the end
      {"GB2312", "\xC4\xE3", u"\u4F60"},
      {"CHINESEBIG5", "\xA4\xA4", u"\u4E2D"},
      {"HANGEUL", "\xC7\xD1", u"\uD55C"},
      {"JOHAB", "\x88\x61", u"\uAC00"},
  };
  for (const auto &c : cases) {
    const QString decoded = DecodeSubtitleText(c.bytes, CharsetFromName(c.charset));
    EXPECT_EQ(decoded, QString::fromStdU16String(c.expected)) << c.charset << " " << c.bytes;
  }
}

TEST(CharsetDecoding, SymbolMapsBytesToTheFontsGlyphsOrLatin1) {
  const std::string bytes = "a\xE9";
  // Without a font, and with a font that has no private-use symbol glyphs: Latin-1.
  EXPECT_EQ(DecodeSubtitleText(bytes, kCharsetSymbol), QString::fromStdU16String(u"a\u00E9"));
  QFont font("Liberation Sans");
  font.setPixelSize(20);
  EXPECT_EQ(DecodeSubtitleText(bytes, kCharsetSymbol, &font), QString::fromStdU16String(u"a\u00E9"));
}

TEST(CharsetDecoding, UnknownIconvNameIsAnError) {
  EXPECT_THROW(DecodeWithIconv("x", "NO-SUCH-CODE-PAGE"), TFormatError);
}

} // namespace
