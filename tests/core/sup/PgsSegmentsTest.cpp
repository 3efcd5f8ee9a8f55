// Blu-ray subtitle segments byte by byte: headers, run-length coding, object splitting, palette
// colours, display sets, time stamps and the scaling of the settings.
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "core/common/Errors.h"
#include "core/common/Simd.h"
#include "core/job/JobPlan.h"
#include "core/render/BmpWriter.h"
#include "core/sup/PgsPalette.h"
#include "core/sup/PgsSegments.h"
#include "core/sup/SupWriter.h"

namespace {

// Takes int values so that bytes above 0x7F, such as 0x83, can be listed without a cast, and
// builds the string byte by byte so that zeros inside the data are kept.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) {
    out.push_back(static_cast<char>(value));
  }
  return out;
}

// The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the upper bits:
// 0x07, 0x80 gives 0x0780, which is 1920. The caller must make sure that both bytes exist.
unsigned Be16(const std::string &bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

// One segment taken apart: the times and the type come from its 13-byte header, and the payload is
// what follows that header.
struct TParsedSegment {
  std::uint32_t pts = 0;
  std::uint32_t dts = 0;
  int type = 0;
  std::string payload;
};

// Splits a stream into its segments, checking each header's magic and size.
std::vector<TParsedSegment> ParseSegments(const std::string &stream) {
  std::vector<TParsedSegment> segments;
  std::size_t at = 0;
  while (at < stream.size()) {
    // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros need a function that
    // returns void. A failure is recorded and the parsing goes on.
    EXPECT_GE(stream.size() - at, 13u);
    EXPECT_EQ(stream.substr(at, 2), "PG");
    TParsedSegment segment;
    segment.pts = Be16(stream, at + 2) << 16 | Be16(stream, at + 4);
    segment.dts = Be16(stream, at + 6) << 16 | Be16(stream, at + 8);
    segment.type = static_cast<unsigned char>(stream[at + 10]);
    const std::size_t size = Be16(stream, at + 11);
    EXPECT_LE(at + 13 + size, stream.size());
    segment.payload = stream.substr(at + 13, size);
    segments.push_back(segment);
    // Each step is at least the 13 header bytes, so the loop ends even on segments with an empty
    // payload. A three-byte payload moves it on by 16.
    at += 13 + size;
  }
  return segments;
}

TEST(PgsSegment, HeaderCarriesMagicTimesTypeAndSize) {
  const std::string segment = PgsSegment(0x12345678, TPgsSegmentType::Palette, "abc");
  // The four zeros after the PTS are the DTS, which is zero when the caller passes none. The last
  // two header bytes hold the payload's size, here 3.
  EXPECT_EQ(segment, Bytes({'P', 'G', 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0x14, 0x00, 0x03, 'a', 'b', 'c'}));
  EXPECT_EQ(PgsSegment(0, TPgsSegmentType::End, ""), Bytes({'P', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}));
  // The limit is inclusive: a payload of exactly the maximum passes, and one byte more must throw,
  // since the header has just 16 bits for the size.
  EXPECT_NO_THROW(PgsSegment(0, TPgsSegmentType::Object, std::string(kPgsMaxSegmentPayload, 'x')));
  EXPECT_THROW(PgsSegment(0, TPgsSegmentType::Object, std::string(kPgsMaxSegmentPayload + 1, 'x')), std::length_error);
}

TEST(PgsRle, EachRunTakesItsShortestCode) {
  struct Case {
    const char *name;
    std::vector<std::uint8_t> line;
    std::string expected; // the line's codes and its end 00 00
  };
  // The parentheses pick the vector's count-and-value constructor; braces would make a list of two
  // elements instead.
  auto run = [](std::uint8_t id, int count) { return std::vector<std::uint8_t>(static_cast<std::size_t>(count), id); };
  auto join = [](std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto &part : parts) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  };
  // After a 0 byte, 0x80 marks a run with a colour and 0x40 a length of 14 bits instead of 6. So
  // three pixels of colour 1 are 0, 0x80 | 3, 1, and 1920 (0x780) transparent ones are 0, 0x47,
  // 0x80. The run of 16385 fills one code of 16383 (0x3FFF, hence 0xFF, 0xFF), and the two pixels
  // left over are written as they are.
  const Case cases[] = {
      {"single pixels of a colour", {1, 2, 2, 3}, Bytes({1, 2, 2, 3, 0, 0})},
      {"three of a colour", run(1, 3), Bytes({0, 0x83, 1, 0, 0})},
      {"63 of a colour", run(3, 63), Bytes({0, 0xBF, 3, 0, 0})},
      {"64 of a colour", run(3, 64), Bytes({0, 0xC0, 64, 3, 0, 0})},
      {"one transparent", run(0, 1), Bytes({0, 1, 0, 0})},
      {"63 transparent", run(0, 63), Bytes({0, 63, 0, 0})},
      {"1920 transparent", run(0, 1920), Bytes({0, 0x47, 0x80, 0, 0})},
      {"a run longer than 14 bits", run(2, 16385), Bytes({0, 0xFF, 0xFF, 2, 2, 2, 0, 0})},
      {"mixed", join({run(0, 5), run(1, 2), run(3, 70)}), Bytes({0, 5, 1, 1, 0, 0xC0, 70, 3, 0, 0})},
  };
  for (const Case &c : cases) {
    // The whole vector is passed as a picture of one line, so the expected bytes hold one line
    // end.
    EXPECT_EQ(EncodePgsRle(c.line, static_cast<int>(c.line.size()), 1), c.expected) << c.name;
  }
  // Two lines, each ended.
  EXPECT_EQ(EncodePgsRle({1, 1, 0, 0}, 2, 2), Bytes({1, 1, 0, 0, 0, 2, 0, 0}));
}

// The codes of a line run by run, as the format describes them.
std::string PlainRle(const std::vector<std::uint8_t> &ids, int width, int height) {
  std::string out;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *line = ids.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width;) {
      int end = x;
      // A run stops at the end of its line even if the next line begins with the same id, because
      // each line is coded by itself.
      while (end < width && line[end] == line[x]) {
        ++end;
      }
      // A length has at most 14 bits, so longer runs are cut into pieces of up to 16383 pixels,
      // and each piece picks its own form.
      for (int left = end - x; left > 0;) {
        const int run = std::min(left, 16383);
        left -= run;
        const int id = line[x];
        // One or two pixels of a colour are shorter as plain bytes than as a three-byte code. Id 0
        // can't be written this way, since a 0 byte opens a code, so even a single transparent
        // pixel takes the coded form.
        if (id != 0 && run < 3) {
          out.append(static_cast<std::size_t>(run), static_cast<char>(id));
          continue;
        }
        out.push_back(0);
        // For 70 pixels of id 3 the flags are 0xC0, and the bytes after the 0 are 0xC0, 70 and 3.
        // For 5 pixels of id 0 the flags are 0, and the single byte 5 follows. The shift binds
        // tighter than the OR, so the flags join the upper six bits of the length.
        const int flags = (id != 0 ? 0x80 : 0) | (run >= 64 ? 0x40 : 0);
        if (run >= 64) {
          out.push_back(static_cast<char>(flags | run >> 8));
        }
        out.push_back(static_cast<char>(run >= 64 ? run & 0xFF : flags | run));
        if (id != 0) {
          out.push_back(static_cast<char>(id));
        }
      }
      x = end;
    }
    // The line end can't be mistaken for a run, because no run has the length 0.
    out += Bytes({0, 0});
  }
  return out;
}

TEST(PgsRle, PicturesCodeAsTheirRunsDo) {
  // Lines of every width about the coder's 16- and 64-pixel steps, with short runs of a few ids
  // (anti-aliased edges), runs of every length, and long clear stretches.
  std::mt19937 random(7);
  // The ids of a kind run from 0 to ids - 1. The longest run applies to a single draw: two draws
  // in a row may give the same id and so make a longer run.
  struct Kind {
    const char *name;
    int ids;
    int longestRun;
  };
  const Kind kinds[] = {{"lone pixels", 4, 1}, {"short runs", 3, 4}, {"runs up to 70", 3, 70}, {"wide", 2, 300}};
  for (const Kind &kind : kinds) {
    for (int width : {1, 2, 3, 15, 16, 17, 31, 63, 64, 65, 66, 127, 128, 129, 500, 1921}) {
      const int height = 3;
      std::vector<std::uint8_t> ids;
      // Runs are drawn without regard to the width, so many cross from one line to the next and
      // test that the coder cuts them there. The last one may overshoot, which the resize trims.
      while (ids.size() < static_cast<std::size_t>(width * height)) {
        const auto id = static_cast<std::uint8_t>(random() % static_cast<unsigned>(kind.ids));
        ids.insert(ids.end(), 1 + random() % static_cast<unsigned>(kind.longestRun), id);
      }
      ids.resize(static_cast<std::size_t>(width * height));
      for (const bool wide : {false, true}) {
        // The switch is shared state outside this test, so the same ids are coded once with each
        // setting and both results are held against the plain coder.
        Avx2Allowed() = wide;
        EXPECT_EQ(EncodePgsRle(ids, width, height), PlainRle(ids, width, height))
            << kind.name << ", width " << width << (wide ? ", AVX2" : ", SSE2");
      }
      // Leaves the wide path allowed for the picture coders below and for the tests that run
      // later.
      Avx2Allowed() = true;
      // The same ids as a picture, whose lines are padded and lie in one block of memory.
      QImage picture(width, height, QImage::Format_Indexed8);
      for (int y = 0; y < height; ++y) {
        // Copied line by line because QImage aligns its lines to four bytes: a line of 15 pixels
        // takes 16 bytes, so one copy of the whole block would shift every line after the first.
        std::copy_n(ids.data() + y * width, width, picture.scanLine(y));
      }
      std::string coded;
      AppendPgsRleOfIdPicture(coded, picture);
      EXPECT_EQ(coded, PlainRle(ids, width, height)) << kind.name << ", width " << width;
      // The same runs as the renderer's key indices, which code as their palette ids.
      QImage keys(width, height, QImage::Format_Indexed8);
      keys.setColorTable(KeyColourTable());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // The remainder keeps the index within 0 to 3. The kinds above use at most four ids, so
          // their values pass unchanged; a kind with more would be folded into that range.
          keys.scanLine(y)[x] = static_cast<uchar>(ids[static_cast<std::size_t>(y * width + x)] % 4);
        }
      }
      std::string keyCodes;
      AppendPgsRleOfKeyPicture(keyCodes, keys);
      // The expected bytes go through PgsIdsOfKeyPicture themselves, so this checks the coding of
      // the runs. The mapping from index to id is checked in the next test.
      EXPECT_EQ(keyCodes, PlainRle(PgsIdsOfKeyPicture(keys), width, height)) << kind.name << ", key, width " << width;
    }
  }
}

TEST(PgsRle, KeyPictureIndicesBecomePaletteIds) {
  QImage picture(4, 1, QImage::Format_Indexed8);
  picture.setColorTable(KeyColourTable());
  uchar *line = picture.scanLine(0);
  line[0] = kIndexBackground;
  line[1] = kIndexText;
  line[2] = kIndexAntialias;
  line[3] = kIndexOutline;
  EXPECT_EQ(PgsIdsOfKeyPicture(picture),
            (std::vector<std::uint8_t>{kPgsIdBackground, kPgsIdText, kPgsIdAntialias, kPgsIdOutline}));

  // Coded straight from the picture's padded lines, the bytes are those of its ids.
  QImage lines(7, 3, QImage::Format_Indexed8);
  lines.setColorTable(KeyColourTable());
  lines.fill(kIndexBackground);
  lines.scanLine(1)[2] = kIndexText;
  lines.scanLine(1)[3] = kIndexOutline;
  lines.scanLine(2)[6] = kIndexAntialias;
  // Starts with a byte already in the string to show that the coder appends and leaves what is
  // there alone.
  std::string coded = "x";
  AppendPgsRleOfKeyPicture(coded, lines);
  EXPECT_EQ(coded, "x" + EncodePgsRle(PgsIdsOfKeyPicture(lines), 7, 3));
  // Line by line: seven background pixels are 0, 7; then two background, text 1, outline 3 and
  // three background are 0, 2, 1, 3, 0, 3; then six background and one antialias pixel are 0, 6,
  // 2. Each line closes with 0, 0.
  EXPECT_EQ(coded, "x" + Bytes({0, 7, 0, 0, 0, 2, 1, 3, 0, 3, 0, 0, 0, 6, 2, 0, 0}));
}

TEST(PgsObject, DataIsSplitAtTheSegmentSizeLimit) {
  // The first segment has less room because its header also holds the data length, the width and
  // the height: 11 bytes against the 4 of those that follow.
  const std::size_t firstRoom = kPgsMaxSegmentPayload - kPgsFirstObjectHeader; // 65524
  const std::size_t nextRoom = kPgsMaxSegmentPayload - kPgsNextObjectHeader;   // 65531
  struct Case {
    std::size_t rleSize;
    std::size_t segments;
  };
  // The sizes lie on both sides of each boundary, and an empty object still takes one segment. For
  // 400000 bytes, the first segment and five full ones hold 65524 + 5 * 65531 = 393179, and the
  // 6821 left over make the seventh.
  const Case cases[] = {{0, 1},
                        {100, 1},
                        {firstRoom, 1},
                        {firstRoom + 1, 2},
                        {firstRoom + nextRoom, 2},
                        {firstRoom + nextRoom + 1, 3},
                        {400000, 7}};
  for (const Case &c : cases) {
    TPgsObject object;
    object.width = 1900;
    object.height = 300;
    object.rle.resize(c.rleSize);
    for (std::size_t i = 0; i < c.rleSize; ++i) {
      // The pattern repeats every 256 bytes, and neither segment room is a multiple of that, so a
      // piece that is lost or out of place shows up when the data is joined again.
      object.rle[i] = static_cast<char>(i * 7 + 3);
    }
    const std::vector<std::string> segments = PgsObjectSegments(4500, object);
    ASSERT_EQ(segments.size(), c.segments) << c.rleSize;
    std::string data;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const std::vector<TParsedSegment> parsed = ParseSegments(segments[i]);
      ASSERT_EQ(parsed.size(), 1u);
      const std::string &payload = parsed[0].payload;
      EXPECT_EQ(parsed[0].type, 0x15);
      EXPECT_EQ(parsed[0].pts, 4500u);
      EXPECT_LE(payload.size(), kPgsMaxSegmentPayload);
      EXPECT_EQ(Be16(payload, 0), 0u) << "object id";
      EXPECT_EQ(payload[2], 0) << "object version";
      const int flags = static_cast<unsigned char>(payload[3]);
      // 0x80 marks the first segment and 0x40 the last, so an object that fits into one segment
      // must carry both.
      EXPECT_EQ(flags & 0x80, i == 0 ? 0x80 : 0) << c.rleSize << " segment " << i;
      EXPECT_EQ(flags & 0x40, i + 1 == segments.size() ? 0x40 : 0) << c.rleSize << " segment " << i;
      if (i == 0) {
        // The length takes three bytes because it covers the whole object and not just this
        // segment: 400000 bytes give 400004, which 16 bits can't hold.
        const std::size_t length = static_cast<unsigned char>(payload[4]) << 16 | Be16(payload, 5);
        EXPECT_EQ(length, c.rleSize + 4) << "the length counts width and height";
        EXPECT_EQ(Be16(payload, 7), 1900u);
        EXPECT_EQ(Be16(payload, 9), 300u);
        data += payload.substr(kPgsFirstObjectHeader);
      } else {
        data += payload.substr(kPgsNextObjectHeader);
      }
      if (i + 1 < segments.size()) {
        EXPECT_EQ(payload.size(), kPgsMaxSegmentPayload) << "every segment but the last is full";
      }
    }
    EXPECT_EQ(data, object.rle) << c.rleSize;
  }
}

// HDR palettes, against values worked out here from the standards' own numbers: white of 203
// nits in PQ (ST 2084: the signal of 203/10000 is 0.5806) and of 100 nits (0.5081), HLG's
// reference white at 75 % of the signal, greys with neutral chroma, the primaries in BT.2020's
// matrix (Kr 0.2627, Kb 0.0593) after BT.2087's conversion of BT.709 primaries.
TEST(PgsPalette, HdrPalettesHoldPqAndHlgLevelsInBt2020) {
  // Turns a brightness in nits into the PQ signal from 0 to 1, where 1 stands for 10000 nits.
  const auto pq = [](double nits) {
    const double y = std::pow(nits / 10000.0, 0.1593017578125);
    return std::pow((0.8359375 + 18.8515625 * y) / (1 + 18.6875 * y), 78.84375);
  };
  // Full signal spans 219 steps above black at 16, so 0.5806 gives 143.15 and is rounded to 143.
  const auto studioY = [](double signal) { return static_cast<int>(std::lround(16 + 219 * signal)); };
  const TColourStandard pq203{TColourStandard::TKind::Bt2020Pq, 203};
  const TColourStandard pq100{TColourStandard::TKind::Bt2020Pq, 100};
  // The 203 has no part in the expected HLG value: white sits at 0.75 of the signal, which gives
  // 16 + 164.25, rounded to 180.
  const TColourStandard hlg{TColourStandard::TKind::Bt2020Hlg, 203};
  const TColor white = ColorFromRGB(255, 255, 255);
  EXPECT_EQ(PgsPaletteEntry(1, white, 255, pq203).y, studioY(pq(203)));
  // The line above relies on the formula in this test; the fixed number also catches a mistake
  // made in both places.
  EXPECT_NEAR(PgsPaletteEntry(1, white, 255, pq203).y, 143, 1);
  EXPECT_EQ(PgsPaletteEntry(1, white, 255, pq100).y, studioY(pq(100)));
  EXPECT_NEAR(PgsPaletteEntry(1, white, 255, pq100).y, 127, 1);
  EXPECT_EQ(PgsPaletteEntry(1, white, 255, hlg).y, studioY(0.75));
  for (const TColourStandard &standard : {pq203, hlg}) {
    for (const int level : {0, 64, 128, 255}) {
      const TPgsPaletteEntry grey = PgsPaletteEntry(1, ColorFromRGB(level, level, level), 255, standard);
      EXPECT_EQ(grey.cb, 128) << level;
      EXPECT_EQ(grey.cr, 128) << level;
    }
  }
  // Pure red of BT.709 in BT.2020 linear light is (0.6274, 0.0691, 0.0164) of white.
  const double r = pq(0.6274 * 203);
  const double g = pq(0.0691 * 203);
  const double b = pq(0.0164 * 203);
  // The matrix is applied to the PQ signals and not to linear light, so each channel must go
  // through pq first. The green weight is what the other two leave of 1.
  const double y = 0.2627 * r + 0.6780 * g + 0.0593 * b;
  const TPgsPaletteEntry red = PgsPaletteEntry(1, ColorFromRGB(255, 0, 0), 255, pq203);
  EXPECT_NEAR(red.y, 16 + 219 * y, 1);
  // The divisors are 2 * (1 - 0.0593) and 2 * (1 - 0.2627), which bring the colour differences
  // into -0.5 to 0.5. The tolerance of 1 allows for the rounded coefficients used here.
  EXPECT_NEAR(red.cb, 128 + 224 * (b - y) / 1.8814, 1);
  EXPECT_NEAR(red.cr, 128 + 224 * (r - y) / 1.4746, 1);
  EXPECT_EQ(StreamColourStandard(2160, TDynamicRange::Pq, 203), pq203);
  EXPECT_EQ(StreamColourStandard(1080, TDynamicRange::Sdr, 203), TColourStandard::Bt709);
}

TEST(PgsPalette, StudioRangeYCbCrOfBothStandards) {
  struct Case {
    const char *name;
    TColor colour;
    TColourStandard standard;
    int y, cb, cr;
  };
  // Red in BT.601 has a luma of 16 + 219 * 0.299 = 81.48, so 81, while BT.709 weighs red at 0.2126
  // and gives 63. White, black and grey have no colour difference, so both chroma values stay at
  // 128.
  const Case cases[] = {
      {"white 601", ColorFromRGB(255, 255, 255), TColourStandard::Bt601, 235, 128, 128},
      {"black 601", ColorFromRGB(0, 0, 0), TColourStandard::Bt601, 16, 128, 128},
      {"red 601", ColorFromRGB(255, 0, 0), TColourStandard::Bt601, 81, 90, 240},
      {"green 601", ColorFromRGB(0, 255, 0), TColourStandard::Bt601, 145, 54, 34},
      {"blue 601", ColorFromRGB(0, 0, 255), TColourStandard::Bt601, 41, 240, 110},
      {"white 709", ColorFromRGB(255, 255, 255), TColourStandard::Bt709, 235, 128, 128},
      {"grey 709", ColorFromRGB(128, 128, 128), TColourStandard::Bt709, 126, 128, 128},
      {"red 709", ColorFromRGB(255, 0, 0), TColourStandard::Bt709, 63, 102, 240},
      {"green 709", ColorFromRGB(0, 255, 0), TColourStandard::Bt709, 173, 42, 26},
      {"blue 709", ColorFromRGB(0, 0, 255), TColourStandard::Bt709, 32, 240, 118},
  };
  for (const Case &c : cases) {
    // The id 7 and the alpha 200 have no link to the colour; they must come back unchanged.
    const TPgsPaletteEntry entry = PgsPaletteEntry(7, c.colour, 200, c.standard);
    EXPECT_EQ(entry.id, 7) << c.name;
    EXPECT_EQ(entry.y, c.y) << c.name;
    EXPECT_EQ(entry.cb, c.cb) << c.name;
    EXPECT_EQ(entry.cr, c.cr) << c.name;
    EXPECT_EQ(entry.alpha, 200) << c.name;
  }
  // The change of standard lies between 576 and 720 lines, and both sides of it are checked.
  EXPECT_EQ(ColourStandardForHeight(1080), TColourStandard::Bt709);
  EXPECT_EQ(ColourStandardForHeight(720), TColourStandard::Bt709);
  EXPECT_EQ(ColourStandardForHeight(576), TColourStandard::Bt601);
  EXPECT_EQ(ColourStandardForHeight(480), TColourStandard::Bt601);

  const auto palette = SubtitlePgsPalette(ColorFromRGB(255, 255, 0), ColorFromRGB(128, 128, 128), ColorFromRGB(0, 0, 0),
                                          TColourStandard::Bt709);
  ASSERT_EQ(palette.size(), 4u);
  EXPECT_EQ(palette[0].id, kPgsIdBackground);
  EXPECT_EQ(palette[0].alpha, 0) << "the background is transparent";
  // Each entry's position equals its id, which is what lets the check below index the palette with
  // kPgsIdText.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(palette[static_cast<std::size_t>(i)].id, i);
    EXPECT_EQ(palette[static_cast<std::size_t>(i)].alpha, 255) << "text, ring and outline are opaque";
  }
  EXPECT_EQ(palette[kPgsIdText], PgsPaletteEntry(kPgsIdText, ColorFromRGB(255, 255, 0), 255, TColourStandard::Bt709));
}

TEST(PgsDisplaySets, ShowThenClear) {
  TPgsObject object;
  object.x = 700;
  object.y = 950;
  object.width = 520;
  object.height = 90;
  // One clear line of 520 pixels: 520 is 0x208, so the bytes are 0x40 | 0x02 and 0x08. The test
  // only needs them to arrive unchanged in the object segment.
  object.rle = Bytes({0, 0x42, 0x08, 0, 0});
  const auto palette = SubtitlePgsPalette(ColorFromRGB(255, 255, 255), ColorFromRGB(128, 128, 128),
                                          ColorFromRGB(0, 0, 0), TColourStandard::Bt709);
  const auto shown = ParseSegments(PgsShowDisplaySet(90000, 0x0102, 1920, 1080, palette, object));
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].type, 0x16);
  EXPECT_EQ(shown[1].type, 0x17);
  EXPECT_EQ(shown[2].type, 0x14);
  EXPECT_EQ(shown[3].type, 0x15);
  EXPECT_EQ(shown[4].type, 0x80);
  // The decoder model at 1920 x 1080: the plane cleared in 5832 ticks, the 520 x 90 object decoded
  // in 264 (meanwhile), its window drawn in 132: decoding starts 5964 ticks before the PTS.
  const std::uint32_t dts = 90000 - 5964;
  // In segment order: composition, window, palette, object, end. With the DTS at 84036, the
  // window's PTS is 89868, the time its drawing starts, and the object is decoded at 84300, where
  // the end segment also lies.
  const std::pair<std::uint32_t, std::uint32_t> times[] = {
      {90000, dts}, {90000 - 132, dts}, {dts, dts}, {dts + 264, dts}, {dts + 264, dts + 264}};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].pts, times[i].first) << "segment " << i;
    EXPECT_EQ(shown[i].dts, times[i].second) << "segment " << i;
  }
  // Composition: 1920 x 1080, rate code, number 0x0102, epoch start, no palette update,
  // palette 0, one object: id 0, window 0, no flags, at (700, 950).
  EXPECT_EQ(shown[0].payload, Bytes({0x07, 0x80, 0x04, 0x38, 0x10, 0x01, 0x02, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                     0x00, 0x02, 0xBC, 0x03, 0xB6}));
  // Window: one window, id 0, at (700, 950), 520 x 90.
  EXPECT_EQ(shown[1].payload, Bytes({0x01, 0x00, 0x02, 0xBC, 0x03, 0xB6, 0x02, 0x08, 0x00, 0x5A}));
  // Palette: id 0, version 0, four entries of id, Y, Cr, Cb, alpha.
  ASSERT_EQ(shown[2].payload.size(), 2u + 4 * 5);
  // Two bytes of palette id and version come first, then the background entry. Cr stands before Cb
  // here, the reverse of the order in which the palette tests list them.
  EXPECT_EQ(shown[2].payload.substr(0, 7), Bytes({0, 0, 0, 16, 128, 128, 0}));
  EXPECT_EQ(shown[2].payload.substr(7, 5), Bytes({1, 235, 128, 128, 255}));
  EXPECT_EQ(shown[3].payload.substr(kPgsFirstObjectHeader), object.rle);

  // The object is passed for its place and size, which define the window to clear; no palette or
  // object segment is written.
  const auto cleared = ParseSegments(PgsClearDisplaySet(180000, 0x0103, 1920, 1080, object));
  ASSERT_EQ(cleared.size(), 3u);
  EXPECT_EQ(cleared[0].type, 0x16);
  EXPECT_EQ(cleared[1].type, 0x17);
  EXPECT_EQ(cleared[2].type, 0x80);
  EXPECT_EQ(cleared[0].pts, 180000u);
  // Only the 132 ticks for the 520 x 90 window count here, without the 5832 for the whole plane
  // that the epoch start needs.
  EXPECT_EQ(cleared[0].dts, 180000u - 132) << "the window is cleared from its DTS";
  EXPECT_EQ(cleared[2].pts, 180000u - 132);
  // The state byte is 0x00 instead of 0x80 and the object count is 0, so the eight bytes that
  // describe a placed object are absent: 11 bytes instead of 19.
  EXPECT_EQ(cleared[0].payload, Bytes({0x07, 0x80, 0x04, 0x38, 0x10, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00}))
      << "normal state, no object";
  // The window must match the one of the shown set, or the clearing would cover a different area.
  EXPECT_EQ(cleared[1].payload, shown[1].payload);
}

TEST(SupScaling, FontAndOffsetFollowTheFrameHeight) {
  struct Case {
    bool isPal;
    int lines;
    int fontPixels;
    int offset;
  };
  // 22 points are 29.33 pixels on the DVD frame; the offset is 30. The PAL frame is the base at
  // every frame rate (NTSC's too), so that the text takes the same share of the frame.
  const Case cases[] = {{true, 1080, 55, 56}, {true, 720, 37, 38},   {true, 576, 29, 30},
                        {true, 480, 24, 25},  {false, 1080, 55, 56}, {false, 480, 24, 25}};
  // Both values scale by lines / 576 and are then rounded. At 720 lines the font is 29.33 * 1.25 =
  // 36.67, so 37, and the offset is 37.5, so 38. Scaling the already rounded 29 would give 36.
  for (const Case &c : cases) {
    TRenderSettings settings;
    settings.isPal = c.isPal;
    settings.fontSize = 22;
    settings.bottomOffset = 30;
    settings.outlineWidth = 3;
    const TRenderSettings scaled = ScaledRenderSettings(settings, c.lines);
    EXPECT_EQ(scaled.fontPixelSize, c.fontPixels) << c.isPal << " " << c.lines;
    EXPECT_EQ(scaled.bottomOffset, c.offset) << c.isPal << " " << c.lines;
    // The outline width and the size in points pass through unscaled; the scaled font size goes
    // into fontPixelSize.
    EXPECT_EQ(scaled.outlineWidth, 3);
    EXPECT_EQ(scaled.fontSize, 22);
  }
  ASSERT_TRUE(SupFrameOfLines(1080));
  EXPECT_EQ(SupFrameOfLines(1080)->width, 1920);
  EXPECT_EQ(SupFrameOfLines(720)->width, 1280);
  EXPECT_EQ(SupFrameOfLines(576)->height, 576);
  // A height without a matching frame gives an empty result, so callers have to test it before
  // they use the frame.
  EXPECT_FALSE(SupFrameOfLines(1000));
}

} // namespace
