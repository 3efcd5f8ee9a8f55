// The style and charset name tables, the setting lists and the charset code pages.
#include "core/render/NameTables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/render/RenderSettings.h"

namespace {

constexpr std::array<TStyleName, 9> kStyles{{
    {"Normal", 0},
    {"Bold", kStyleBold},
    {"Italic", kStyleItalic},
    {"Underline", kStyleUnderline},
    {"Bold+Italic", kStyleBold | kStyleItalic},
    {"Bold+Under", kStyleBold | kStyleUnderline},
    {"Bold+It+Und", kStyleBold | kStyleItalic | kStyleUnderline},
    {"Italic+Under", kStyleItalic | kStyleUnderline},
    {"StrikeOut", kStyleStrikeOut},
}};

constexpr std::array<TCharsetName, 18> kCharsets{{
    {"ANSI", kCharsetAnsi, 1252},
    {"ARABIC", 178, 1256},
    {"BALTIC", 186, 1257},
    {"CHINESEBIG5", 136, 950},
    {"DEFAULT", kCharsetDefault, kCodePageSystemDefault},
    {"EASTEUROPE", 238, 1250},
    {"GB2312", 134, 936},
    {"GREEK", 161, 1253},
    {"HANGEUL", 129, 949},
    {"HEBREW", 177, 1255},
    {"JOHAB", 130, 1361},
    {"MAC", kCharsetMac, 10000},
    {"OEM", kCharsetOem, 437},
    {"RUSSIAN", 204, 1251},
    {"SHIFTJIS", 128, 932},
    {"SYMBOL", kCharsetSymbol, kCodePageSymbol},
    {"THAI", 222, 874},
    {"TURKISH", 162, 1254},
}};

constexpr std::array<int, 21> kFontSizes{10, 12, 14, 16, 18, 19, 20, 21, 22, 23, 24,
                                         25, 26, 28, 32, 36, 38, 40, 42, 44, 48};
constexpr std::array<int, 3> kOutlineWidths{2, 3, 4};
constexpr std::array<int, 5> kFrameRates{23976, 24000, 25000, 29970, 30000};

const TStyleName *FindStyle(const std::string &name) {
  auto it = std::find_if(kStyles.begin(), kStyles.end(), [&](const TStyleName &row) { return name == row.name; });
  return it == kStyles.end() ? nullptr : &*it;
}

const TCharsetName *FindCharset(const std::string &name) {
  auto it = std::find_if(kCharsets.begin(), kCharsets.end(), [&](const TCharsetName &row) { return name == row.name; });
  return it == kCharsets.end() ? nullptr : &*it;
}

} // namespace

std::span<const TStyleName> StyleNames() {
  return kStyles;
}
std::span<const TCharsetName> CharsetNames() {
  return kCharsets;
}
std::span<const int> FontSizes() {
  return kFontSizes;
}
std::span<const int> OutlineWidths() {
  return kOutlineWidths;
}
std::span<const int> FrameRates() {
  return kFrameRates;
}

bool IsPalFrameRate(int fpsThousandths) {
  return fpsThousandths == 24000 || fpsThousandths == 25000;
}

namespace {

// A whole number of up to nine digits, nothing else.
std::optional<long long> Digits(std::string_view text) {
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || text.size() > 9 || error != std::errc() || end != text.data() + text.size() || text[0] == '-' ||
      text[0] == '+') {
    return std::nullopt;
  }
  return number;
}

// The rate in thousandths of frames per second given as a decimal ("23.976", "25", "59.94").
std::optional<double> DecimalRate(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::optional<long long> whole = Digits(text.substr(0, point));
  if (!whole) {
    return std::nullopt;
  }
  if (point == std::string_view::npos) {
    return static_cast<double>(*whole);
  }
  const std::string_view fraction = text.substr(point + 1);
  const std::optional<long long> digits = Digits(fraction);
  if (!digits) {
    return std::nullopt;
  }
  return static_cast<double>(*whole) +
         static_cast<double>(*digits) / std::pow(10.0, static_cast<double>(fraction.size()));
}

} // namespace

std::optional<int> FrameRateFromText(std::string_view text) {
  double fps = 0;
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    const std::optional<long long> numerator = Digits(text.substr(0, slash));
    const std::optional<long long> denominator = Digits(text.substr(slash + 1));
    if (!numerator || !denominator || *denominator == 0) {
      return std::nullopt;
    }
    fps = static_cast<double>(*numerator) / static_cast<double>(*denominator);
  } else if (const std::optional<double> decimal = DecimalRate(text)) {
    // Thousandths are whole numbers of four or more digits: no film runs at 1000 frames a second.
    fps = *decimal >= 1000 && text.find('.') == std::string_view::npos ? *decimal / 1000 : *decimal;
  } else {
    return std::nullopt;
  }
  if (!(fps > 0) || fps > 1000) {
    return std::nullopt;
  }
  // The NTSC rates, however written (23.976, 23.98, 24000/1001), are the list's 23976, 29970, 59940.
  for (const int ntsc : {24000, 30000, 60000}) {
    const double exact = ntsc / 1001.0;
    if (std::fabs(fps - exact) < 0.006) {
      return ntsc - ntsc / 1000;
    }
  }
  const double thousandths = fps * 1000;
  if (std::fabs(thousandths - std::round(thousandths)) > 1e-6) {
    return std::nullopt;
  }
  return static_cast<int>(std::lround(thousandths));
}

std::string FrameRateText(int fpsThousandths) {
  std::string text = std::to_string(fpsThousandths / 1000);
  int fraction = fpsThousandths % 1000;
  if (fraction != 0) {
    std::string digits = std::to_string(1000 + fraction).substr(1);
    while (digits.back() == '0') {
      digits.pop_back();
    }
    text += "." + digits;
  }
  return text;
}

TStyleSet StyleFromName(const std::string &name) {
  const TStyleName *row = FindStyle(name);
  return row ? row->style : TStyleSet{0};
}

std::uint8_t CharsetFromName(const std::string &name) {
  const TCharsetName *row = FindCharset(name);
  return row ? row->number : kCharsetDefault;
}

bool IsStyleName(const std::string &name) {
  return FindStyle(name) != nullptr;
}
bool IsCharsetName(const std::string &name) {
  return FindCharset(name) != nullptr;
}

int CodePageOfCharset(std::uint8_t charset) {
  for (const TCharsetName &row : kCharsets) {
    if (row.number == charset) {
      return row.codePage;
    }
  }
  return kCodePageSystemDefault;
}

std::string IconvNameOfCodePage(int codePage) {
  switch (codePage) {
  case kCodePageSystemDefault:
  case kCodePageSymbol:
    return {};
  case 10000:
    return "MACINTOSH";
  case 1361:
    return "JOHAB";
  case 437:
  case 874:
  case 932:
  case 936:
  case 949:
  case 950:
  case 1250:
  case 1251:
  case 1252:
  case 1253:
  case 1254:
  case 1255:
  case 1256:
  case 1257:
    return "CP" + std::to_string(codePage);
  default:
    return {};
  }
}

TRenderSettings TRenderSettings::FromNames(const std::string &fontName, int fontSize, const std::string &charsetName,
                                           const std::string &styleName, int outlineWidth, int bottomOffset,
                                           int lineGap, bool isPal) {
  TRenderSettings settings;
  settings.fontName = fontName;
  settings.fontSize = fontSize;
  settings.charset = CharsetFromName(charsetName);
  settings.style = StyleFromName(styleName);
  settings.outlineWidth = outlineWidth;
  settings.bottomOffset = bottomOffset;
  settings.lineGap = lineGap;
  settings.isPal = isPal;
  return settings;
}
