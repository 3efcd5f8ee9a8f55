// The key colour table, the nearest-colour conversion and the 8-bit BMP bytes.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <iterator>

#include "core/common/Errors.h"
#include "core/render/BmpWriter.h"
#include "support/TestSupport.h"

namespace {

// Starts at the highest byte, at + 3, and shifts the value up by eight bits before adding each
// lower one. The bytes 36 04 00 00 give 0x436, which is 1078.
std::uint32_t Le32(const std::string &bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    // The cast matters where char is signed: a byte such as FF would otherwise be extended to a
    // negative number and set all the higher bits.
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

unsigned Le16(const std::string &bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST(BmpWriter, KeyColourTable) {
  const QList<QRgb> &table = KeyColourTable();
  // A fatal check, because the lines below index the table up to 255.
  ASSERT_EQ(table.size(), 256);
  // The four key colours take the places of the greys 0 to 3. From 4 on the index is the grey
  // level itself, so white occurs twice, at 3 and at 255.
  EXPECT_EQ(table[0], qRgb(255, 0, 0));
  EXPECT_EQ(table[1], qRgb(0, 0, 0));
  EXPECT_EQ(table[2], qRgb(0, 0, 255));
  EXPECT_EQ(table[3], qRgb(255, 255, 255));
  for (int k = 4; k < 256; ++k) {
    EXPECT_EQ(table[k], qRgb(k, k, k)) << k;
  }
}

// The tie at (2, 2, 2) shows the measure: the sum of squared channel differences is 3 * 4 = 12
// both to black and to grey 4, and index 1 wins over 4. For the same reason white becomes 3. (254,
// 254, 254) has an exact entry and does not slip to white.
TEST(BmpWriter, NearestColourLowestIndexOnATie) {
  const struct {
    QRgb colour;
    int index;
  } cases[] = {
      {qRgb(255, 255, 255), 3}, // white is 3, not 255
      {qRgb(0, 0, 0), 1},       {qRgb(255, 0, 0), 0},       {qRgb(0, 0, 255), 2}, {qRgb(128, 128, 128), 128},
      {qRgb(4, 4, 4), 4},       {qRgb(2, 2, 2), 1}, // black (distance 12) beats grey 4 (12): lowest index
      {qRgb(250, 10, 10), 0},   {qRgb(254, 254, 254), 254},
  };
  // One row, with case number x in column x.
  QImage picture(static_cast<int>(std::size(cases)), 1, QImage::Format_RGB32);
  for (int x = 0; x < picture.width(); ++x) {
    picture.setPixel(x, 0, cases[x].colour);
  }
  const QImage indexed = ConvertToKeyIndexed(picture);
  // Has to hold before pixelIndex is used, which works on indexed pictures only.
  ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
  EXPECT_EQ(indexed.colorTable(), KeyColourTable());
  for (int x = 0; x < picture.width(); ++x) {
    EXPECT_EQ(indexed.pixelIndex(x, 0), cases[x].index) << std::hex << cases[x].colour;
  }
}

TEST(BmpWriter, FileBytes) {
  // 5 x 3 picture: rows padded from 5 to 8 bytes; row 0 (top) holds 0 1 2 3 3, the others 3.
  QImage picture(5, 3, QImage::Format_Indexed8);
  picture.setColorTable(KeyColourTable());
  // In an indexed picture fill and setPixel take table indices, not colours.
  picture.fill(3);
  for (int x = 0; x < 3; ++x) {
    picture.setPixel(x, 0, static_cast<uint>(x));
  }
  // Marks the bottom row so that it differs from the middle one; otherwise a wrong order of these
  // two rows would go unnoticed.
  picture.setPixel(4, 2, 1);
  const std::string bytes = EncodeBmp8(picture);
  // 1078 is the 14-byte file header, the 40-byte info header and 256 table entries of 4 bytes.
  // Three rows of 8 bytes follow.
  ASSERT_EQ(bytes.size(), 1078u + 3 * 8);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bytes, 2), bytes.size());
  EXPECT_EQ(Le32(bytes, 6), 0u);
  EXPECT_EQ(Le32(bytes, 10), 1078u);
  EXPECT_EQ(Le32(bytes, 14), 40u);
  EXPECT_EQ(Le32(bytes, 18), 5u);
  // The height is positive, which in a BMP means that the bottom row comes first.
  EXPECT_EQ(Le32(bytes, 22), 3u);
  EXPECT_EQ(Le16(bytes, 26), 1u);
  EXPECT_EQ(Le16(bytes, 28), 8u);
  EXPECT_EQ(Le32(bytes, 30), 0u);
  EXPECT_EQ(Le32(bytes, 34), 24u);
  EXPECT_EQ(Le32(bytes, 46), 256u);
  EXPECT_EQ(Le32(bytes, 50), 0u);
  // Table entries: blue, green, red, 0.
  EXPECT_EQ(bytes.substr(54, 16), std::string("\x00\x00\xFF\x00\x00\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 16));
  // Entry 200 is plain grey, C8 in each channel.
  EXPECT_EQ(bytes.substr(54 + 4 * 200, 4), std::string("\xC8\xC8\xC8\x00", 4));
  // Rows bottom-up.
  EXPECT_EQ(bytes.substr(1078, 8), std::string("\x03\x03\x03\x03\x01\x00\x00\x00", 8));
  EXPECT_EQ(bytes.substr(1086, 8), std::string("\x03\x03\x03\x03\x03\x00\x00\x00", 8));
  EXPECT_EQ(bytes.substr(1094, 8), std::string("\x00\x01\x02\x03\x03\x00\x00\x00", 8));

  // Qt reads the file back to the same picture.
  qctest::TScratchDir dir;
  const std::string path = (dir.Path() / "Converted_1.bmp").string();
  WriteBmp8(picture, path);
  EXPECT_EQ(qctest::ReadBytes(path), bytes);
  QImage readBack(QString::fromStdString(path));
  ASSERT_EQ(readBack.size(), picture.size());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Colours are compared rather than indices, so the format Qt chooses when reading does not
      // matter.
      EXPECT_EQ(readBack.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    }
  }
}

// Both ways of writing replace a longer file whole, leave no temporary file and name the file
// they cannot write.
// Atomic replaces an earlier file; Direct, for the job folder's own new files, never does.
TEST(BmpWriter, ReplacesAnExistingFileAndReportsAFolderThatIsMissing) {
  QImage picture(4, 1, QImage::Format_Indexed8);
  picture.setColorTable(KeyColourTable());
  picture.fill(3);
  for (const TFileWriteMode mode : {TFileWriteMode::Atomic, TFileWriteMode::Direct}) {
    SCOPED_TRACE(mode == TFileWriteMode::Atomic ? "atomic" : "direct");
    qctest::TScratchDir dir;
    // The old file is longer than the new one, which has 1078 + 4 = 1082 bytes. A writer that
    // failed to cut the file would leave a tail of x behind.
    const std::filesystem::path path = dir.Write("Converted_2.bmp", std::string(5000, 'x'));
    if (mode == TFileWriteMode::Atomic) {
      WriteBmp8(picture, path.string(), mode);
      EXPECT_EQ(qctest::ReadBytes(path), EncodeBmp8(picture));
    } else {
      EXPECT_THROW(WriteBmp8(picture, path.string(), mode), TFileError);
      EXPECT_EQ(qctest::ReadBytes(path), std::string(5000, 'x'));
    }
    // Only the target may be in the folder; a temporary file left over would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

    const std::string missing = (dir.Path() / "no-such-folder" / "Converted_3.bmp").string();
    try {
      WriteBmp8(picture, missing, mode);
      FAIL() << "no error";
    } catch (const TFileError &error) {
      EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
  }
  // The encoder does not convert: a picture that is not indexed must go through
  // ConvertToKeyIndexed first.
  EXPECT_THROW(EncodeBmp8(QImage(2, 2, QImage::Format_RGB32)), TFormatError);
}

} // namespace
