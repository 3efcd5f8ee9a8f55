// Tests of the pack layer: PTS and SCR bytes, pack filling and each padding case.
#include <gtest/gtest.h>

#include <numeric>

#include "SpuTestDecoder.h"
#include "core/vobsub/ProgramStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// WritePts fills exactly five bytes of memory the caller provides.
Bytes Pts(std::uint64_t pts) {
  Bytes out(5);
  WritePts(out.data(), pts);
  return out;
}

// The buffer must hold kPackHeaderSize bytes, since WritePackHeader gets a bare pointer and no
// length.
Bytes PackHeader(std::uint64_t scr) {
  Bytes out(kPackHeaderSize);
  WritePackHeader(out.data(), scr);
  return out;
}

// The 33 bits are split 3/15/15, each group followed by a marker bit of 1. For 90000 the middle
// group is 2, giving 00 05, and the low group 0x5F90 gives BF 21. Bit 32 lands in the first byte
// and turns 0x21 into 0x29.
TEST(ProgramStream, PtsBytesCarryMarkersAndAll33Bits) {
  EXPECT_EQ(Pts(0), (Bytes{0x21, 0x00, 0x01, 0x00, 0x01}));
  EXPECT_EQ(Pts(90000), (Bytes{0x21, 0x00, 0x05, 0xBF, 0x21}));
  EXPECT_EQ(Pts((std::uint64_t{1} << 32) | 1), (Bytes{0x29, 0x00, 0x01, 0x00, 0x03}));
  EXPECT_EQ(Pts((std::uint64_t{1} << 33) - 1), (Bytes{0x2F, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Bytes 4 to 9 hold the SCR with its marker bits and a zero extension. 01 89 C3 is the mux rate
// 25200 in units of 50 bytes per second, followed by two marker bits. The last byte, F8, has its
// low three bits clear: no stuffing bytes follow.
TEST(ProgramStream, PackHeaderHasScrMarkersMuxRateAndNoStuffing) {
  EXPECT_EQ(PackHeader(0), (Bytes{0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8}));
  EXPECT_EQ(PackHeader(90000),
            (Bytes{0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x16, 0xFC, 0x84, 0x01, 0x01, 0x89, 0xC3, 0xF8}));
  EXPECT_EQ(PackHeader((std::uint64_t{1} << 33) - 1),
            (Bytes{0x00, 0x00, 0x01, 0xBA, 0x7F, 0xFF, 0xFF, 0xFF, 0xFC, 0x01, 0x01, 0x89, 0xC3, 0xF8}));
}

TEST(ProgramStream, FirstPackHeaderBytes) {
  // An SPU starts with its own size as a big-endian word, here 6.
  const Bytes spu = {0x00, 0x06, 0xAA, 0xBB, 0xCC, 0xDD};
  Bytes stream;
  AppendSpuPacks(stream, spu.data(), spu.size(), 90000);
  ASSERT_EQ(stream.size(), kPackSize);
  // The PES packet starts after the 14-byte pack header and is 21 bytes long: 6 for start code and
  // length, 3 for flags, 5 for the PTS, 1 for the sub-stream and 6 for the SPU. Its length field
  // counts just the last 15.
  const Bytes pes(stream.begin() + 14, stream.begin() + 35);
  EXPECT_EQ(pes, (Bytes{0x00, 0x00, 0x01, 0xBD, 0x00, 0x0F, // private stream 1, 15 bytes follow
                        0x81, 0x80, 0x05,                   // flags: PTS only; 5 header bytes
                        0x21, 0x00, 0x05, 0xBF, 0x21,       // PTS 90000
                        0x20,                               // substream 0
                        0x00, 0x06, 0xAA, 0xBB, 0xCC, 0xDD}));
  // The rest of the pack: a padding packet.
  const std::size_t padding = kPackSize - 35;
  EXPECT_EQ(Bytes(stream.begin() + 35, stream.begin() + 41),
            (Bytes{0x00, 0x00, 0x01, 0xBE, static_cast<std::uint8_t>((padding - 6) >> 8),
                   static_cast<std::uint8_t>((padding - 6) & 0xFF)}));
  EXPECT_TRUE(std::all_of(stream.begin() + 41, stream.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// One SPU size with the number of packs it must fill and the room left over, which decides between
// stuffing and a padding packet.
struct TPaddingCase {
  const char *name;
  std::size_t spuSize;
  std::size_t packs;
  std::size_t bytesLeft; // in the last pack before filling
};

// The first pack takes 2048 - 29 = 2019 SPU bytes, a continuation pack 2024 because it has no
// 5-byte PTS. A padding packet needs 6 bytes for its own header, so 1 to 5 spare bytes become
// stuffing inside the PES header instead.
TEST(ProgramStream, EveryPaddingCaseKeepsPacksFullAndTheSpuIntact) {
  const TPaddingCase cases[] = {
      {"fills the first pack exactly", 2019, 1, 0},
      {"1 byte left: stuffing", 2018, 1, 1},
      {"5 bytes left: stuffing", 2014, 1, 5},
      {"6 bytes left: empty padding packet", 2013, 1, 6},
      {"small SPU: long padding packet", 36, 1, 2019 - 36},
      {"fills two packs exactly", 2019 + 2024, 2, 0},
      {"one byte into a continuation pack", 2020, 2, 2023},
      {"4 bytes left in a continuation pack", 2019 + 2020, 2, 4},
      {"multi-pack with padding", 2019 + 2 * 2024 + 10, 4, 2014},
  };
  for (const TPaddingCase &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes spu(c.spuSize);
    // The counting bytes wrap round after 255; they make lost, doubled or swapped parts visible
    // after demuxing.
    std::iota(spu.begin(), spu.end(), std::uint8_t{7});
    // The size goes over the first two counting bytes, so the data starts like a real SPU.
    spu[0] = static_cast<std::uint8_t>(c.spuSize >> 8);
    spu[1] = static_cast<std::uint8_t>(c.spuSize & 0xFF);
    Bytes stream(kPackSize, 0); // an earlier pack: the SPU must start on the next boundary
    AppendSpuPacks(stream, spu.data(), spu.size(), 123456);
    ASSERT_EQ(stream.size(), kPackSize * (c.packs + 1));
    // Without the earlier pack, the offsets below count from the SPU's first pack.
    stream.erase(stream.begin(), stream.begin() + kPackSize);
    std::string error;
    const auto spus = qctest::DemuxSub(std::string(stream.begin(), stream.end()), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(spus.size(), 1u);
    EXPECT_EQ(spus[0].pts, 123456);
    EXPECT_EQ(spus[0].spu, spu);

    // In a pack, bytes 18 and 19 hold the PES length and byte 22 the length of the header data.
    // The length counts from byte 20, so 20 + pesLength is where the packet ends.
    const std::size_t last = (c.packs - 1) * kPackSize;
    const std::size_t headerDataLength = stream[last + 22];
    const std::size_t pesLength = stream[last + 18] << 8 | stream[last + 19];
    if (c.bytesLeft >= 6) {
      EXPECT_EQ(headerDataLength, c.packs == 1 ? 5u : 0u);
      // The padding packet must start right where the SPU data stops, and its length field leaves
      // out its own 6 bytes. With exactly 6 bytes left that field is 0.
      const std::size_t pad = last + kPackSize - c.bytesLeft;
      EXPECT_EQ(Bytes(stream.begin() + pad, stream.begin() + pad + 4), (Bytes{0, 0, 1, 0xBE}));
      EXPECT_EQ(stream[pad + 4] << 8 | stream[pad + 5], static_cast<int>(c.bytesLeft - 6));
      EXPECT_EQ(20 + pesLength, kPackSize - c.bytesLeft);
    } else {
      // Stuffing counts as header data, so a reader that skips by this length still lands on the
      // sub-stream byte.
      EXPECT_EQ(headerDataLength, (c.packs == 1 ? 5u : 0u) + c.bytesLeft);
      EXPECT_EQ(20 + pesLength, kPackSize) << "the PES packet reaches the pack end";
      // Byte 23 is the first of the header data; in a first pack the 5 PTS bytes come before the
      // stuffing.
      const std::size_t stuffing = last + 23 + (c.packs == 1 ? 5 : 0);
      for (std::size_t i = 0; i < c.bytesLeft; ++i) {
        EXPECT_EQ(stream[stuffing + i], 0xFF);
      }
    }
    for (std::size_t pack = 1; pack < c.packs; ++pack) {
      EXPECT_EQ(stream[pack * kPackSize + 21], 0x00) << "continuation packs carry no PTS";
    }
  }
}

} // namespace
