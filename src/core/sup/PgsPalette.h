// The subtitle colours as studio-range YCbCr palette entries, BT.709 for high-definition frames
// and BT.601 for standard-definition ones.
#pragma once

#include <vector>

#include "core/colour/PictureQuantiser.h"

#include "core/colour/ColourConversions.h"
#include "core/render/SubtitleLayout.h"
#include "core/sup/PgsSegments.h"

enum class TColourStandard { Bt601, Bt709 };

// BT.709 for frames above 576 lines, BT.601 for 576 lines and fewer (what decoders assume).
TColourStandard ColourStandardForHeight(int frameHeight);

// Y in 16..235, Cb and Cr in 16..240, each rounded to the nearest integer:
// Y = 16 + 219 (Kr R + Kg G + Kb B) / 255, Cb = 128 + 224 (B - Y') / (2 (1 - Kb)) / 255,
// Cr = 128 + 224 (R - Y') / (2 (1 - Kr)) / 255, with Kr, Kb = 0.299, 0.114 (BT.601) or
// 0.2126, 0.0722 (BT.709). alpha is carried as given.
TPgsPaletteEntry PgsPaletteEntry(std::uint8_t id, TColor colour, std::uint8_t alpha, TColourStandard standard);

// The four entries of a subtitle: background (id 0) transparent, text, antialias and outline
// (ids 1, 2, 3) opaque.
std::vector<TPgsPaletteEntry> SubtitlePgsPalette(TColor text, TColor antialias, TColor outline,
                                                 TColourStandard standard);
// The same for pictures with a box: the background's entry shows the box's colour at boxAlpha,
// and with line boxes the antialias entry, which then holds the clear pixels, is transparent.
std::vector<TPgsPaletteEntry> SubtitlePgsPalette(TColor text, TColor antialias, TColor outline,
                                                 TColourStandard standard, TBoxMode box, TColor boxColour,
                                                 std::uint8_t boxAlpha);

// Palette ids 0..254 for pictures of many colours: id 255 is left free as some decoders reserve it.
inline constexpr int kPgsPaletteColours = 255;
// A palette of quantised colours as stream entries, id i for colour i.
std::vector<TPgsPaletteEntry> PgsPaletteOfColours(const std::vector<TQuantisedColour> &colours,
                                                  TColourStandard standard);
