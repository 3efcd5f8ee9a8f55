// Pack, PES and padding layout of the picture stream.
#include "core/vobsub/ProgramStream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kPrivateStream1 = 0xBD;
constexpr std::uint8_t kPaddingStream = 0xBE;
constexpr std::size_t kPaddingHeaderSize = 6; // 00 00 01 BE + 2-byte length
constexpr std::size_t kMaxStuffing = 5;

std::uint8_t *PutStartCode(std::uint8_t *out, std::uint8_t streamId) {
  out[0] = 0x00;
  out[1] = 0x00;
  out[2] = 0x01;
  out[3] = streamId;
  return out + 4;
}

std::uint8_t *PutWord(std::uint8_t *out, std::size_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
  out[1] = static_cast<std::uint8_t>(value & 0xFF);
  return out + 2;
}

} // namespace

void WritePackHeader(std::uint8_t *out, std::uint64_t scr) {
  out = PutStartCode(out, 0xBA);
  // '01' SCR[32..30] marker SCR[29..28] | SCR[27..20] | SCR[19..15] marker SCR[14..13] |
  // SCR[12..5] | SCR[4..0] extension[8..7] (marker bit set, extension 0) | extension[6..0] marker.
  out[0] = static_cast<std::uint8_t>(0x44 | (scr >> 27 & 0x38) | (scr >> 28 & 0x03));
  out[1] = static_cast<std::uint8_t>(scr >> 20 & 0xFF);
  out[2] = static_cast<std::uint8_t>((scr >> 12 & 0xF8) | 0x04 | (scr >> 13 & 0x03));
  out[3] = static_cast<std::uint8_t>(scr >> 5 & 0xFF);
  out[4] = static_cast<std::uint8_t>((scr << 3 & 0xF8) | 0x04);
  out[5] = 0x01;
  // Program mux rate 25200 x 50 bytes/s with its two marker bits.
  out[6] = 0x01;
  out[7] = 0x89;
  out[8] = 0xC3;
  out[9] = 0xF8; // reserved bits, pack stuffing length 0
}

void WritePts(std::uint8_t *out, std::uint64_t pts) {
  out[0] = static_cast<std::uint8_t>(0x21 | (pts >> 29 & 0x0E)); // '0010' PTS[32..30] marker
  out[1] = static_cast<std::uint8_t>(pts >> 22 & 0xFF);
  out[2] = static_cast<std::uint8_t>((pts >> 14 & 0xFE) | 0x01);
  out[3] = static_cast<std::uint8_t>(pts >> 7 & 0xFF);
  out[4] = static_cast<std::uint8_t>((pts << 1 & 0xFE) | 0x01);
}

void AppendSpuPacks(std::vector<std::uint8_t> &stream, const std::uint8_t *spu, std::size_t spuSize, std::uint64_t pts,
                    int streamIndex) {
  std::size_t done = 0;
  bool first = true;
  while (first || done < spuSize) {
    const std::size_t capacity = first ? kFirstPackPayload : kContinuationPackPayload;
    const std::size_t payload = std::min(capacity, spuSize - done);
    const std::size_t left = capacity - payload;
    const std::size_t stuffing = (left >= 1 && left <= kMaxStuffing) ? left : 0;
    const std::size_t padding = left > kMaxStuffing ? left : 0;

    const std::size_t packStart = stream.size();
    stream.resize(packStart + kPackSize);
    std::uint8_t *out = stream.data() + packStart;
    WritePackHeader(out, pts);
    out += kPackHeaderSize;
    out = PutStartCode(out, kPrivateStream1);
    const std::size_t headerDataLength = (first ? 5 : 0) + stuffing;
    // PES length counts what follows it: flags (2), header data length (1), header data,
    // substream id (1) and the payload.
    out = PutWord(out, 3 + headerDataLength + 1 + payload);
    *out++ = 0x81;                // '10', not scrambled, no priority, not aligned, not copyright, original
    *out++ = first ? 0x80 : 0x00; // PTS only / nothing
    *out++ = static_cast<std::uint8_t>(headerDataLength);
    if (first) {
      WritePts(out, pts);
      out += 5;
    }
    std::memset(out, 0xFF, stuffing);
    out += stuffing;
    *out++ = static_cast<std::uint8_t>(kSubpictureSubstream + streamIndex);
    std::memcpy(out, spu + done, payload);
    out += payload;
    if (padding > 0) {
      out = PutStartCode(out, kPaddingStream);
      out = PutWord(out, padding - kPaddingHeaderSize);
      std::memset(out, 0xFF, padding - kPaddingHeaderSize);
    }
    done += payload;
    first = false;
  }
}
