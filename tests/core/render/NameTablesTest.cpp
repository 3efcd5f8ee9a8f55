// The style and charset name tables, their code pages and the setting lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/render/NameTables.h"
#include "core/render/RenderSettings.h"

namespace {

// The numbers are bit flags, 1 bold, 2 italic, 4 underline and 8 strike-out, and combined names
// are their sums. The list is not in numeric order, since Underline (4) stands before Bold+Italic
// (3), so position and value are checked separately.
TEST(NameTables, StyleNamesInListOrder) {
  const struct {
    const char *name;
    TStyleSet style;
  } expected[] = {{"Normal", 0},     {"Bold", 1},        {"Italic", 2},       {"Underline", 4}, {"Bold+Italic", 3},
                  {"Bold+Under", 5}, {"Bold+It+Und", 7}, {"Italic+Under", 6}, {"StrikeOut", 8}};
  // A fatal check, because the loop below indexes the real table by the expected table's length.
  ASSERT_EQ(StyleNames().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_STREQ(StyleNames()[i].name, expected[i].name);
    EXPECT_EQ(StyleNames()[i].style, expected[i].style) << expected[i].name;
    EXPECT_EQ(StyleFromName(expected[i].name), expected[i].style) << expected[i].name;
  }
  EXPECT_EQ(StyleFromName("Bold+It+Und") & kStyleStrikeOut, 0);
}

TEST(NameTables, CharsetNamesNumbersAndCodePagesInListOrder) {
  const struct {
    const char *name;
    int number;
    int codePage;
    // Empty for DEFAULT and SYMBOL, whose code page is a special constant and not a numbered page
    // that iconv could be asked for.
    const char *iconvName;
  } expected[] = {
      {"ANSI", 0, 1252, "CP1252"},
      {"ARABIC", 178, 1256, "CP1256"},
      {"BALTIC", 186, 1257, "CP1257"},
      {"CHINESEBIG5", 136, 950, "CP950"},
      {"DEFAULT", 1, kCodePageSystemDefault, ""},
      {"EASTEUROPE", 238, 1250, "CP1250"},
      {"GB2312", 134, 936, "CP936"},
      {"GREEK", 161, 1253, "CP1253"},
      {"HANGEUL", 129, 949, "CP949"},
      {"HEBREW", 177, 1255, "CP1255"},
      {"JOHAB", 130, 1361, "JOHAB"},
      {"MAC", 77, 10000, "MACINTOSH"},
      {"OEM", 255, 437, "CP437"},
      {"RUSSIAN", 204, 1251, "CP1251"},
      {"SHIFTJIS", 128, 932, "CP932"},
      {"SYMBOL", 2, kCodePageSymbol, ""},
      {"THAI", 222, 874, "CP874"},
      {"TURKISH", 162, 1254, "CP1254"},
  };
  ASSERT_EQ(CharsetNames().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto &row = expected[i];
    EXPECT_STREQ(CharsetNames()[i].name, row.name);
    EXPECT_EQ(CharsetFromName(row.name), row.number) << row.name;
    // Charset numbers go up to 255 (OEM), so they just fit the eight-bit parameter.
    EXPECT_EQ(CodePageOfCharset(static_cast<std::uint8_t>(row.number)), row.codePage) << row.name;
    EXPECT_EQ(IconvNameOfCodePage(row.codePage), row.iconvName) << row.name;
  }
}

TEST(NameTables, OnlyExactNamesMatchOthersGiveTheDefaults) {
  const char *const notNames[] = {"", "bold", "Bold ", " Bold", "NORMAL", "Bold+It", "strikeout"};
  for (const char *name : notNames) {
    // The yes-or-no function is needed beside StyleFromName, because 0 is the answer both for an
    // unknown name and for "Normal".
    EXPECT_FALSE(IsStyleName(name)) << name;
    EXPECT_EQ(StyleFromName(name), 0) << name;
  }
  // MACINTOSH is the iconv name of the MAC row, not a charset name, so it must be refused too.
  const char *const notCharsets[] = {"", "ansi", "ANSI ", "Default", "MACINTOSH", "UTF-8"};
  for (const char *name : notCharsets) {
    EXPECT_FALSE(IsCharsetName(name)) << name;
    EXPECT_EQ(CharsetFromName(name), kCharsetDefault) << name;
  }
  EXPECT_EQ(CharsetFromName("DEFAULT"), 1);
  // Zero is a real charset here and not a sign of failure, unlike the fallback for styles.
  EXPECT_EQ(CharsetFromName("ANSI"), 0);
  EXPECT_EQ(CodePageOfCharset(99), kCodePageSystemDefault); // a number outside the table
}

TEST(NameTables, ListsAndDefaults) {
  const std::vector<int> sizes(FontSizes().begin(), FontSizes().end());
  EXPECT_EQ(sizes,
            (std::vector<int>{10, 12, 14, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 32, 36, 38, 40, 42, 44, 48}));
  // Position 8 counts from zero: 10, 12, 14, 16, 18, 19, 20, 21, then 22. Adding a smaller size to
  // the list shifts this index, as a new entry does for the charset and frame rate positions
  // below.
  EXPECT_EQ(sizes[8], kDefaultFontSize);
  EXPECT_EQ(std::vector<int>(OutlineWidths().begin(), OutlineWidths().end()), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(std::string(CharsetNames()[4].name), kDefaultCharsetName);
  EXPECT_EQ(std::string(StyleNames()[0].name), kDefaultStyleName);
  EXPECT_EQ(FrameRates()[2], kDefaultFrameRate);
  const struct {
    // Frames per second times 1000, so 23976 is 23.976. The PAL answer is not limited to 25: 24
    // counts as PAL too, while 23.976, 29.97 and 30 do not.
    int rate;
    bool isPal;
  } rates[] = {{23976, false}, {24000, true}, {25000, true}, {29970, false}, {30000, false}};
  for (const auto &r : rates) {
    EXPECT_EQ(IsPalFrameRate(r.rate), r.isPal) << r.rate;
  }
  EXPECT_EQ(kLineGapMax, 10);
  // A negative gap lets the second line's box start inside the first one's: with -4 and a height
  // of 33 it starts at row 29.
  EXPECT_LT(kDefaultLineGap, 0);

  const TRenderSettings defaults;
  // Spelling out the default names must lead to the same font, charset and style as a
  // default-constructed object, so the two sets of defaults cannot drift apart.
  const TRenderSettings fromNames = TRenderSettings::FromNames("Arial", 22, "DEFAULT", "Normal", 2, 30, -4, true);
  EXPECT_EQ(fromNames.fontName, defaults.fontName);
  EXPECT_EQ(fromNames.charset, defaults.charset);
  EXPECT_EQ(fromNames.style, defaults.style);
  const TRenderSettings named = TRenderSettings::FromNames("X", 10, "GREEK", "Bold+Under", 3, 0, 10, false);
  EXPECT_EQ(named.charset, 161);
  EXPECT_EQ(named.style, kStyleBold | kStyleUnderline);
  EXPECT_FALSE(named.isPal);
}

} // namespace
