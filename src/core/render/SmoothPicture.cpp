// Anti-aliased pictures: coverage, grown layers and the grid of shades.
#include "core/render/SmoothPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Shade ids by outline, ring and text share: kShadeIds[o][r][t], valid where o >= r >= t.
struct TShadeTables {
  std::array<TSmoothShade, kSmoothShadeCount> shades{};
  std::uint8_t ids[kSmoothSteps + 1][kSmoothSteps + 1][kSmoothSteps + 1]{};
};

TShadeTables MakeShadeTables() {
  TShadeTables tables;
  int id = 0;
  for (int o = 0; o <= kSmoothSteps; ++o) {
    for (int r = 0; r <= o; ++r) {
      for (int t = 0; t <= r; ++t) {
        tables.shades[static_cast<std::size_t>(id)] = {static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(r),
                                                       static_cast<std::uint8_t>(t)};
        tables.ids[o][r][t] = static_cast<std::uint8_t>(id);
        ++id;
      }
    }
  }
  return tables;
}

const TShadeTables &ShadeTables() {
  static const TShadeTables tables = MakeShadeTables();
  return tables;
}

// A coverage 0..255 as a share in kSmoothSteps-ths, rounded to the nearest; monotonic, so nested
// coverages stay nested.
struct TStepTable {
  std::uint8_t of[256];
};
constexpr TStepTable MakeStepTable() {
  TStepTable table{};
  for (int v = 0; v < 256; ++v) {
    table.of[v] = static_cast<std::uint8_t>((v * kSmoothSteps + 127) / 255);
  }
  return table;
}
constexpr TStepTable kSteps = MakeStepTable();

int Channel(const RGBBytes &rgb, int channel) {
  return channel == 0 ? rgb.R : channel == 1 ? rgb.G : rgb.B;
}

} // namespace

const std::array<TSmoothShade, kSmoothShadeCount> &SmoothShades() {
  return ShadeTables().shades;
}

TSmoothColour SmoothShadeColour(const TSmoothShade &shade, TColor text, TColor antialias, TColor outline) {
  TSmoothColour result;
  if (shade.outline == 0) {
    return result;
  }
  const RGBBytes t = ColorToRGBBytes(text);
  const RGBBytes r = ColorToRGBBytes(antialias);
  const RGBBytes o = ColorToRGBBytes(outline);
  const int textShare = shade.text;
  const int ringShare = shade.ring - shade.text;
  const int outlineShare = shade.outline - shade.ring;
  int rgb[3];
  for (int channel = 0; channel < 3; ++channel) {
    // The covered part's mean colour: the alpha stands for how much of the pixel is covered.
    const int sum =
        textShare * Channel(t, channel) + ringShare * Channel(r, channel) + outlineShare * Channel(o, channel);
    rgb[channel] = (2 * sum + shade.outline) / (2 * shade.outline);
  }
  result.colour = ColorFromRGB(rgb[0], rgb[1], rgb[2]);
  result.alpha = static_cast<std::uint8_t>((shade.outline * 255 * 2 + kSmoothSteps) / (2 * kSmoothSteps));
  return result;
}

std::vector<std::uint8_t> GrowCoverage(const std::vector<std::uint8_t> &plane, int width, int height, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) {
    return plane;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t size = w * static_cast<std::size_t>(height);
  // grown[k]: the largest value within k pixels to either side on the row.
  std::vector<std::vector<std::uint8_t>> grown(static_cast<std::size_t>(radius) + 1);
  grown[0] = plane;
  for (int k = 1; k <= radius; ++k) {
    const std::vector<std::uint8_t> &narrower = grown[static_cast<std::size_t>(k - 1)];
    std::vector<std::uint8_t> &wider = grown[static_cast<std::size_t>(k)];
    wider = narrower;
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
      const std::uint8_t *in = narrower.data() + y * w;
      std::uint8_t *out = wider.data() + y * w;
      for (std::size_t x = 1; x < w; ++x) {
        out[x] = std::max(out[x], in[x - 1]);
      }
      for (std::size_t x = 0; x + 1 < w; ++x) {
        out[x] = std::max(out[x], in[x + 1]);
      }
    }
  }
  // Each row of the disc: dy rows away, the half-width that stays within radius + 0.5.
  const double reach = (radius + 0.5) * (radius + 0.5);
  std::vector<std::uint8_t> result(size, 0);
  for (int dy = -radius; dy <= radius; ++dy) {
    const int halfWidth = static_cast<int>(std::floor(std::sqrt(reach - dy * dy)));
    const std::vector<std::uint8_t> &rows = grown[static_cast<std::size_t>(std::min(halfWidth, radius))];
    for (int y = std::max(0, -dy); y < height && y + dy < height; ++y) {
      const std::uint8_t *in = rows.data() + static_cast<std::size_t>(y + dy) * w;
      std::uint8_t *out = result.data() + static_cast<std::size_t>(y) * w;
      for (std::size_t x = 0; x < w; ++x) {
        out[x] = std::max(out[x], in[x]);
      }
    }
  }
  return result;
}

QImage DrawSmoothPreparedSubtitle(const TPreparedSubtitle &prepared) {
  const QImage coverage = DrawTextCoverage(prepared);
  const int width = coverage.width();
  const int height = coverage.height();
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> text(w * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(text.data() + static_cast<std::size_t>(y) * w, coverage.constScanLine(y), w);
  }
  const std::vector<std::uint8_t> ring = GrowCoverage(text, width, height, 1);
  const int outlineWidth = std::max(prepared.settings.outlineWidth, 1);
  const std::vector<std::uint8_t> outline = GrowCoverage(text, width, height, outlineWidth);
  QImage picture(width, height, QImage::Format_Indexed8);
  QList<QRgb> grey(kSmoothShadeCount);
  for (int id = 0; id < kSmoothShadeCount; ++id) {
    grey[id] = qRgb(id, id, id);
  }
  picture.setColorTable(grey);
  const TShadeTables &tables = ShadeTables();
  for (int y = 0; y < height; ++y) {
    uchar *out = picture.scanLine(y);
    const std::size_t row = static_cast<std::size_t>(y) * w;
    for (std::size_t x = 0; x < w; ++x) {
      const int o = kSteps.of[outline[row + x]];
      const int r = kSteps.of[ring[row + x]];
      const int t = kSteps.of[text[row + x]];
      out[x] = tables.ids[o][r][t];
    }
  }
  return picture;
}
