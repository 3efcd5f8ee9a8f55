// The key colour table, the 8-bit conversion by nearest colour and the 8-bit BMP file bytes.
#pragma once

#include <QImage>
#include <QList>

#include <string>

#include "core/common/FileWriting.h"

// Key colour indices of the subtitle picture.
constexpr int kIndexAntialias = 0;  // red (255, 0, 0)
constexpr int kIndexOutline = 1;    // black
constexpr int kIndexText = 2;       // blue (0, 0, 255)
constexpr int kIndexBackground = 3; // white

// 256 entries: the four key colours, then grey (k, k, k) for k = 4..255 (255 repeats white).
const QList<QRgb> &KeyColourTable();

// Every pixel to the index of the nearest table colour (squared RGB distance), the lowest
// index on a tie, so white is 3, never 255. Result: Format_Indexed8 with KeyColourTable().
QImage ConvertToKeyIndexed(const QImage &picture);

// The BMP file of an 8-bit picture: 14-byte file header ("BM", pixel data at 1078), 40-byte
// info header (positive height, 1 plane, 8 bits, no compression, 256 colours used), the
// 256-entry table as blue, green, red, 0, then the rows bottom-up padded to 4 bytes.
// The picture must be Format_Indexed8; its own colour table is written (KeyColourTable()
// for the subtitle pictures).
std::string EncodeBmp8(const QImage &indexed);

// The picture as a 32-bit BMP that keeps its transparency: the 14-byte file header, a 108-byte
// version 4 info header (positive height, 1 plane, 32 bits, BI_BITFIELDS with the masks red
// 00FF0000, green 0000FF00, blue 000000FF, alpha FF000000, sRGB), then the rows bottom-up as
// blue, green, red, alpha (not premultiplied).
std::string EncodeBmp32(const QImage &picture);

// Writes EncodeBmp8 to path (by default through a temporary file renamed into place);
// TFileError naming the file and the reason when it cannot be written.
void WriteBmp8(const QImage &indexed, const std::string &path, TFileWriteMode mode = TFileWriteMode::Atomic);
