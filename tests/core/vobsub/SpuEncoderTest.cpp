// Tests of the SPU stages: pixel values, run-length codes, fields, control sequences, assembly.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "SpuTestDecoder.h"
#include "VobSubTestFiles.h"
#include "core/common/Errors.h"
#include "core/vobsub/SpuEncoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A line made of runs (count, value).
Bytes Line(std::initializer_list<std::pair<int, int>> runs) {
  // Expands the runs into one byte a pixel, the form EncodeRleLine reads. Neighbouring runs of
  // equal value would merge in the encoder, so the tables give neighbours different values.
  Bytes line;
  for (const auto &[count, value] : runs) {
    line.insert(line.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(value));
  }
  return line;
}

// The writer appends to the vector it was given, and no flush follows: EncodeRleLine itself has to
// pad the last byte, or a line with an odd number of nibbles would come back incomplete.
Bytes EncodeLine(const Bytes &line) {
  Bytes out;
  TNibbleWriter writer(out);
  EncodeRleLine(line.data(), static_cast<int>(line.size()), writer);
  return out;
}

struct TRleCase {
  const char *name;
  Bytes line;
  Bytes expected;
};

// A code is the run length times four plus the value, in the fewest nibbles its length class
// allows. For 300 pixels of 1 the first 255 give 03FD and the other 45 give 0B5; the single 0
// after them gives 4, so the bytes are 03 FD 0B 54. Only a run of more than 255 pixels that
// reaches the line end takes the fill code, which has a count of zero: the last 206 pixels of a
// line are still counted, as 033A.
TEST(SpuRunLength, EachCodeLengthIsMinimalAndLinesEndOnAByte) {
  const TRleCase cases[] = {
      {"1 pixel: nnCC, padded nibble", Line({{1, 2}}), {0x60}},
      {"3 pixels: nnCC", Line({{3, 1}}), {0xD0}},
      {"4 pixels: 00nnnnCC", Line({{4, 3}}), {0x13}},
      {"15 pixels: 00nnnnCC", Line({{15, 0}}), {0x3C}},
      {"16 pixels: 12 bits, padded", Line({{16, 2}}), {0x04, 0x20}},
      {"63 pixels: 12 bits", Line({{63, 1}}), {0x0F, 0xD0}},
      {"64 pixels: 16 bits", Line({{64, 0}}), {0x01, 0x00}},
      {"255 pixels: 16 bits", Line({{255, 3}}), {0x03, 0xFF}},
      {"256 pixels to the line end: fill code", Line({{256, 2}}), {0x00, 0x02}},
      {"720 pixels to the line end: fill code", Line({{720, 3}}), {0x00, 0x03}},
      {"300 pixels mid-line: 255 + 45", Line({{300, 1}, {1, 0}}), {0x03, 0xFD, 0x0B, 0x54}},
      {"two short runs share a byte", Line({{2, 2}, {1, 1}}), {0xA5}},
      {"odd nibble count ends with a 0 nibble", Line({{1, 0}, {4, 3}}), {0x41, 0x30}},
      // Runs are found 512 pixels at a time: runs that end on and across that mark.
      {"run ends at pixel 512", Line({{512, 0}, {1, 2}, {7, 1}}), {0x03, 0xFC, 0x03, 0xFC, 0x86, 0x1D}},
      {"runs across pixel 512", Line({{510, 3}, {4, 1}, {206, 2}}), {0x03, 0xFF, 0x03, 0xFF, 0x11, 0x03, 0x3A}},
      {"fill code after pixel 512", Line({{511, 2}, {2, 1}, {300, 3}}), {0x03, 0xFE, 0x03, 0xFE, 0x69, 0x00, 0x03}},
  };
  for (const TRleCase &c : cases) {
    EXPECT_EQ(EncodeLine(c.line), c.expected) << c.name;
  }
}

TEST(SpuRunLength, FieldsTakeAlternateLinesEachByteAligned) {
  // 1 x 3 picture: lines of values 2, 1, 0.
  const Bytes values = {2, 1, 0};
  // The argument before the writer is the first line of the field, and every second line follows.
  // Starting at 0 takes the lines of 2 and 0: codes 6 and 4, each padded to a byte of its own.
  Bytes field1;
  TNibbleWriter writer1(field1);
  EncodeField(values.data(), 1, 3, 0, writer1);
  EXPECT_EQ(field1, (Bytes{0x60, 0x40}));
  Bytes field2;
  TNibbleWriter writer2(field2);
  EncodeField(values.data(), 1, 3, 1, writer2);
  EXPECT_EQ(field2, (Bytes{0x50}));
}

// Indices 0 and 1 change places and 2 and 3 stay, so 0 1 2 3 becomes 1 0 2 3. The crop is x, y,
// width, height: {1, 1, 2, 1} takes indices 2 and 1 of the second row, which become 2 and 0.
TEST(SpuPixelValues, MapsPictureIndicesAndCrops) {
  TIndexedPicture picture;
  picture.width = 4;
  picture.height = 2;
  picture.pixels = {0, 1, 2, 3, //
                    3, 2, 1, 0};
  EXPECT_EQ(PictureToSpuValues(picture, {0, 0, 4, 2}, "p.bmp"), (Bytes{1, 0, 2, 3, 3, 2, 0, 1}));
  EXPECT_EQ(PictureToSpuValues(picture, {1, 1, 2, 1}, "p.bmp"), (Bytes{2, 0}));
}

TEST(SpuPixelValues, RefusesIndexAboveThreeNamingPictureAndPixel) {
  TIndexedPicture picture;
  picture.width = 3;
  picture.height = 2;
  // The 7 is the fifth pixel of rows three wide, hence column 1 of row 1; the message counts both
  // from zero.
  picture.pixels = {3, 3, 3, 3, 7, 3};
  try {
    PictureToSpuValues(picture, {0, 0, 3, 2}, "Converted_4.bmp");
    FAIL() << "no error";
  } catch (const TFormatError &error) {
    EXPECT_STREQ(error.what(),
                 "Converted_4.bmp: colour index 7 at pixel (1, 1); subtitle pictures use only the indices 0 to 3");
  }
}

// The date is ms * 90 / 1024 without the remainder: 2000 ms gives 175.8, so 175. At 11 ms the
// result is still 0 and at 12 ms it is 1. The field has 16 bits, so 800000 ms, which would be
// 70312, is held at 65535, and a negative time counts as 0.
TEST(SpuControl, StopDateRoundsDownAndCaps) {
  // A unit is 1024 / 90000 s (about 11.4 ms): the picture never outlasts its entry.
  const std::pair<std::int64_t, int> cases[] = {{0, 0},          {11, 0},         {12, 1},         {2000, 175}, {40, 3},
                                                {745000, 65478}, {745654, 65535}, {800000, 65535}, {-3, 0}};
  for (const auto &[ms, units] : cases) {
    EXPECT_EQ(StopDateFromMs(ms), units) << ms << " ms";
    // Checks the rounding direction apart from the table: turned back into time, the units may not
    // exceed the entry. The time is raised to 0 first, as the -3 ms row would otherwise fail with
    // its correct 0.
    EXPECT_LE(std::int64_t{units} * 1024, std::max<std::int64_t>(ms, 0) * 90) << ms << " ms";
  }
}

TEST(SpuAssembly, TwoByTwoPictureByteExact) {
  const Bytes values = {0, 1, //
                        2, 3};
  TSpuControl control;
  // Both arrays are indexed by pixel value, but the bytes run from value 3 down to 0: {2, 1, 0, 3}
  // is written as 30 12.
  control.paletteEntry = {2, 1, 0, 3};
  control.contrast = {15, 15, 15, 0};
  control.x1 = 10;
  control.x2 = 11;
  control.y1 = 500;
  control.y2 = 501;
  control.stopDate = StopDateFromMs(2000);
  // The sizes add up to 4 bytes of header, 2 of picture data, 24 for the first control sequence
  // and 6 for the second, 36 in total. The second therefore starts at 6 + 24 = 30, or 1E, and
  // names itself as its successor to end the chain. Coordinates are packed as 12 bits each, so x
  // 10 and 11 become 00 A0 0B.
  const Bytes expected = {
      0x00, 0x24, 0x00, 0x06,                   // size 36, first control sequence at 6
      0x45,                                     // field 1: one pixel of 0, one of 1
      0x67,                                     // field 2: one pixel of 2, one of 3
      0x00, 0x00, 0x00, 0x1E,                   // date 0, next sequence at 30
      0x01,                                     // start display
      0x03, 0x30, 0x12,                         // palette entries of values 3, 2, 1, 0
      0x04, 0x0F, 0xFF,                         // contrast of values 3, 2, 1, 0
      0x05, 0x00, 0xA0, 0x0B, 0x1F, 0x41, 0xF5, // x 10-11, y 500-501
      0x06, 0x00, 0x04, 0x00, 0x05,             // field offsets
      0xFF,                                     //
      0x00, 0xAF, 0x00, 0x1E,                   // date 175 units, points to itself
      0x02, 0xFF,                               // stop display
  };
  EXPECT_EQ(AssembleSpu(values.data(), control, "e"), expected);
}

// With y1 and y2 left alone the picture is one line high. Its three pixels of 3 make one code F,
// padded to F0, and the total of 4 + 1 + 24 + 6 = 35 bytes is odd, so a fill byte FF at index 35
// makes it 36.
TEST(SpuAssembly, OddSizeGetsOneFillByteAndOneLineHasAnEmptySecondField) {
  const Bytes values = {3, 3, 3};
  TSpuControl control;
  control.x1 = 0;
  control.x2 = 2;
  const Bytes spu = AssembleSpu(values.data(), control, "e");
  ASSERT_EQ(spu.size(), 36u);
  EXPECT_EQ(spu[4], 0xF0);
  EXPECT_EQ(spu[3], 0x05); // control right after field 1; field 2 is empty
  EXPECT_EQ(spu[4 + 1 + 24 + 6], 0xFF);
}

TEST(SpuAssembly, RoundTripsThroughAnIndependentDecoder) {
  struct TSize {
    int width, height;
  };
  // The sizes cover a single pixel, where the second field is empty, odd widths and heights, and
  // the full width of 720.
  const TSize sizes[] = {{1, 1}, {2, 2}, {3, 5}, {719, 3}, {720, 4}, {601, 81}};
  unsigned seed = 1;
  for (const TSize &size : sizes) {
    for (const bool noise : {false, true}) {
      const TIndexedPicture picture = noise ? qctest::MakeNoisePicture(size.width, size.height, seed++)
                                            : qctest::MakeSubtitlePicture(size.width, size.height, seed++);
      const Bytes values = PictureToSpuValues(picture, {0, 0, size.width, size.height}, "p");
      TSpuControl control;
      control.paletteEntry = {5, 6, 7, 8};
      control.contrast = {1, 2, 3, 4};
      // The picture is set against the right edge so that x1 changes with the width. The area must
      // match the values exactly, since the decoder sizes its picture from these coordinates.
      control.x1 = 720 - size.width;
      control.x2 = 719;
      control.y1 = 100;
      control.y2 = 100 + size.height - 1;
      control.stopDate = 1234;
      const qctest::TDecodedSpu decoded = qctest::DecodeSpu(AssembleSpu(values.data(), control, "p"));
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (noise ? " noise" : ""));
      EXPECT_EQ(decoded.error, "");
      EXPECT_TRUE(decoded.started);
      EXPECT_EQ(decoded.values, values);
      EXPECT_EQ(decoded.paletteEntry, (std::array<int, 4>{5, 6, 7, 8}));
      EXPECT_EQ(decoded.contrast, (std::array<int, 4>{1, 2, 3, 4}));
      EXPECT_EQ(decoded.x1, control.x1);
      EXPECT_EQ(decoded.y2, control.y2);
      EXPECT_EQ(decoded.stopDate, 1234);
    }
  }
}

// The picture's own encoder (straight from colour indices, codes written a word at a time) gives
// the bytes of the encoder of SPU values, whatever the runs: long ones past 255 pixels, lines
// that end mid-byte, crops.
TEST(SpuAssembly, PictureEncoderGivesTheBytesOfTheValuesEncoder) {
  struct TCase {
    int width, height;
    TPixelRect rect;
  };
  const TCase cases[] = {{1, 1, {0, 0, 1, 1}},       {7, 3, {0, 0, 7, 3}},        {720, 4, {0, 0, 720, 4}},
                         {601, 81, {0, 0, 601, 81}}, {601, 81, {13, 7, 333, 50}}, {720, 576, {0, 0, 720, 576}},
                         {1000, 9, {0, 0, 1000, 9}}};
  unsigned seed = 40;
  for (const TCase &c : cases) {
    for (int kind = 0; kind < 3; ++kind) {
      TIndexedPicture picture = kind == 1 ? qctest::MakeNoisePicture(c.width, c.height, seed++)
                                          : qctest::MakeSubtitlePicture(c.width, c.height, seed++);
      if (kind == 2) {
        // Gives one value to the whole picture, so wide lines become a single fill code and narrow
        // ones a single counted run.
        std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint8_t{3}); // one run a line
      }
      TSpuControl control;
      control.x1 = 0;
      control.x2 = c.rect.width - 1;
      control.y1 = 0;
      control.y2 = c.rect.height - 1;
      control.stopDate = 77;
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " kind " + std::to_string(kind));
      const Bytes values = PictureToSpuValues(picture, c.rect, "p");
      std::vector<std::uint8_t> expected;
      std::vector<std::uint8_t> actual;
      std::string expectedError;
      std::string actualError;
      // A refusal is a valid result here: a large noise picture can pass the 65535 byte limit. The
      // text is kept for comparison, and both vectors then stay empty, so the byte check still
      // holds.
      try {
        expected = AssembleSpu(values.data(), control, "p");
      } catch (const TFormatError &error) {
        expectedError = error.what();
      }
      try {
        actual = AssembleSpuOfPicture(picture, c.rect, control, "p");
      } catch (const TFormatError &error) {
        actualError = error.what();
      }
      EXPECT_EQ(actualError, expectedError);
      EXPECT_TRUE(actual == expected);
    }
  }
}

// Random values from four make runs of about 1.3 pixels at 4 bits each. The 414720 pixels thus
// need roughly 155000 bytes, far beyond what the 16-bit size at the front of an SPU can state.
TEST(SpuAssembly, RefusesMoreThan65535BytesNamingTheEntry) {
  const TIndexedPicture picture = qctest::MakeNoisePicture(720, 576, 9);
  const Bytes values = PictureToSpuValues(picture, {0, 0, 720, 576}, "p");
  TSpuControl control;
  control.x2 = 719;
  control.y2 = 575;
  try {
    AssembleSpu(values.data(), control, "entry 0012");
    FAIL() << "no error";
  } catch (const TFormatError &error) {
    // Only the start of the message is compared, because the byte count after it depends on the
    // noise.
    EXPECT_NE(std::string(error.what()).find("entry 0012: the encoded sub-picture takes "), std::string::npos)
        << error.what();
  }
}

} // namespace

namespace {

// A line that spumux would take: the runs of a picture of fine detail cost more bits than its
// two bits a pixel, and spumux refuses a line of more than 1440; the refusal names the line.
TEST(SpuLineLimit, ALineOfMoreCodesThanSpumuxTakesIsRefusedNamingIt) {
  TIndexedPicture picture;
  picture.width = 720;
  picture.height = 3;
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 1);
  // A line of one colour is a single 16-bit fill code, far below the limit, so this shows that
  // width alone is not what gets refused.
  EXPECT_NO_THROW(CheckSubpictureLines(picture, "plain"));
  // Line 2 alternates its two colours at every pixel: 720 runs of 4 bits.
  for (int x = 0; x < picture.width; ++x) {
    picture.pixels[static_cast<std::size_t>(picture.width) + x] = static_cast<std::uint8_t>(x % 2 == 0 ? 1 : 2);
  }
  try {
    CheckSubpictureLines(picture, "film.srt: entry 3");
    ADD_FAILURE() << "a line of 2880 bits was taken";
  } catch (const TFormatError &error) {
    // 720 runs of one pixel at 4 bits make 2880 bits, twice the 1440 allowed.
    EXPECT_NE(std::string(error.what()).find("film.srt: entry 3: line 2 of the sub-picture takes 2880 bits"),
              std::string::npos)
        << error.what();
  }
}

} // namespace
