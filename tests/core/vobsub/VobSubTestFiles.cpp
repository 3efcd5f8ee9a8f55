// Builders of converter test inputs.
#include "VobSubTestFiles.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace qctest {

namespace {

// Builds converter inputs in memory, as byte strings or indexed pictures, without touching the
// disk. The two picture makers draw pixel indices 0 to 3 from a seeded generator, and EncodeBmp
// turns such a picture into a BMP through the little-endian writers here. MakeSpfBytes and
// MakeSonScript supply the palette and the script that go with the pictures. The functions share
// no state, so they can be called in any order.
void PutLe32(std::string &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  }
}

void PutLe16(std::string &out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

} // namespace

std::string EncodeBmp(const TIndexedPicture &picture, int bitsPerPixel, bool topDown) {
  const std::uint32_t colours = 1u << bitsPerPixel;
  // BMP rows are padded to a multiple of four bytes: a width of 5 takes 4 bytes at 4 bits per
  // pixel and 8 bytes at 8 bits.
  const std::size_t stride = ((static_cast<std::size_t>(picture.width) * bitsPerPixel + 31) / 32) * 4;
  // File header, info header and colour table come first, so pixels start at 118 for 4 bits and at
  // 1078 for 8 bits.
  const std::uint32_t pixelOffset = 14 + 40 + colours * 4;
  std::string out;
  out += "BM";
  PutLe32(out, static_cast<std::uint32_t>(pixelOffset + stride * picture.height));
  PutLe32(out, 0);
  PutLe32(out, pixelOffset);
  PutLe32(out, 40);
  PutLe32(out, static_cast<std::uint32_t>(picture.width));
  // A negative height is how BMP marks rows stored from the top down; it must agree with the row
  // order chosen in the loop below.
  PutLe32(out, static_cast<std::uint32_t>(topDown ? -picture.height : picture.height));
  PutLe16(out, 1);
  PutLe16(out, static_cast<std::uint16_t>(bitsPerPixel));
  PutLe32(out, 0); // uncompressed
  PutLe32(out, static_cast<std::uint32_t>(stride * picture.height));
  PutLe32(out, 3780);
  PutLe32(out, 3780);
  PutLe32(out, colours);
  PutLe32(out, 0);
  for (std::uint32_t i = 0; i < colours; ++i) {
    // A grey ramp, so index 2 becomes 020202. The colours do not carry the subtitle palette.
    PutLe32(out, i * 0x101010u);
  }
  for (int row = 0; row < picture.height; ++row) {
    const int y = topDown ? row : picture.height - 1 - row;
    std::string line(stride, '\0');
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t index = picture.At(x, y);
      if (bitsPerPixel == 8) {
        line[x] = static_cast<char>(index);
      } else {
        // The left pixel of each pair goes into the high nibble, so at 4 bits an index has to be
        // below 16.
        line[x / 2] = static_cast<char>(line[x / 2] | (x % 2 == 0 ? index << 4 : index));
      }
    }
    out += line;
  }
  return out;
}

TIndexedPicture MakeSubtitlePicture(int width, int height, unsigned seed) {
  TIndexedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<std::size_t>(width) * height, 3);
  // The standard fixes this engine's sequence, so a seed gives the same picture everywhere.
  // Adding, dropping or reordering the draws changes the pictures for existing seeds.
  std::mt19937 random(seed);
  // Letter-like blocks: an outline ring (1), an antialias ring (0) inside it, text (2) in the middle.
  for (int x = 4; x + 14 < width; x += 8 + static_cast<int>(random() % 12)) {
    const int w = 5 + static_cast<int>(random() % 10);
    // The max keeps the modulus from being zero when the height is below 4.
    const int top = static_cast<int>(random() % static_cast<unsigned>(std::max(1, height / 4)));
    const int bottom = height - 1 - static_cast<int>(random() % static_cast<unsigned>(std::max(1, height / 4)));
    for (int y = top; y <= bottom; ++y) {
      for (int dx = 0; dx < w && x + dx < width; ++dx) {
        // Distance to the nearest side picks the ring: a block 5 wide reads 1 0 2 0 1 across its
        // middle rows.
        const int edge = std::min({dx, w - 1 - dx, y - top, bottom - y});
        picture.pixels[static_cast<std::size_t>(y) * width + x + dx] = edge == 0 ? 1 : edge == 1 ? 0 : 2;
      }
    }
  }
  return picture;
}

TIndexedPicture MakeNoisePicture(int width, int height, unsigned seed) {
  TIndexedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  std::mt19937 random(seed);
  for (auto &pixel : picture.pixels) {
    pixel = static_cast<std::uint8_t>(random() % 4);
  }
  return picture;
}

std::string MakeSpfBytes(std::uint32_t textRgb, std::uint32_t antialiasRgb, std::uint32_t outlineRgb) {
  std::string bytes(64, '\0');
  const std::uint32_t entries[4] = {textRgb, antialiasRgb, outlineRgb, 0x0000FF};
  for (int i = 0; i < 4; ++i) {
    // Each entry takes four bytes, red first, with the last left zero: FF8000 becomes FF 80 00 00.
    bytes[4 * i] = static_cast<char>(entries[i] >> 16 & 0xFF);
    bytes[4 * i + 1] = static_cast<char>(entries[i] >> 8 & 0xFF);
    bytes[4 * i + 2] = static_cast<char>(entries[i] & 0xFF);
  }
  return bytes;
}

std::string MakeSonScript(bool isPal, const std::vector<TScriptEntry> &entries) {
  const std::string eol(kSonLineEnd);
  std::string text;
  for (std::string_view line :
       {kSonFormatLine, kSonDisplayStartLine, isPal ? kSonTvTypePalLine : kSonTvTypeNtscLine, kSonTapeTypeLine,
        isPal ? kSonPixelAreaPalLine : kSonPixelAreaNtscLine, kSonDirectoryLine,
        isPal ? kSonFullAreaPalLine : kSonFullAreaNtscLine, kSonContrastLine, kSonEntryHeaderLine}) {
    text += std::string(line) + eol;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TScriptEntry &entry = entries[i];
    text += "Display_Area (" + std::to_string(entry.area.left) + " " + std::to_string(entry.area.top) + " " +
            std::to_string(entry.area.right) + " " + std::to_string(entry.area.bottom) + ")" + eol;
    if (i == 0) {
      text += std::string(kSonColorLine) + eol;
    }
    char number[24];
    // Numbers are padded to four digits and simply grow wider past 9999; the buffer has room for
    // the longest 64-bit value.
    std::snprintf(number, sizeof number, "%04zu", i + 1);
    text += std::string(number) + " " + entry.start + " " + entry.end + " " + entry.pictureName + eol;
  }
  return text;
}

} // namespace qctest
