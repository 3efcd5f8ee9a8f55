// The render settings: their value lists, defaults, the style and charset name tables and the
// code page each charset reads 8-bit text in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A font style set held as a byte: bold = 1, italic = 2, underline = 4, strike-out = 8.
using TStyleSet = std::uint8_t;
constexpr TStyleSet kStyleBold = 1;
constexpr TStyleSet kStyleItalic = 2;
constexpr TStyleSet kStyleUnderline = 4;
constexpr TStyleSet kStyleStrikeOut = 8;

// Windows font character set numbers of the charset list.
constexpr std::uint8_t kCharsetAnsi = 0;
constexpr std::uint8_t kCharsetDefault = 1;
constexpr std::uint8_t kCharsetSymbol = 2;
constexpr std::uint8_t kCharsetMac = 77;
constexpr std::uint8_t kCharsetOem = 255;

// Code pages that are not a plain iconv table: the system code page (UTF-8 here, with
// Windows-1252 for text that is not valid UTF-8) and the symbol mapping (byte -> glyph).
constexpr int kCodePageSystemDefault = 65001;
constexpr int kCodePageSymbol = 42;

struct TStyleName {
  const char *name;
  TStyleSet style;
};

struct TCharsetName {
  const char *name;
  std::uint8_t number; // Windows charset number
  int codePage;        // code page the 8-bit text is read in
};

// The nine style names in list order ("Normal" first).
std::span<const TStyleName> StyleNames();
// The eighteen charset names in list order ("ANSI" first, "DEFAULT" at index 4).
std::span<const TCharsetName> CharsetNames();
// The font sizes in points, in list order (10 ... 48; 22 at index 8).
std::span<const int> FontSizes();
// The outline widths in pixels, in list order (2, 3, 4).
std::span<const int> OutlineWidths();
// The frame rates in thousandths of a frame per second, in list order (25000 at index 2).
std::span<const int> FrameRates();
// True for the rates shown on the 720 x 576 frame (24000, 25000); the others are NTSC.
bool IsPalFrameRate(int fpsThousandths);

// A frame rate as people write it, in thousandths of a frame per second: frames per second
// ("23.976", "25", "29.97", "59.94"), a ratio ("24000/1001", "30000/1001") or thousandths as the
// frame-rate list writes them ("23976", "25000"). The NTSC rates come out as the list has them
// (23976, 29970, 59940) whichever form names them. Nothing for any other text.
std::optional<int> FrameRateFromText(std::string_view text);
// A rate in thousandths as frames per second are usually written: "23.976", "25", "29.97".
std::string FrameRateText(int fpsThousandths);

constexpr const char *kDefaultFontName = "Arial";
constexpr int kDefaultFontSize = 22;
constexpr const char *kDefaultCharsetName = "DEFAULT";
constexpr const char *kDefaultStyleName = "Normal";
constexpr int kDefaultOutlineWidth = 2;
constexpr int kDefaultBottomOffset = 30;
constexpr int kBottomOffsetMin = 0;
constexpr int kBottomOffsetMax = 500;
constexpr int kDefaultLineGap = -4;
constexpr int kLineGapMin = -14;
constexpr int kLineGapMax = 10;
constexpr int kDefaultFrameRate = 25000;
constexpr int kShadowOffsetMax = 20;
constexpr int kDefaultBoxPadding = 4;
constexpr int kBoxPaddingMax = 50;

// The sample lines of the style preview.
constexpr const char *kSampleLine1 = "Rethymno Crete";
constexpr const char *kSampleLine2 = "Hellas";

// The style set of a style name. The whole name is compared exactly and case-sensitively.
// A name in no table row (the empty text of a list without selection) gives "Normal" (0):
// drawing in the plain style is the least surprising outcome.
TStyleSet StyleFromName(const std::string &name);
// The charset number of a charset name, compared like StyleFromName. A name in no table row
// gives "DEFAULT" (1), the charset whose text the system reads by its own code page.
std::uint8_t CharsetFromName(const std::string &name);
// True when the name is one of the table's names (the command line refuses other names).
bool IsStyleName(const std::string &name);
bool IsCharsetName(const std::string &name);

// The code page of a charset number: 1252 for ANSI, ..., 437 for OEM, 10000 for MAC,
// kCodePageSystemDefault for DEFAULT, kCodePageSymbol for SYMBOL. A number outside the table
// reads like DEFAULT.
int CodePageOfCharset(std::uint8_t charset);
// The iconv name of a code page ("CP1252", "MACINTOSH", "JOHAB"); empty for the two special
// code pages above and for unknown ones.
std::string IconvNameOfCodePage(int codePage);
