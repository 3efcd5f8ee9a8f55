// Palette quantisation of full-colour pictures with libimagequant.
#include "core/colour/PictureQuantiser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <unordered_map>

extern "C" {
#include <libimagequant.h>
}

#include "core/common/Errors.h"
#include "core/common/Simd.h"

namespace {

// Speed 8 of 1 (slowest) to 10: subtitle pictures are few colours over a clear background,
// which the fast searches find as well as the slow ones.
constexpr int kLiqSpeed = 8;

struct TLiqFree {
  void operator()(liq_attr *attr) const { liq_attr_destroy(attr); }
  void operator()(liq_histogram *histogram) const { liq_histogram_destroy(histogram); }
  void operator()(liq_image *image) const { liq_image_destroy(image); }
  void operator()(liq_result *result) const { liq_result_destroy(result); }
};

// Beyond this many distinct colours (a gradient, a blur over a large area) the picture goes to
// libimagequant whole; below it, only its distinct colours do.
constexpr std::size_t kMostDistinctColours = std::size_t{1} << 16;

// A pixel as one number, every clear pixel as 0.
std::uint32_t ColourKey(const unsigned char *p) {
  std::uint32_t bytes = 0; // R, G, B, A in memory order
  std::memcpy(&bytes, p, sizeof bytes);
  if constexpr (std::endian::native == std::endian::little) {
    bytes = __builtin_bswap32(bytes);
  }
  return p[3] == 0 ? 0 : bytes;
}

TQuantisedColour ColourOfKey(std::uint32_t key) {
  return {static_cast<std::uint8_t>(key >> 24), static_cast<std::uint8_t>(key >> 16),
          static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
}

// A few hundred colours seen last, in front of a map of every colour: along a line of text the
// same colours come back again and again, and a look-up here costs a multiplication.
template <typename TValue> class TRecentColours {
public:
  TRecentColours() { m_values.fill(nullptr); }
  TValue *Find(std::uint32_t key) const {
    const std::size_t slot = SlotOf(key);
    return m_values[slot] != nullptr && m_keys[slot] == key ? m_values[slot] : nullptr;
  }
  void Keep(std::uint32_t key, TValue *value) {
    const std::size_t slot = SlotOf(key);
    m_keys[slot] = key;
    m_values[slot] = value;
  }

private:
  static constexpr int kSlotBits = 10;
  static std::size_t SlotOf(std::uint32_t key) { return (key * 2654435761u) >> (32 - kSlotBits); }
  std::array<std::uint32_t, std::size_t{1} << kSlotBits> m_keys{};
  std::array<TValue *, std::size_t{1} << kSlotBits> m_values;
};

// Each distinct colour of the picture with its number of pixels (clear ones as key 0); false
// when there are more than kMostDistinctColours. The map's elements never move, so the recent
// colours point at them.
bool CountColours(const QImage &rgba, std::unordered_map<std::uint32_t, std::uint32_t> &counts) {
  counts.emplace(0, 0);
  TRecentColours<std::uint32_t> recent;
  const int width = rgba.width();
  for (int y = 0; y < rgba.height(); ++y) {
    const unsigned char *row = rgba.constScanLine(y);
    int x = 0;
    while (x < width) {
      // Runs of one colour are the rule: each run is counted with one look-up.
      const std::uint32_t key = ColourKey(row + 4 * x);
      int end = x + 1;
      while (end < width && ColourKey(row + 4 * end) == key) {
        ++end;
      }
      std::uint32_t *count = recent.Find(key);
      if (count == nullptr) {
        count = &counts[key];
        recent.Keep(key, count);
        if (counts.size() > kMostDistinctColours) {
          return false;
        }
      }
      *count += static_cast<std::uint32_t>(end - x);
      x = end;
    }
  }
  return true;
}

// The palette's entries premultiplied, for finding the one nearest to a colour. Every value and
// distance is a whole number below 2^53, which a double holds exactly.
struct TPremultipliedPalette {
  std::vector<double> red;
  std::vector<double> green;
  std::vector<double> blue;
  std::vector<double> alpha;
  explicit TPremultipliedPalette(const std::vector<TQuantisedColour> &palette) {
    for (const TQuantisedColour &entry : palette) {
      red.push_back(static_cast<double>(entry.red) * entry.alpha);
      green.push_back(static_cast<double>(entry.green) * entry.alpha);
      blue.push_back(static_cast<double>(entry.blue) * entry.alpha);
      alpha.push_back(entry.alpha);
    }
  }
};

// The distance of every entry to one colour, for the vectoriser.
QUILLCRAFT_AVX2_CLONES
void Distances(const TPremultipliedPalette &palette, double red, double green, double blue, double alpha,
               double *distances) {
  const std::size_t count = palette.alpha.size();
  for (std::size_t i = 0; i < count; ++i) {
    const double a = alpha - palette.alpha[i];
    const double r = red - palette.red[i];
    const double g = green - palette.green[i];
    const double b = blue - palette.blue[i];
    distances[i] = a * a * (255.0 * 255.0) + r * r + g * g + b * b;
  }
}

// The palette entry nearest to the colour, compared premultiplied (so that colour hardly seen
// weighs little); the first of equally near ones.
std::uint8_t NearestEntry(const TPremultipliedPalette &palette, const TQuantisedColour &colour) {
  std::array<double, 256> distances;
  const double alpha = colour.alpha;
  Distances(palette, colour.red * alpha, colour.green * alpha, colour.blue * alpha, alpha, distances.data());
  const std::size_t count = palette.alpha.size();
  std::size_t best = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (distances[i] < distances[best]) {
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// The picture's distinct colours reduced to at most maxColours (its own when no more), each
// pixel then mapped through its colour's entry.
void QuantiseDistinctColours(const QImage &rgba, int maxColours,
                             std::unordered_map<std::uint32_t, std::uint32_t> &counts, TQuantisedPicture &quantised) {
  quantised.palette.assign(1, TQuantisedColour{});
  if (counts.size() <= static_cast<std::size_t>(maxColours)) {
    for (auto &[key, index] : counts) {
      if (key != 0) {
        index = static_cast<std::uint32_t>(quantised.palette.size());
        quantised.palette.push_back(ColourOfKey(key));
      } else {
        index = 0;
      }
    }
  } else {
    const std::unique_ptr<liq_attr, TLiqFree> attr(liq_attr_create());
    liq_set_max_colors(attr.get(), maxColours);
    liq_set_speed(attr.get(), kLiqSpeed);
    const std::unique_ptr<liq_histogram, TLiqFree> histogram(liq_histogram_create(attr.get()));
    std::vector<liq_histogram_entry> entries;
    entries.reserve(counts.size());
    for (const auto &[key, count] : counts) {
      if (key != 0) {
        const TQuantisedColour colour = ColourOfKey(key);
        entries.push_back({liq_color{colour.red, colour.green, colour.blue, colour.alpha}, count});
      }
    }
    liq_result *rawResult = nullptr;
    if (liq_histogram_add_fixed_color(histogram.get(), liq_color{0, 0, 0, 0}, 0) != LIQ_OK ||
        liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(), static_cast<int>(entries.size()), 0) !=
            LIQ_OK ||
        liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK) {
      throw TQuillcraftError("libimagequant could not reduce a picture to a palette");
    }
    const std::unique_ptr<liq_result, TLiqFree> result(rawResult);
    const liq_palette *palette = liq_get_palette(result.get());
    quantised.palette.clear();
    for (unsigned i = 0; i < palette->count; ++i) {
      quantised.palette.push_back(
          {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, palette->entries[i].a});
    }
    // The clear entry (fixed above) to index 0.
    const auto clearest = std::min_element(quantised.palette.begin(), quantised.palette.end(),
                                           [](const auto &a, const auto &b) { return a.alpha < b.alpha; });
    std::iter_swap(quantised.palette.begin(), clearest);
    quantised.palette[0] = TQuantisedColour{};
    const TPremultipliedPalette premultiplied(quantised.palette);
    for (auto &[key, index] : counts) {
      index = key == 0 ? 0 : NearestEntry(premultiplied, ColourOfKey(key));
    }
  }
  const int width = rgba.width();
  quantised.indices.resize(static_cast<std::size_t>(width) * rgba.height());
  TRecentColours<std::uint32_t> recent;
  for (int y = 0; y < rgba.height(); ++y) {
    const unsigned char *row = rgba.constScanLine(y);
    std::uint8_t *indices = quantised.indices.data() + static_cast<std::size_t>(y) * width;
    std::uint32_t previous = 0;
    std::uint8_t previousIndex = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t key = ColourKey(row + 4 * x);
      if (key != previous) {
        previous = key;
        std::uint32_t *index = recent.Find(key);
        if (index == nullptr) {
          index = &counts.find(key)->second;
          recent.Keep(key, index);
        }
        previousIndex = static_cast<std::uint8_t>(*index);
      }
      indices[x] = previousIndex;
    }
  }
}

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
  std::unordered_map<std::uint32_t, std::uint32_t> counts;
  if (CountColours(rgba, counts)) {
    QuantiseDistinctColours(rgba, std::clamp(maxColours, 2, 256), counts, quantised);
    return quantised;
  }
  std::vector<const unsigned char *> rows(static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y) {
    rows[static_cast<std::size_t>(y)] = rgba.constScanLine(y);
  }
  const std::unique_ptr<liq_attr, TLiqFree> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), std::clamp(maxColours, 2, 256));
  liq_set_speed(attr.get(), kLiqSpeed);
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
