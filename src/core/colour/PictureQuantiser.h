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
// colours: its own colours when it has no more, else its distinct colours quantised by
// libimagequant and each pixel given the entry nearest its colour (a picture of very many
// colours is quantised whole and dithered). Entry 0 of the palette is clear, and so is every
// pixel that was clear.
TQuantisedPicture QuantisePicture(const QImage &picture, int maxColours);
