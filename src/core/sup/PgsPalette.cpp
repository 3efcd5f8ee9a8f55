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

TPgsPaletteEntry PgsPaletteEntry(std::uint8_t id, TColor colour, std::uint8_t alpha, TColourStandard standard) {
  const RGBBytes rgb = ColorToRGBBytes(colour);
  const double kr = standard == TColourStandard::Bt709 ? 0.2126 : 0.299;
  const double kb = standard == TColourStandard::Bt709 ? 0.0722 : 0.114;
  const double kg = 1.0 - kr - kb;
  const double r = rgb.R / 255.0;
  const double g = rgb.G / 255.0;
  const double b = rgb.B / 255.0;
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
