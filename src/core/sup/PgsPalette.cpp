// Studio-range YCbCr palette entries of the subtitle colours.
#include "core/sup/PgsPalette.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t RoundedChannel(double value, double low, double high) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, low, high)));
}

} // namespace

TColourStandard ColourStandardForHeight(int frameHeight) {
  return frameHeight > 576 ? TColourStandard::Bt709 : TColourStandard::Bt601;
}

TColourStandard StreamColourStandard(int frameHeight, TDynamicRange range, double whiteNits) {
  switch (range) {
  case TDynamicRange::Pq:
    return {TColourStandard::TKind::Bt2020Pq, whiteNits};
  case TDynamicRange::Hlg:
    return {TColourStandard::TKind::Bt2020Hlg, whiteNits};
  case TDynamicRange::Sdr:
    break;
  }
  return ColourStandardForHeight(frameHeight);
}

namespace {

// SMPTE ST 2084: the signal of a luminance of `nits`.
double PqSignal(double nits) {
  constexpr double m1 = 2610.0 / 16384;
  constexpr double m2 = 2523.0 / 4096 * 128;
  constexpr double c1 = 3424.0 / 4096;
  constexpr double c2 = 2413.0 / 4096 * 32;
  constexpr double c3 = 2392.0 / 4096 * 32;
  const double y = std::pow(std::clamp(nits / 10000.0, 0.0, 1.0), m1);
  return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

// ARIB STD-B67: the signal of a scene light of e (0..1).
double HlgSignal(double e) {
  constexpr double a = 0.17883277;
  constexpr double b = 1 - 4 * a;
  const double c = 0.5 - a * std::log(4 * a);
  e = std::clamp(e, 0.0, 1.0);
  return e <= 1.0 / 12 ? std::sqrt(3 * e) : a * std::log(12 * e - b) + c;
}

} // namespace

TNonLinearRgb HdrSignal(TColor colour, const TColourStandard &standard) {
  const RGBBytes rgb = ColorToRGBBytes(colour);
  const auto linear = [](int value) { return std::pow(value / 255.0, 2.4); };
  const double r709 = linear(rgb.R);
  const double g709 = linear(rgb.G);
  const double b709 = linear(rgb.B);
  // BT.709 to BT.2020 primaries in linear light (BT.2087).
  const double r = 0.6274 * r709 + 0.3293 * g709 + 0.0433 * b709;
  const double g = 0.0691 * r709 + 0.9195 * g709 + 0.0114 * b709;
  const double b = 0.0164 * r709 + 0.0880 * g709 + 0.8956 * b709;
  TNonLinearRgb signal;
  if (standard.kind == TColourStandard::TKind::Bt2020Pq) {
    signal = {PqSignal(r * standard.whiteNits), PqSignal(g * standard.whiteNits), PqSignal(b * standard.whiteNits)};
  } else {
    // The scene light that HLG codes at 75 %, the reference white of 203 nits.
    const double white = (std::exp((0.75 - (0.5 - 0.17883277 * std::log(4 * 0.17883277))) / 0.17883277) +
                          (1 - 4 * 0.17883277)) /
                         12;
    const double scale = white * standard.whiteNits / kReferenceWhiteNits;
    signal = {HlgSignal(r * scale), HlgSignal(g * scale), HlgSignal(b * scale)};
  }
  return signal;
}

TColor ColourInStandard(TColor colour, const TColourStandard &standard) {
  if (!standard.IsHdr()) {
    return colour;
  }
  const TNonLinearRgb signal = HdrSignal(colour, standard);
  const auto byte = [](double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
  return ColorFromRGB(byte(signal.r), byte(signal.g), byte(signal.b));
}

TPgsPaletteEntry PgsPaletteEntry(std::uint8_t id, TColor colour, std::uint8_t alpha, TColourStandard standard) {
  const RGBBytes rgb = ColorToRGBBytes(colour);
  using TKind = TColourStandard::TKind;
  const double kr = standard.kind == TKind::Bt601 ? 0.299 : standard.kind == TKind::Bt709 ? 0.2126 : 0.2627;
  const double kb = standard.kind == TKind::Bt601 ? 0.114 : standard.kind == TKind::Bt709 ? 0.0722 : 0.0593;
  const double kg = 1.0 - kr - kb;
  double r = rgb.R / 255.0;
  double g = rgb.G / 255.0;
  double b = rgb.B / 255.0;
  if (standard.IsHdr()) {
    const TNonLinearRgb signal = HdrSignal(colour, standard);
    r = signal.r;
    g = signal.g;
    b = signal.b;
  }
  const double luma = kr * r + kg * g + kb * b;
  TPgsPaletteEntry entry;
  entry.id = id;
  entry.y = RoundedChannel(16.0 + 219.0 * luma, 16.0, 235.0);
  entry.cb = RoundedChannel(128.0 + 224.0 * (b - luma) / (2.0 * (1.0 - kb)), 16.0, 240.0);
  entry.cr = RoundedChannel(128.0 + 224.0 * (r - luma) / (2.0 * (1.0 - kr)), 16.0, 240.0);
  entry.alpha = alpha;
  return entry;
}

std::vector<TPgsPaletteEntry> SubtitlePgsPalette(TColor text, TColor antialias, TColor outline,
                                                 TColourStandard standard) {
  return {PgsPaletteEntry(kPgsIdBackground, ColorFromRGB(0, 0, 0), 0, standard),
          PgsPaletteEntry(kPgsIdText, text, 255, standard), PgsPaletteEntry(kPgsIdAntialias, antialias, 255, standard),
          PgsPaletteEntry(kPgsIdOutline, outline, 255, standard)};
}

std::vector<TPgsPaletteEntry> SubtitlePgsPalette(TColor text, TColor antialias, TColor outline,
                                                 TColourStandard standard, TBoxMode box, TColor boxColour,
                                                 std::uint8_t boxAlpha) {
  std::vector<TPgsPaletteEntry> palette = SubtitlePgsPalette(text, antialias, outline, standard);
  if (box != TBoxMode::None) {
    palette[kPgsIdBackground] = PgsPaletteEntry(kPgsIdBackground, boxColour, boxAlpha, standard);
  }
  if (box == TBoxMode::Line) {
    palette[kPgsIdAntialias] = PgsPaletteEntry(kPgsIdAntialias, ColorFromRGB(0, 0, 0), 0, standard);
  }
  return palette;
}

std::vector<TPgsPaletteEntry> PgsPaletteOfColours(const std::vector<TQuantisedColour> &colours,
                                                  TColourStandard standard) {
  std::vector<TPgsPaletteEntry> palette;
  palette.reserve(colours.size());
  for (std::size_t id = 0; id < colours.size(); ++id) {
    const TQuantisedColour &colour = colours[id];
    palette.push_back(PgsPaletteEntry(static_cast<std::uint8_t>(id), ColorFromRGB(colour.red, colour.green, colour.blue),
                                      colour.alpha, standard));
  }
  return palette;
}
