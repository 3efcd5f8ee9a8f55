// Reader of uncompressed palette-indexed BMP pictures (8-bit and 4-bit) into colour indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture as colour indices, one byte per pixel, rows top to bottom.
struct TIndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Decodes BMP bytes; fileName only names the picture in error messages. Anything but an
// uncompressed 8-bit or 4-bit picture is refused with TFormatError.
TIndexedPicture DecodeIndexedBmp(const std::uint8_t *data, std::size_t size, const std::string &fileName);

// The largest picture file read: far above a whole frame's 8-bit picture (about 420 KB).
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{64} << 20;

// Reads and decodes a BMP file; TFileError when it is not a regular file, is larger than
// kMaxPictureFileBytes or cannot be read. A file much longer than its pixels is refused too.
TIndexedPicture ReadIndexedBmp(const std::string &path);
