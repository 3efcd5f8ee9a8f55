// Palette quantisation of full-colour pictures with libimagequant.
#include "core/ass/PictureQuantiser.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libimagequant.h>
}

#include "core/common/Errors.h"

namespace {

struct TLiqFree {
  void operator()(liq_attr *attr) const { liq_attr_destroy(attr); }
  void operator()(liq_image *image) const { liq_image_destroy(image); }
  void operator()(liq_result *result) const { liq_result_destroy(result); }
};

} // namespace

TQuantisedPicture QuantisePicture(const QImage &picture, int maxColours) {
  TQuantisedPicture quantised;
  quantised.width = picture.width();
  quantised.height = picture.height();
  if (picture.isNull()) {
    return quantised;
  }
  const QImage rgba =
      picture.format() == QImage::Format_RGBA8888 ? picture : picture.convertToFormat(QImage::Format_RGBA8888);
  std::vector<const unsigned char *> rows(static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y) {
    rows[static_cast<std::size_t>(y)] = rgba.constScanLine(y);
  }
  const std::unique_ptr<liq_attr, TLiqFree> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), std::clamp(maxColours, 2, 256));
  // Speed 4 of 1 (slowest) to 10: libimagequant's own default trade.
  liq_set_speed(attr.get(), 4);
  const std::unique_ptr<liq_image, TLiqFree> image(
      liq_image_create_rgba_rows(attr.get(), const_cast<void **>(reinterpret_cast<const void *const *>(rows.data())),
                                 rgba.width(), rgba.height(), 0));
  // A clear entry is always in the palette, so that the background stays clear.
  if (image) {
    liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 0});
  }
  liq_result *rawResult = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK) {
    throw TQuillcraftError("libimagequant could not reduce a picture to a palette");
  }
  const std::unique_ptr<liq_result, TLiqFree> result(rawResult);
  liq_set_dithering_level(result.get(), 1.0f);
  quantised.indices.resize(static_cast<std::size_t>(rgba.width()) * rgba.height());
  liq_write_remapped_image(result.get(), image.get(), quantised.indices.data(), quantised.indices.size());
  const liq_palette *palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count; ++i) {
    quantised.palette.push_back(
        {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, palette->entries[i].a});
  }
  // The most transparent colour to index 0.
  const auto clearest = std::min_element(quantised.palette.begin(), quantised.palette.end(),
                                         [](const auto &a, const auto &b) { return a.alpha < b.alpha; });
  const auto swapWith = static_cast<std::uint8_t>(clearest - quantised.palette.begin());
  if (swapWith != 0) {
    std::swap(quantised.palette[0], quantised.palette[swapWith]);
    for (std::uint8_t &index : quantised.indices) {
      index = index == 0 ? swapWith : index == swapWith ? 0 : index;
    }
  }
  // Dithering may scatter the clear entry's neighbours into the background: a clear pixel stays
  // clear, whatever dithering made of it.
  quantised.palette[0].alpha = 0;
  for (int y = 0; y < rgba.height(); ++y) {
    const unsigned char *row = rgba.constScanLine(y);
    std::uint8_t *indices = quantised.indices.data() + static_cast<std::size_t>(y) * rgba.width();
    for (int x = 0; x < rgba.width(); ++x) {
      if (row[4 * x + 3] == 0) {
        indices[x] = 0;
      }
    }
  }
  return quantised;
}
