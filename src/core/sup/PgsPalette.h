// The subtitle colours as studio-range YCbCr palette entries, BT.709 for high-definition frames
// and BT.601 for standard-definition ones.
#pragma once

#include <vector>

#include "core/colour/PictureQuantiser.h"

#include "core/colour/ColourConversions.h"
#include "core/render/SubtitleLayout.h"
#include "core/sup/PgsSegments.h"

// The reference white of HDR graphics (BT.2408): the level standard-range white is shown at.
inline constexpr double kReferenceWhiteNits = 203;

// How a stream's colours are coded: the YCbCr matrix of BT.601 or BT.709 for standard range, or
// BT.2020 primaries with the PQ (SMPTE ST 2084) or HLG (ARIB STD-B67) transfer for high dynamic
// range, the brightest colour (white) at whiteNits.
struct TColourStandard {
  enum class TKind { Bt601, Bt709, Bt2020Pq, Bt2020Hlg };
  TKind kind = TKind::Bt709;
  double whiteNits = kReferenceWhiteNits;
  bool operator==(const TColourStandard &) const = default;
  bool IsHdr() const { return kind == TKind::Bt2020Pq || kind == TKind::Bt2020Hlg; }
  static const TColourStandard Bt601;
  static const TColourStandard Bt709;
};
inline constexpr TColourStandard TColourStandard::Bt601{TColourStandard::TKind::Bt601, kReferenceWhiteNits};
inline constexpr TColourStandard TColourStandard::Bt709{TColourStandard::TKind::Bt709, kReferenceWhiteNits};

// The range a stream is made for.
enum class TDynamicRange { Sdr, Pq, Hlg };

// BT.709 for frames above 576 lines, BT.601 for 576 lines and fewer (what decoders assume).
TColourStandard ColourStandardForHeight(int frameHeight);
// The standard of a stream of frameHeight lines made for the range: ColourStandardForHeight for
// standard range, BT.2020 PQ or HLG with white at whiteNits otherwise.
TColourStandard StreamColourStandard(int frameHeight, TDynamicRange range, double whiteNits);

// An sRGB/BT.709 colour as the non-linear BT.2020 R'G'B' (each 0..1) of an HDR standard: made
// linear (gamma 2.4), converted to BT.2020 primaries (BT.2087), white set at whiteNits, and
// coded by PQ (absolute, 10000 nits full scale) or HLG (reference white at 75 % of the signal at
// 203 nits, scaled in linear light for another level).
struct TNonLinearRgb {
  double r = 0;
  double g = 0;
  double b = 0;
};
TNonLinearRgb HdrSignal(TColor colour, const TColourStandard &standard);
// The same as 8-bit RGB, for pictures (BDN PNGs) of an HDR stream; the colour as it is for
// standard range.
TColor ColourInStandard(TColor colour, const TColourStandard &standard);

// Y in 16..235, Cb and Cr in 16..240, each rounded to the nearest integer (for HDR, of the
// HdrSignal with BT.2020's Kr 0.2627 and Kb 0.0593):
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
