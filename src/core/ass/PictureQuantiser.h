// Full-colour pictures reduced to a palette of colours with transparency (libimagequant).
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>

struct TQuantisedColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0; // 0 transparent, 255 opaque
};

struct TQuantisedPicture {
  std::vector<TQuantisedColour> palette; // at most maxColours; entry 0 the most transparent
  std::vector<std::uint8_t> indices;     // one per pixel, row by row, into the palette
  int width = 0;
  int height = 0;
};

// The picture (QImage::Format_RGBA8888, not premultiplied) in at most maxColours (2..256)
// colours, dithered where it helps; entry 0 of the palette is its most transparent colour, so
// that the empty background takes index 0.
TQuantisedPicture QuantisePicture(const QImage &picture, int maxColours);
