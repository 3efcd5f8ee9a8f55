// Byte-exact tests of TNibbleWriter.
#include <gtest/gtest.h>

#include "core/vobsub/NibbleWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Three nibbles already give two bytes: the half-filled byte is stored at once with a zero low
// half, so 0xC appears as 0xC0 and Size counts it.
TEST(NibbleWriter, FillsEachByteHighHalfFirst) {
  Bytes out;
  TNibbleWriter writer(out);
  writer.PutNibble(0xA);
  EXPECT_TRUE(writer.MidByte());
  writer.PutNibble(0xB);
  writer.PutNibble(0x1C); // only the low four bits count
  EXPECT_EQ(out, (Bytes{0xAB, 0xC0}));
  EXPECT_EQ(writer.Size(), 2u);
}

// A code goes out highest nibble first: 0x234 as three nibbles fills the low half of 0x12 and then
// makes 0x34.
TEST(NibbleWriter, MultiNibbleCodesStraddleBytes) {
  Bytes out;
  TNibbleWriter writer(out);
  writer.PutNibble(0x1);
  writer.PutNibbles(0x234, 3);
  writer.PutNibbles(0x5678, 4);
  EXPECT_EQ(out, (Bytes{0x12, 0x34, 0x56, 0x78}));
  // Up to fifteen at once, from a byte boundary and from a half byte; none is nothing.
  writer.PutNibbles(0x9ABCDEF01234567, TNibbleWriter::kMaxNibbles);
  writer.PutNibbles(0xFFFF, 0);
  writer.PutNibbles(0x89ABCDEF0123456, TNibbleWriter::kMaxNibbles);
  // 8 + 15 + 15 = 38 nibbles make 19 full bytes. Had the zero-length call changed the position,
  // the writer would be in mid-byte here.
  EXPECT_FALSE(writer.MidByte());
  EXPECT_EQ(out, (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                        0x12, 0x34, 0x56}));
}

TEST(NibbleWriter, AlignPadsHalfByteWithZeroAndIsIdleOnBoundary) {
  Bytes out;
  TNibbleWriter writer(out);
  writer.AlignToByte();
  EXPECT_TRUE(out.empty());
  writer.PutNibble(0xF);
  writer.AlignToByte();
  EXPECT_FALSE(writer.MidByte());
  // A second align adds nothing; otherwise a zero byte would stand between 0xF0 and 0x70.
  writer.AlignToByte();
  writer.PutNibble(0x7);
  EXPECT_EQ(out, (Bytes{0xF0, 0x70}));
}

// The half byte is closed with AlignToByte before whole bytes and words follow.
TEST(NibbleWriter, BytesAndWordsAreBigEndianAfterNibbles) {
  Bytes out;
  TNibbleWriter writer(out);
  writer.PutNibbles(0x9, 1);
  writer.AlignToByte();
  writer.PutWord(0x1234);
  writer.PutByte(0xFE);
  writer.PutWord(0x00FF);
  EXPECT_EQ(out, (Bytes{0x90, 0x12, 0x34, 0xFE, 0x00, 0xFF}));
}

} // namespace
