// Full-colour pictures made DVD sub-pictures: each reduced to the clear background and three
// inks, the index's colours chosen from all of them, and each picture's inks mapped to those.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/timeline/Timeline.h"
#include "core/vobsub/SpfPalette.h"
#include "core/vobsub/SpuEncoder.h"

// The colours (opaque RGB as 0xRRGGBB) of `count` palette entries chosen from the colours,
// weighted by how many pixels show them and how opaque they are; unused entries repeat the first.
std::vector<std::uint32_t> ChooseFileColours(const std::vector<std::uint32_t> &colours,
                                             const std::vector<unsigned> &weights, std::size_t count);

// The colour indices of a four-key picture (Format_Indexed8), row by row, as the encoder reads them.
TIndexedPicture IndexedPictureOf(const QImage &picture);

// One picture of a timeline in four colours, kept small (2 bits a pixel) until it is encoded.
struct TDvdColourPicture {
  TTimelineItem item;
  TDisplayRect place;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> packed; // four pixels a byte, the first in the low bits, rows unpadded
  // Per picture index (0 the clear background, 1 to 3 its inks): its colour as 0xRRGGBB with its
  // alpha, and once the file's colours are chosen, its palette entry and DVD contrast.
  std::array<std::uint32_t, 4> rgb{};
  std::array<std::uint8_t, 4> alpha{};
  std::array<std::uint8_t, 4> color{};
  std::array<std::uint8_t, 4> contrast{};
  std::size_t inkCount = 0;            // the indices the picture uses (its colours, the clear one first)
  std::array<unsigned, 4> counts{};    // how many pixels show each index
  TIndexedPicture Unpacked() const;
  // The picture as four-colour indices with the colours it is shown in.
  QImage Shown() const;
};

// Walks the timeline once in the DVD look, each picture reduced on every core; `drawn` hears of
// each in time order.
std::vector<TDvdColourPicture> ReduceDvdColourPictures(TTimeline &timeline,
                                                       const std::function<void(const TDvdColourPicture &)> &drawn);

// Chooses palette entries firstEntry to 15 from the pictures' inks (of every track) and maps each
// picture's inks to them, with the contrast of its alpha (0..255 as 0..15, rounded).
void ChooseDvdColours(std::vector<std::vector<TDvdColourPicture> *> &tracks, TRgbPalette &palette,
                      std::size_t firstEntry);
