// Key colour table, nearest-colour 8-bit conversion and 8-bit BMP file writing.
#include "core/render/BmpWriter.h"

#include <cstring>

#include "core/common/Errors.h"

namespace {

void PutLe16(std::string &out, std::size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutLe32(std::string &out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

QList<QRgb> BuildKeyColourTable() {
  QList<QRgb> table(256);
  table[kIndexAntialias] = qRgb(255, 0, 0);
  table[kIndexOutline] = qRgb(0, 0, 0);
  table[kIndexText] = qRgb(0, 0, 255);
  table[kIndexBackground] = qRgb(255, 255, 255);
  for (int k = 4; k < 256; ++k) {
    table[k] = qRgb(k, k, k);
  }
  return table;
}

int NearestIndex(const QList<QRgb> &table, QRgb colour) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < table.size(); ++i) {
    const long dr = qRed(colour) - qRed(table[i]);
    const long dg = qGreen(colour) - qGreen(table[i]);
    const long db = qBlue(colour) - qBlue(table[i]);
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

} // namespace

const QList<QRgb> &KeyColourTable() {
  static const QList<QRgb> table = BuildKeyColourTable();
  return table;
}

QImage ConvertToKeyIndexed(const QImage &picture) {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  const QList<QRgb> &table = KeyColourTable();
  QImage indexed(source.size(), QImage::Format_Indexed8);
  indexed.setColorTable(table);
  // The key colours are nearly all a picture holds; remember the last colour's index.
  QRgb lastColour = 0;
  int lastIndex = -1;
  for (int y = 0; y < source.height(); ++y) {
    const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
    uchar *out = indexed.scanLine(y);
    for (int x = 0; x < source.width(); ++x) {
      const QRgb colour = in[x] | 0xFF000000u;
      if (lastIndex < 0 || colour != lastColour) {
        lastColour = colour;
        lastIndex = NearestIndex(table, colour);
      }
      out[x] = static_cast<uchar>(lastIndex);
    }
  }
  return indexed;
}

std::string EncodeBmp8(const QImage &indexed) {
  if (indexed.format() != QImage::Format_Indexed8) {
    throw TFormatError("an 8-bit BMP needs an 8-bit indexed picture");
  }
  const int width = indexed.width();
  const int height = indexed.height();
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  constexpr std::size_t kFileHeaderSize = 14;
  constexpr std::size_t kInfoHeaderSize = 40;
  constexpr std::size_t kTableSize = 256 * 4;
  constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + kTableSize; // 1078
  const std::size_t imageSize = rowBytes * static_cast<std::size_t>(height);
  std::string out(kPixelOffset + imageSize, '\0');

  // File header.
  out[0] = 'B';
  out[1] = 'M';
  PutLe32(out, 2, static_cast<std::uint32_t>(out.size())); // file size
  // bytes 6..9: two reserved 16-bit words, 0
  PutLe32(out, 10, kPixelOffset); // offset of the pixel rows
  // Information header (BITMAPINFOHEADER).
  PutLe32(out, 14, kInfoHeaderSize);
  PutLe32(out, 18, static_cast<std::uint32_t>(width));
  PutLe32(out, 22, static_cast<std::uint32_t>(height)); // positive: rows stored bottom-up
  PutLe16(out, 26, 1);                                  // planes
  PutLe16(out, 28, 8);                                  // bits per pixel
  // 30: compression 0 (none)
  PutLe32(out, 34, static_cast<std::uint32_t>(imageSize)); // size of the pixel rows
  // 38, 42: horizontal and vertical resolution 0 (not stated)
  PutLe32(out, 46, 256); // colours used
  // 50: important colours 0 (all)
  // Colour table: blue, green, red, reserved 0.
  QList<QRgb> table = indexed.colorTable();
  table.resize(256, qRgb(0, 0, 0));
  for (std::size_t i = 0; i < 256; ++i) {
    const std::size_t at = kFileHeaderSize + kInfoHeaderSize + 4 * i;
    const QRgb colour = table[static_cast<qsizetype>(i)];
    out[at] = static_cast<char>(qBlue(colour));
    out[at + 1] = static_cast<char>(qGreen(colour));
    out[at + 2] = static_cast<char>(qRed(colour));
  }
  // Pixel rows, bottom row first; the padding bytes stay 0.
  for (int y = 0; y < height; ++y) {
    const std::size_t at = kPixelOffset + rowBytes * static_cast<std::size_t>(height - 1 - y);
    std::memcpy(out.data() + at, indexed.constScanLine(y), static_cast<std::size_t>(width));
  }
  return out;
}

void WriteBmp8(const QImage &indexed, const std::string &path, TFileWriteMode mode) {
  if (mode == TFileWriteMode::Direct) {
    WriteFileDirectly(path, EncodeBmp8(indexed));
  } else {
    WriteFileAtomically(path, EncodeBmp8(indexed));
  }
}

std::string EncodeBmp32(const QImage &picture) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  const std::uint32_t width = static_cast<std::uint32_t>(argb.width());
  const std::uint32_t height = static_cast<std::uint32_t>(argb.height());
  constexpr std::uint32_t kFileHeader = 14;
  constexpr std::uint32_t kInfoHeader = 108;
  const std::uint32_t pixels = width * height * 4;
  std::string bmp;
  bmp.reserve(kFileHeader + kInfoHeader + pixels);
  const auto put16 = [&bmp](std::uint32_t value) {
    bmp += static_cast<char>(value & 0xFF);
    bmp += static_cast<char>((value >> 8) & 0xFF);
  };
  const auto put32 = [&put16](std::uint32_t value) {
    put16(value & 0xFFFF);
    put16(value >> 16);
  };
  bmp += "BM";
  put32(kFileHeader + kInfoHeader + pixels); // file size
  put32(0);                                  // reserved
  put32(kFileHeader + kInfoHeader);          // offset of the pixels
  put32(kInfoHeader);
  put32(width);
  put32(height); // positive: rows bottom-up
  put16(1);      // planes
  put16(32);     // bits a pixel
  put32(3);      // BI_BITFIELDS
  put32(pixels);
  put32(3780); // 96 dpi, in pixels a metre
  put32(3780);
  put32(0); // colours used
  put32(0); // colours important
  put32(0x00FF0000);
  put32(0x0000FF00);
  put32(0x000000FF);
  put32(0xFF000000);
  put32(0x73524742); // "sRGB" colour space
  for (int i = 0; i < 12; ++i) {
    put32(0); // end points and gamma, unused with sRGB
  }
  for (int y = argb.height() - 1; y >= 0; --y) {
    const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb pixel = row[x];
      bmp += static_cast<char>(qBlue(pixel));
      bmp += static_cast<char>(qGreen(pixel));
      bmp += static_cast<char>(qRed(pixel));
      bmp += static_cast<char>(qAlpha(pixel));
    }
  }
  return bmp;
}
