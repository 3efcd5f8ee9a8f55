// DVD sub-picture (SPU) encoding stages.
#include "core/vobsub/SpuEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "core/common/Errors.h"
#include "core/common/Simd.h"

namespace {

// Control commands.
constexpr std::uint8_t kCmdForcedStart = 0x00;
constexpr std::uint8_t kCmdStart = 0x01;
constexpr std::uint8_t kCmdStop = 0x02;
constexpr std::uint8_t kCmdPalette = 0x03;
constexpr std::uint8_t kCmdContrast = 0x04;
constexpr std::uint8_t kCmdArea = 0x05;
constexpr std::uint8_t kCmdFieldOffsets = 0x06;
constexpr std::uint8_t kCmdEnd = 0xFF;

constexpr int kMaxRun = 255;

constexpr bool MappingMatchesTable() {
  for (unsigned index = 0; index < 4; ++index) {
    if ((index ^ (((index >> 1) & 1) ^ 1)) != kSpuValueOfPictureIndex[index]) {
      return false;
    }
  }
  return true;
}
static_assert(MappingMatchesTable(), "SpuValueOfIndex computes kSpuValueOfPictureIndex");

constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
// Moves the high bit of byte k to bit 56 + k; no two products meet, so nothing carries.
constexpr std::uint64_t kGatherHighBits = 0x0002040810204081ULL;
// Pixels whose run starts are found in one go (a multiple of 64).
constexpr int kBlockPixels = 512;

// Eight pixels with pixel k in byte k (bits 8k to 8k + 7), whatever the machine's byte order.
std::uint64_t LoadEight(const std::uint8_t *values) {
  std::uint64_t eight = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&eight, values, sizeof eight);
  } else {
    for (int k = 7; k >= 0; --k) {
      eight = eight << 8 | values[k];
    }
  }
  return eight;
}

// Bit x - from of starts set where a new run begins at pixel x (its value differs from the one
// before), for from <= x < to; from is a multiple of 64 and to - from at most kBlockPixels. The
// pixels are compared many at a time, independently of each other, so no run waits for the end
// of the one before it.
void MarkRunStarts(const std::uint8_t *values, int from, int to, std::uint64_t *starts) {
  int x = from;
#if defined(QUILLCRAFT_SSE2)
  // Sixteen pixels against their left neighbours in one compare, a word of 64 at a time; from is
  // a multiple of 64.
  const auto changedOfSixteen = [values](int at, __m128i before) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + at));
    return static_cast<std::uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, before)) & 0xFFFF);
  };
  const auto leftOf = [values](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + at - 1)); };
  if (x == 0 && to >= 64) {
    // The line's first pixel is its own left neighbour.
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values));
    const __m128i shifted = _mm_or_si128(_mm_slli_si128(first, 1), _mm_and_si128(first, _mm_cvtsi32_si128(0xFF)));
    starts[0] = changedOfSixteen(0, shifted) | changedOfSixteen(16, leftOf(16)) << 16 |
                changedOfSixteen(32, leftOf(32)) << 32 | changedOfSixteen(48, leftOf(48)) << 48;
    x = 64;
  }
  if (x > 0) {
    for (; x + 64 <= to; x += 64) {
      starts[(x - from) >> 6] = changedOfSixteen(x, leftOf(x)) | changedOfSixteen(x + 16, leftOf(x + 16)) << 16 |
                                changedOfSixteen(x + 32, leftOf(x + 32)) << 32 |
                                changedOfSixteen(x + 48, leftOf(x + 48)) << 48;
    }
    for (; x + 16 <= to; x += 16) {
      starts[(x - from) >> 6] |= changedOfSixteen(x, leftOf(x)) << ((x - from) & 63);
    }
  }
#endif
  for (; x + 8 <= to; x += 8) {
    const std::uint64_t eight = LoadEight(values + x);
    // Each pixel's left neighbour; the line's first pixel is its own.
    const std::uint64_t before = x > 0 ? LoadEight(values + x - 1) : (eight << 8 | (eight & 0xFF));
    const std::uint64_t diff = eight ^ before;
    const std::uint64_t changed = (((diff & kLowSevenBits) + kLowSevenBits) | diff) & kHighBits;
    const int at = x - from;
    starts[at >> 6] |= ((changed * kGatherHighBits) >> 56) << (at & 63);
  }
  for (; x < to; ++x) {
    if (x > 0 && values[x] != values[x - 1]) {
      const int at = x - from;
      starts[at >> 6] |= std::uint64_t{1} << (at & 63);
    }
  }
}

// The length in bits of the code of a run of 1 to 255 pixels: a nibble for each two bits of the
// run's length, and one for the value.
struct TRunCodeBits {
  std::uint8_t of[kMaxRun + 1];
};
constexpr TRunCodeBits MakeRunCodeBits() {
  TRunCodeBits bits{};
  for (unsigned run = 1; run <= kMaxRun; ++run) {
    bits.of[run] = static_cast<std::uint8_t>(4 * ((std::bit_width(run) + 1) / 2));
  }
  return bits;
}
constexpr TRunCodeBits kRunCodeBits = MakeRunCodeBits();

// Run codes written straight into memory through a 64-bit register, four bytes at a time, for
// lines whose room is made beforehand. Each run costs a few shifts and no branch on its length.
class TRunBits {
public:
  explicit TRunBits(std::uint8_t *out) : m_out(out) {}

  // A run of any length; one that ends the line and is too long for one code is written as
  // 00000000000000CC, "to the end of the line".
  void PutRuns(int run, unsigned value, bool endsLine) {
    if (endsLine && run > kMaxRun) {
      Put(value, 16);
      return;
    }
    for (; run > kMaxRun; run -= kMaxRun) {
      PutRun(kMaxRun, value);
    }
    PutRun(run, value);
  }
  // Ends the line on a byte boundary; returns where the next line starts.
  std::uint8_t *EndLine() {
    if (m_bits % 8 != 0) {
      m_codes <<= 4;
      m_bits += 4;
    }
    for (; m_bits > 0; m_bits -= 8) {
      *m_out++ = static_cast<std::uint8_t>(m_codes >> (m_bits - 8));
    }
    m_codes = 0;
    return m_out;
  }

private:
  // Minimal code for a run of 1-255 pixels of one value: nnCC (1-3), 00nnnnCC (4-15),
  // 0000nnnnnnCC (16-63), 000000nnnnnnnnCC (64-255); the leading zero nibbles make the length.
  void PutRun(int run, unsigned value) { Put(static_cast<unsigned>(run) << 2 | value, kRunCodeBits.of[run]); }
  void Put(unsigned code, int bits) {
    m_codes = m_codes << bits | code;
    m_bits += bits;
    if (m_bits >= 32) {
      m_bits -= 32;
      const auto word = static_cast<std::uint32_t>(m_codes >> m_bits);
      m_out[0] = static_cast<std::uint8_t>(word >> 24);
      m_out[1] = static_cast<std::uint8_t>(word >> 16);
      m_out[2] = static_cast<std::uint8_t>(word >> 8);
      m_out[3] = static_cast<std::uint8_t>(word);
      m_out += 4;
    }
  }

  std::uint8_t *m_out;
  std::uint64_t m_codes = 0;
  int m_bits = 0; // codes in m_codes not yet written, in bits (below 32 between calls)
};

// The most bytes one line's codes take: a nibble a pixel, and the alignment.
std::size_t MostLineBytes(int width) {
  return static_cast<std::size_t>(width) / 2 + 8;
}

// One line's codes through TRunBits; returns where the next line starts.
template <typename ValueOf>
std::uint8_t *EncodeLineBits(const std::uint8_t *pixels, int width, std::uint8_t *out, ValueOf valueOf) {
  TRunBits codes(out);
  int runStart = 0;
  for (int block = 0; block < width; block += kBlockPixels) {
    std::uint64_t starts[kBlockPixels / 64] = {};
    const int blockEnd = std::min(width, block + kBlockPixels);
    MarkRunStarts(pixels, block, blockEnd, starts);
    for (int word = 0; word * 64 < blockEnd - block; ++word) {
      for (std::uint64_t bits = starts[word]; bits != 0; bits &= bits - 1) {
        const int x = block + word * 64 + __builtin_ctzll(bits); // bits is not 0
        codes.PutRuns(x - runStart, valueOf(pixels[runStart]), false);
        runStart = x;
      }
    }
  }
  if (width > 0) {
    codes.PutRuns(width - runStart, valueOf(pixels[runStart]), true);
  }
  return codes.EndLine();
}

// kSpuValueOfPictureIndex as arithmetic (swaps 0 and 1), so that loops over it vectorise.
unsigned SpuValueOfIndex(unsigned index) {
  return index ^ (((index >> 1) & 1) ^ 1);
}

// The first pixel of a picture row whose colour index is above 3, as a TFormatError.
[[noreturn]] void RefuseColourIndex(const TIndexedPicture &picture, const TPixelRect &rect, int y,
                                    const std::string &pictureName) {
  const std::uint8_t *source = &picture.pixels[static_cast<std::size_t>(rect.y + y) * picture.width + rect.x];
  const int x = static_cast<int>(
      std::find_if(source, source + rect.width, [](std::uint8_t index) { return index > 3; }) - source);
  throw TFormatError(pictureName + ": colour index " + std::to_string(source[x]) + " at pixel (" +
                     std::to_string(rect.x + x) + ", " + std::to_string(rect.y + y) +
                     "); subtitle pictures use only the indices 0 to 3");
}

// Whether a row of colour indices holds only 0 to 3.
bool RowHasOnlyFourColours(const std::uint8_t *source, int width) {
  std::uint64_t seen = 0;
  int x = 0;
#if defined(QUILLCRAFT_SSE2)
  __m128i seenSixteen = _mm_setzero_si128();
  for (; x + 16 <= width; x += 16) {
    seenSixteen = _mm_or_si128(seenSixteen, _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + x)));
  }
  seen = static_cast<std::uint64_t>(_mm_cvtsi128_si64(seenSixteen)) |
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(seenSixteen, seenSixteen)));
#endif
  for (; x + 8 <= width; x += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, source + x, sizeof eight);
    seen |= eight;
  }
  for (; x < width; ++x) {
    seen |= source[x];
  }
  return (seen & 0xFCFCFCFCFCFCFCFCULL) == 0;
}

std::uint8_t HighLow(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint8_t>((high & 0x0F) << 4 | (low & 0x0F));
}

} // namespace

std::vector<std::uint8_t> PictureToSpuValues(const TIndexedPicture &picture, const TPixelRect &rect,
                                             const std::string &pictureName) {
  std::vector<std::uint8_t> values(static_cast<std::size_t>(rect.width) * rect.height);
  std::uint8_t *target = values.data();
  for (int y = 0; y < rect.height; ++y) {
    const std::uint8_t *source = &picture.pixels[static_cast<std::size_t>(rect.y + y) * picture.width + rect.x];
    if (!RowHasOnlyFourColours(source, rect.width)) {
      RefuseColourIndex(picture, rect, y, pictureName);
    }
    for (int x = 0; x < rect.width; ++x) {
      target[x] = static_cast<std::uint8_t>(SpuValueOfIndex(source[x]));
    }
    target += rect.width;
  }
  return values;
}

void EncodeRleLine(const std::uint8_t *values, int width, TNibbleWriter &out) {
  out.AlignToByte();
  std::vector<std::uint8_t> &bytes = out.Bytes();
  const std::size_t start = bytes.size();
  bytes.resize(start + MostLineBytes(width));
  const std::uint8_t *end = EncodeLineBits(values, width, bytes.data() + start, [](unsigned value) { return value; });
  bytes.resize(static_cast<std::size_t>(end - bytes.data()));
}

void EncodeField(const std::uint8_t *values, int width, int height, int firstLine, TNibbleWriter &out) {
  for (int y = firstLine; y < height; y += 2) {
    EncodeRleLine(values + static_cast<std::size_t>(y) * width, width, out);
  }
}

std::uint16_t StopDateFromMs(std::int64_t durationMs) {
  if (durationMs <= 0) {
    return 0;
  }
  // ms x 90 ticks per ms / 1024 ticks per unit, rounded down: a player that ends the picture at
  // the next frame boundary after the stop date then never shows it a frame too long.
  const std::int64_t units = durationMs * 90 / kSpuDateUnitTicks;
  return static_cast<std::uint16_t>(units > kMaxSpuDate ? kMaxSpuDate : units);
}

std::size_t AppendControlSequences(std::vector<std::uint8_t> &spu, const TSpuControl &control) {
  const std::size_t first = spu.size();
  constexpr std::size_t kStartSequenceSize = 24;
  const std::size_t stop = first + kStartSequenceSize;
  TNibbleWriter out(spu);
  // Start sequence.
  out.PutWord(0);                                // date
  out.PutWord(static_cast<std::uint16_t>(stop)); // next sequence
  out.PutByte(control.forced ? kCmdForcedStart : kCmdStart);
  const auto &p = control.paletteEntry;
  out.PutByte(kCmdPalette);
  out.PutByte(HighLow(p[3], p[2]));
  out.PutByte(HighLow(p[1], p[0]));
  const auto &c = control.contrast;
  out.PutByte(kCmdContrast);
  out.PutByte(HighLow(c[3], c[2]));
  out.PutByte(HighLow(c[1], c[0]));
  // Area: x1, x2, y1, y2 as four 12-bit numbers.
  out.PutByte(kCmdArea);
  out.PutByte(static_cast<std::uint8_t>(control.x1 >> 4));
  out.PutByte(static_cast<std::uint8_t>((control.x1 & 0x0F) << 4 | (control.x2 >> 8 & 0x0F)));
  out.PutByte(static_cast<std::uint8_t>(control.x2 & 0xFF));
  out.PutByte(static_cast<std::uint8_t>(control.y1 >> 4));
  out.PutByte(static_cast<std::uint8_t>((control.y1 & 0x0F) << 4 | (control.y2 >> 8 & 0x0F)));
  out.PutByte(static_cast<std::uint8_t>(control.y2 & 0xFF));
  out.PutByte(kCmdFieldOffsets);
  out.PutWord(control.field1Offset);
  out.PutWord(control.field2Offset);
  out.PutByte(kCmdEnd);
  // Stop sequence; the last sequence points to itself.
  out.PutWord(control.stopDate);
  out.PutWord(static_cast<std::uint16_t>(stop));
  out.PutByte(kCmdStop);
  out.PutByte(kCmdEnd);
  return stop;
}

namespace {

// spumux codes at most this many bits of run-length codes for one line of a sub-picture (no more
// than the line's two bits a pixel uncoded); a picture with a line of more it refuses.
constexpr std::size_t kMostLineBits = 1440;

// The refusal of a line whose codes take more than a player reads.
void CheckLineBits(std::size_t bytes, int line, const std::string &what) {
  if (bytes * 8 > kMostLineBits) {
    throw TFormatError(what + ": line " + std::to_string(line + 1) + " of the sub-picture takes " +
                       std::to_string(bytes * 8) + " bits of run-length codes, more than the " +
                       std::to_string(kMostLineBits) +
                       " spumux takes for one line (a picture of very fine detail; a smaller size or outline gives "
                       "fewer runs)");
  }
}

// A whole SPU around its two fields, each written by encodeField(firstLine, out, spu): through the
// writer, or straight onto the end of spu (the writer is at a byte boundary between fields).
template <typename EncodeFieldOf>
std::vector<std::uint8_t> AssembleFields(TSpuControl control, const std::string &what, EncodeFieldOf encodeField) {
  const int width = control.x2 - control.x1 + 1;
  const int height = control.y2 - control.y1 + 1;
  std::vector<std::uint8_t> spu;
  spu.reserve(static_cast<std::size_t>(width) * height / 4 + 64);
  TNibbleWriter out(spu);
  out.PutWord(0); // size, filled in below
  out.PutWord(0); // offset of the first control sequence, filled in below
  const std::size_t field1 = spu.size();
  encodeField(0, out, spu);
  const std::size_t field2 = spu.size();
  encodeField(1, out, spu);
  const std::size_t controlStart = spu.size();
  // Offsets past 16 bits only happen in an SPU that is refused below.
  control.field1Offset = static_cast<std::uint16_t>(field1);
  control.field2Offset = static_cast<std::uint16_t>(field2);
  AppendControlSequences(spu, control);
  if (spu.size() % 2 != 0) {
    spu.push_back(0xFF);
  }
  if (spu.size() > kMaxSpuSize) {
    throw TFormatError(what + ": the encoded sub-picture takes " + std::to_string(spu.size()) +
                       " bytes, more than the 65535 a sub-picture can hold");
  }
  spu[0] = static_cast<std::uint8_t>(spu.size() >> 8);
  spu[1] = static_cast<std::uint8_t>(spu.size() & 0xFF);
  spu[2] = static_cast<std::uint8_t>(controlStart >> 8);
  spu[3] = static_cast<std::uint8_t>(controlStart & 0xFF);
  return spu;
}

} // namespace

std::vector<std::uint8_t> AssembleSpu(const std::uint8_t *values, TSpuControl control, const std::string &what) {
  const int width = control.x2 - control.x1 + 1;
  const int height = control.y2 - control.y1 + 1;
  return AssembleFields(control, what, [&](int firstLine, TNibbleWriter &out, std::vector<std::uint8_t> &) {
    EncodeField(values, width, height, firstLine, out);
  });
}

std::vector<std::uint8_t> AssembleSpuOfPicture(const TIndexedPicture &picture, const TPixelRect &rect,
                                               const TSpuControl &control, const std::string &pictureName) {
  const auto row = [&](int y) {
    return &picture.pixels[static_cast<std::size_t>(rect.y + y) * picture.width + rect.x];
  };
  for (int y = 0; y < rect.height; ++y) {
    if (!RowHasOnlyFourColours(row(y), rect.width)) {
      RefuseColourIndex(picture, rect, y, pictureName);
    }
  }
  return AssembleFields(control, pictureName, [&](int firstLine, TNibbleWriter &, std::vector<std::uint8_t> &spu) {
    // The field is coded into this thread's room for the longest one, and only the bytes it
    // takes are copied (a field of text takes a fraction of its room, which is never cleared).
    thread_local std::unique_ptr<std::uint8_t[]> room;
    thread_local std::size_t roomSize = 0;
    const std::size_t most = MostLineBytes(rect.width) * static_cast<std::size_t>((rect.height - firstLine + 1) / 2);
    if (roomSize < most) {
      room.reset(new std::uint8_t[most]);
      roomSize = most;
    }
    std::uint8_t *at = room.get();
    for (int y = firstLine; y < rect.height; y += 2) {
      // The indices were checked above, so the table lookup stays inside it.
      at = EncodeLineBits(row(y), rect.width, at,
                          [](unsigned index) { return unsigned{kSpuValueOfPictureIndex[index]}; });
    }
    spu.insert(spu.end(), room.get(), at);
  });
}

void CheckSubpictureLines(const TIndexedPicture &picture, const std::string &what) {
  std::vector<std::uint8_t> room(MostLineBytes(picture.width));
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t *row = &picture.pixels[static_cast<std::size_t>(y) * picture.width];
    // Only the lengths of the runs count, whatever their colours: any value stands for itself.
    const std::uint8_t *end = EncodeLineBits(row, picture.width, room.data(), [](unsigned value) { return value & 3; });
    CheckLineBits(static_cast<std::size_t>(end - room.data()), y, what);
  }
}
