// Reducing full-colour pictures to DVD sub-pictures: four colours each, sixteen for the file.
#include "core/vobsub/DvdColourPictures.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libimagequant.h>
}

#include "core/colour/PictureQuantiser.h"
#include "core/common/Errors.h"
#include "core/common/StopRequest.h"

namespace {

// A sub-picture shows four colours: the clear background and three inks.
constexpr int kSubpictureColours = 4;

// Alpha is dropped here and kept separately by the caller. Red 255, green 128, blue 0 gives
// 0xFF8000.
std::uint32_t RgbOf(const TQuantisedColour &colour) {
  return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

// The entry of entries [first, end) nearest to the colour (squared distance in RGB).
std::uint8_t NearestEntry(const TRgbPalette &palette, std::size_t first, std::uint32_t rgb) {
  // first must lie inside the palette: with nothing to compare, the loop is skipped and first
  // itself is returned.
  std::size_t best = first;
  long bestDistance = -1;
  for (std::size_t i = first; i < palette.size(); ++i) {
    long distance = 0;
    for (const int shift : {16, 8, 0}) {
      // Both channels become signed before subtracting, since the difference may be negative. From
      // 0x808080 to 0xFF8000 the sum is 127*127 + 0 + 128*128 = 32513.
      const long d = static_cast<long>((palette[i] >> shift) & 255) - static_cast<long>((rgb >> shift) & 255);
      distance += d * d;
    }
    // The strict comparison keeps the lowest index on a tie. ChooseFileColours relies on it: its
    // padding repeats the first chosen colour, and the earlier entry wins.
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Alpha 0..255 as a DVD contrast 0..15, rounded.
std::uint8_t ContrastOf(std::uint8_t alpha) {
  // Adding 127 before dividing by 255 rounds to nearest: alpha 8 gives 247 / 255 = 0, alpha 9
  // gives 262 / 255 = 1, and 128 gives 2047 / 255 = 8.
  return static_cast<std::uint8_t>((alpha * 15 + 127) / 255);
}

} // namespace

// Builds a weighted histogram and lets libimagequant quantise it. The weights run parallel to the
// colours and must be at least as many. The result has exactly count entries, all black when there
// are no colours.
std::vector<std::uint32_t> ChooseFileColours(const std::vector<std::uint32_t> &colours,
                                             const std::vector<unsigned> &weights, std::size_t count) {
  std::vector<std::uint32_t> chosen(count, 0);
  if (colours.empty() || count == 0) {
    return chosen;
  }
  struct TLiqFree {
    void operator()(liq_attr *attr) const { liq_attr_destroy(attr); }
    void operator()(liq_histogram *histogram) const { liq_histogram_destroy(histogram); }
    void operator()(liq_result *result) const { liq_result_destroy(result); }
  };
  const std::unique_ptr<liq_attr, TLiqFree> attr(liq_attr_create());
  // libimagequant takes no maximum below 2, so a count of 1 asks for two colours and the minimum
  // taken further down drops the extra one.
  liq_set_max_colors(attr.get(), static_cast<int>(std::max<std::size_t>(count, 2)));
  const std::unique_ptr<liq_histogram, TLiqFree> histogram(liq_histogram_create(attr.get()));
  std::vector<liq_histogram_entry> entries;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const liq_color colour{static_cast<unsigned char>(colours[i] >> 16), static_cast<unsigned char>(colours[i] >> 8),
                           static_cast<unsigned char>(colours[i]), 255};
    // A weight of 0 is raised to 1, so a faint or tiny ink still has a say in the palette.
    entries.push_back({colour, std::max(weights[i], 1u)});
  }
  liq_result *rawResult = nullptr;
  if (liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(), static_cast<int>(entries.size()), 0) !=
          LIQ_OK ||
      liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK) {
    throw TQuillcraftError("libimagequant could not choose the colours of the VobSub index");
  }
  const std::unique_ptr<liq_result, TLiqFree> result(rawResult);
  // The palette belongs to the result, so it may be read only while result is alive.
  const liq_palette *palette = liq_get_palette(result.get());
  const std::size_t got = std::min<std::size_t>(palette->count, count);
  for (std::size_t i = 0; i < got; ++i) {
    chosen[i] = (std::uint32_t{palette->entries[i].r} << 16) | (std::uint32_t{palette->entries[i].g} << 8) |
                palette->entries[i].b;
  }
  // Unused entries repeat the first colour, so that no sub-picture is ever mapped to them by chance.
  for (std::size_t i = got; i < count; ++i) {
    chosen[i] = chosen[0];
  }
  return chosen;
}

TIndexedPicture IndexedPictureOf(const QImage &picture) {
  TIndexedPicture indexed;
  indexed.width = picture.width();
  indexed.height = picture.height();
  // Row by row onto the end: the rows are copied once, without clearing the room first.
  indexed.pixels.reserve(static_cast<std::size_t>(indexed.width) * static_cast<std::size_t>(indexed.height));
  for (int y = 0; y < indexed.height; ++y) {
    // QImage pads its rows to four bytes, so only width bytes of each are taken: a row 5 pixels
    // wide occupies 8 bytes, and 5 are copied.
    const uchar *row = picture.constScanLine(y);
    indexed.pixels.insert(indexed.pixels.end(), row, row + indexed.width);
  }
  return indexed;
}

TIndexedPicture TDvdColourPicture::Unpacked() const {
  TIndexedPicture picture;
  picture.width = width;
  picture.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Pixel 5 lies in byte 1, shifted down by 2 bits. This must stay the exact inverse of the
    // packing in ReduceDvdColourPictures.
    picture.pixels[i] = static_cast<std::uint8_t>((packed[i / 4] >> (2 * (i % 4))) & 3);
  }
  return picture;
}

// Uses the picture's own rgb and alpha, not color and contrast, so it works before
// ChooseDvdColours has run and does not show the rounding to the file's palette.
QImage TDvdColourPicture::Shown() const {
  const TIndexedPicture indices = Unpacked();
  QImage shown(width, height, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (std::size_t c = 0; c < 4; ++c) {
    table.push_back(qRgba(static_cast<int>(rgb[c] >> 16), static_cast<int>((rgb[c] >> 8) & 255),
                          static_cast<int>(rgb[c] & 255), alpha[c]));
  }
  shown.setColorTable(table);
  for (int y = 0; y < height; ++y) {
    std::copy_n(indices.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width, shown.scanLine(y));
  }
  return shown;
}

std::vector<TDvdColourPicture> ReduceDvdColourPictures(TTimeline &timeline,
                                                       const std::function<void(const TDvdColourPicture &)> &drawn) {
  std::vector<TDvdColourPicture> pictures;
  WalkTimeline<TDvdColourPicture>(
      timeline, TDrawLook::Dvd,
      [](const TTimelineItem &item, std::vector<TTimelinePart> &&parts) {
        TDvdColourPicture reduced;
        reduced.item = item;
        // Only the first part is used, and parts must not be empty.
        const TTimelinePart &part = parts.front();
        const TQuantisedPicture quantised = QuantisePicture(part.picture, kSubpictureColours);
        // Right and bottom are inclusive, hence the minus 1: left 100 and width 20 give right 119.
        reduced.place = {part.place.left, part.place.top, part.place.left + quantised.width - 1,
                         part.place.top + quantised.height - 1};
        reduced.width = quantised.width;
        reduced.height = quantised.height;
        // Rounded up to whole bytes, so 10 pixels take 3. The bytes must start at 0 because the
        // loop ORs the pixels in.
        reduced.packed.assign((quantised.indices.size() + 3) / 4, 0);
        for (std::size_t i = 0; i < quantised.indices.size(); ++i) {
          // Indices 0, 1, 2, 3 become 0 + 4 + 32 + 192 = 228 in one byte.
          reduced.packed[i / 4] |= static_cast<std::uint8_t>((quantised.indices[i] & 3) << (2 * (i % 4)));
        }
        for (std::size_t c = 0; c < quantised.palette.size() && c < 4; ++c) {
          reduced.rgb[c] = RgbOf(quantised.palette[c]);
          reduced.alpha[c] = quantised.palette[c].alpha;
        }
        // The clear background is counted too: a palette of 3 means inks 1 and 2, which is why
        // ChooseDvdColours loops from 1 to below inkCount.
        reduced.inkCount = std::min<std::size_t>(quantised.palette.size(), 4);
        for (const std::uint8_t index : quantised.indices) {
          ++reduced.counts[index & 3];
        }
        return reduced;
      },
      [&](const TTimelineItem &, TDvdColourPicture &&reduced) {
        ThrowIfStopRequested();
        if (drawn) {
          drawn(reduced);
        }
        // Moved only after drawn has seen it, since the move may empty its buffers.
        pictures.push_back(std::move(reduced));
      });
  return pictures;
}

// Takes two passes, because the tracks share one palette: every ink must be gathered before any
// can be mapped. The track pointers must not be null, and firstEntry must not exceed the palette's
// size, as the unsigned subtraction would wrap.
void ChooseDvdColours(std::vector<std::vector<TDvdColourPicture> *> &tracks, TRgbPalette &palette,
                      std::size_t firstEntry) {
  std::vector<std::uint32_t> colours;
  std::vector<unsigned> weights;
  for (const std::vector<TDvdColourPicture> *track : tracks) {
    for (const TDvdColourPicture &picture : *track) {
      for (std::size_t c = 1; c < picture.inkCount; ++c) {
        colours.push_back(picture.rgb[c]);
        // Opacity scales the pixel count: 1000 pixels at alpha 128 weigh 128000 / 255 = 501.
        weights.push_back(picture.counts[c] * picture.alpha[c] / 255);
      }
    }
  }
  const std::vector<std::uint32_t> chosen = ChooseFileColours(colours, weights, palette.size() - firstEntry);
  std::copy(chosen.begin(), chosen.end(), palette.begin() + static_cast<std::ptrdiff_t>(firstEntry));
  for (std::vector<TDvdColourPicture> *track : tracks) {
    for (TDvdColourPicture &picture : *track) {
      for (std::size_t c = 1; c < picture.inkCount; ++c) {
        // The search starts at firstEntry, so an ink never maps to an earlier entry, even one of
        // exactly its colour. Index 0 is skipped, leaving the background's color and contrast as
        // they were.
        picture.color[c] = NearestEntry(palette, firstEntry, picture.rgb[c]);
        picture.contrast[c] = ContrastOf(picture.alpha[c]);
      }
    }
  }
}
