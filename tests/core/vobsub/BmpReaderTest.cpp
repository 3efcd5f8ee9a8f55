// Tests of the BMP reader: both depths, both row orders, odd widths, and what it refuses.
#include <gtest/gtest.h>

#include "VobSubTestFiles.h"
#include "core/common/Errors.h"
#include "core/vobsub/BmpReader.h"
#include "support/TestSupport.h"

namespace {

// Gives the decoder the string's bytes and exact length, so NUL bytes in a picture count. The name
// serves just for error messages.
TIndexedPicture Decode(const std::string &bytes, const std::string &name = "pic.bmp") {
  return DecodeIndexedBmp(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(), name);
}

TEST(BmpReader, ReadsEightAndFourBitPicturesOfOddSizes) {
  // BMP rows are padded to four bytes, so odd widths test the skipping: 719 pixels at 8 bits need
  // one padding byte, 720 need none. At 4 bits an odd width also leaves half a byte unused.
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {3, 7}, {5, 2}, {719, 3}, {720, 2}};
  for (const auto &[width, height] : sizes) {
    const TIndexedPicture picture = qctest::MakeNoisePicture(width, height, static_cast<unsigned>(width * height));
    for (const int bits : {8, 4}) {
      for (const bool topDown : {false, true}) {
        const TIndexedPicture read = Decode(qctest::EncodeBmp(picture, bits, topDown));
        EXPECT_EQ(read.width, width);
        EXPECT_EQ(read.height, height);
        // Depth and row order are matters of storage, so the four encodings of one picture must
        // give the same pixels.
        EXPECT_EQ(read.pixels, picture.pixels) << width << "x" << height << " " << bits << "-bit";
      }
    }
  }
}

// Works on its own copy, so the good picture can be reused. The offset is not checked and must lie
// inside the bytes.
std::string Patched(std::string bytes, std::size_t offset, std::initializer_list<int> values) {
  for (int value : values) {
    bytes[offset++] = static_cast<char>(value);
  }
  return bytes;
}

TEST(BmpReader, RefusesOtherPicturesNamingTheFile) {
  const std::string good = qctest::EncodeBmp(qctest::MakeNoisePicture(4, 3, 1), 8);
  // The patched offsets are BMP header fields: 0 signature, 10 start of the pixels, 14 header
  // size, 18 width, 28 bits per pixel, 30 compression. "0x3" in the size message is width 0 by
  // height 3, not a hex number. The pixel start 0x7FFFFFFF must be refused without the range check
  // overflowing.
  const std::pair<std::string, std::string> cases[] = {
      {"", "pic.bmp: not a BMP picture"},
      {Patched(good, 0, {'P', 'N'}), "pic.bmp: not a BMP picture"},
      {Patched(good, 28, {24}), "pic.bmp: 24-bit BMP pictures are not supported (only 8-bit and 4-bit)"},
      {Patched(good, 28, {1}), "pic.bmp: 1-bit BMP pictures are not supported (only 8-bit and 4-bit)"},
      {Patched(good, 30, {1}),
       "pic.bmp: compressed BMP pictures are not supported (only uncompressed 8-bit and 4-bit)"},
      {Patched(good, 14, {12, 0, 0, 0}), "pic.bmp: unsupported BMP header (12 bytes)"},
      {Patched(good, 18, {0, 0, 0, 0}), "pic.bmp: invalid picture size 0x3"},
      {good.substr(0, good.size() - 1), "pic.bmp: truncated BMP picture (pixel data missing)"},
      {Patched(good, 10, {0xFF, 0xFF, 0xFF, 0x7F}), "pic.bmp: truncated BMP picture (pixel data missing)"},
  };
  for (const auto &[bytes, message] : cases) {
    try {
      Decode(bytes);
      // Reached when the decoder did not throw; the loop still goes on to the other cases.
      ADD_FAILURE() << "accepted: " << message;
    } catch (const TFormatError &error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

// A file that cannot be opened gives TFileError with the system's reason, while bad contents give
// TFormatError.
TEST(BmpReader, MissingFileIsAFileErrorNamingIt) {
  qctest::TScratchDir dir;
  const std::string path = (dir.Path() / "nothing.bmp").string();
  try {
    ReadIndexedBmp(path);
    FAIL() << "no error";
  } catch (const TFileError &error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open picture " + path + ": No such file or directory");
  }
}

} // namespace
