// Uncompressed 8-bit and 4-bit BMP decoding.
#include "core/vobsub/BmpReader.h"

#include <cstring>

#include "core/common/Errors.h"
#include "core/common/FileReading.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14; // "BM", file size, 2 reserved words, pixel offset
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0; // no compression
constexpr std::int64_t kMaxSide = 65535;
// Room after the pixel rows for what some writers append (padding, a colour profile).
constexpr std::size_t kMaxTrailingBytes = 4096;

std::uint32_t Le32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t *p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

[[noreturn]] void Refuse(const std::string &fileName, const std::string &reason) {
  throw TFormatError(fileName + ": " + reason);
}

} // namespace

TIndexedPicture DecodeIndexedBmp(const std::uint8_t *data, std::size_t size, const std::string &fileName) {
  if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') {
    Refuse(fileName, "not a BMP picture");
  }
  const std::uint32_t pixelOffset = Le32(data + 10);
  const std::uint32_t infoSize = Le32(data + kFileHeaderSize);
  // BITMAPINFOHEADER and its longer V4/V5 forms share the first 40 bytes; the 12-byte OS/2 form
  // is not written by any tool we take pictures from.
  if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize) {
    Refuse(fileName, "unsupported BMP header (" + std::to_string(infoSize) + " bytes)");
  }
  const std::uint8_t *info = data + kFileHeaderSize;
  const std::int32_t width = static_cast<std::int32_t>(Le32(info + 4));
  const std::int32_t rawHeight = static_cast<std::int32_t>(Le32(info + 8));
  const std::uint16_t planes = Le16(info + 12);
  const std::uint16_t bitCount = Le16(info + 14);
  const std::uint32_t compression = Le32(info + 16);
  if (bitCount != 8 && bitCount != 4) {
    Refuse(fileName, std::to_string(bitCount) + "-bit BMP pictures are not supported (only 8-bit and 4-bit)");
  }
  if (compression != kBiRgb) {
    Refuse(fileName, "compressed BMP pictures are not supported (only uncompressed 8-bit and 4-bit)");
  }
  if (planes != 1) {
    Refuse(fileName, "BMP picture with " + std::to_string(planes) + " planes");
  }
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    Refuse(fileName, "invalid picture size " + std::to_string(width) + "x" + std::to_string(height));
  }
  const std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  const std::size_t dataSize = stride * static_cast<std::size_t>(height);
  if (pixelOffset < kFileHeaderSize + infoSize || pixelOffset > size || size - pixelOffset < dataSize) {
    Refuse(fileName, "truncated BMP picture (pixel data missing)");
  }
  if (size - pixelOffset - dataSize > kMaxTrailingBytes) {
    Refuse(fileName, "the file holds " + std::to_string(size) + " bytes, far more than its " + std::to_string(width) +
                         "x" + std::to_string(height) + " pixels need");
  }

  TIndexedPicture picture;
  picture.width = width;
  picture.height = static_cast<int>(height);
  picture.pixels.resize(static_cast<std::size_t>(width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const int sourceRow = topDown ? y : picture.height - 1 - y;
    const std::uint8_t *row = data + pixelOffset + stride * static_cast<std::size_t>(sourceRow);
    std::uint8_t *target = picture.pixels.data() + static_cast<std::size_t>(y) * width;
    if (bitCount == 8) {
      std::memcpy(target, row, static_cast<std::size_t>(width));
    } else {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t pair = row[x / 2];
        target[x] = (x % 2 == 0) ? static_cast<std::uint8_t>(pair >> 4) : static_cast<std::uint8_t>(pair & 0x0F);
      }
    }
  }
  return picture;
}

TIndexedPicture ReadIndexedBmp(const std::string &path) {
  const std::string bytes = ReadRegularFile(path, kMaxPictureFileBytes, "picture");
  return DecodeIndexedBmp(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(), path);
}
