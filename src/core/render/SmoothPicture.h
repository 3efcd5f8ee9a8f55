// Anti-aliased subtitle pictures for full-colour targets: the text's coverage grown into the ring
// and the outline, each pixel described by the nested shares of the three layers, on a fixed grid
// of shades that a palette of 220 colours holds.
#pragma once

#include <array>
#include <cstdint>

#include <QImage>

#include "core/colour/ColourConversions.h"
#include "core/render/SubtitleRenderer.h"

// A pixel's shares in kSmoothSteps-ths: outline >= ring >= text, each the part of the pixel covered
// by that layer or one inside it (text inside the ring inside the outline). The pixel shows
// text over text, ring over ring - text, outline over outline - ring; the rest is see-through.
struct TSmoothShade {
  std::uint8_t outline = 0;
  std::uint8_t ring = 0;
  std::uint8_t text = 0;
};
inline constexpr int kSmoothSteps = 9;
// Every shade with outline >= ring >= text in 0..kSmoothSteps: (kSmoothSteps + 3 choose 3).
inline constexpr int kSmoothShadeCount = 220;
// The shades by id; id 0 is the empty pixel (all shares 0).
const std::array<TSmoothShade, kSmoothShadeCount> &SmoothShades();

// A shade's colour in the three colours, and its opacity 0 (see-through) ..255.
struct TSmoothColour {
  TColor colour = 0;
  std::uint8_t alpha = 0;
};
TSmoothColour SmoothShadeColour(const TSmoothShade &shade, TColor text, TColor antialias, TColor outline);

// The entry drawn anti-aliased: a QImage::Format_Indexed8 picture of the layout's size holding
// shade ids. The text is the glyphs' coverage, the ring that coverage grown by one pixel, the
// outline it grown by the settings' outline width (a round pen: every pixel within W + 0.5).
QImage DrawSmoothPreparedSubtitle(const TPreparedSubtitle &prepared);

// The largest value within a disc of radius + 0.5 pixels around each pixel of a width x height
// plane (row by row); used to grow the text's coverage into ring and outline.
std::vector<std::uint8_t> GrowCoverage(const std::vector<std::uint8_t> &plane, int width, int height, int radius);
