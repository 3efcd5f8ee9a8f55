// Blu-ray presentation graphics segments and display sets.
#include "core/sup/PgsSegments.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/common/Simd.h"
#include "core/render/BmpWriter.h"

namespace {

void PutByte(std::string &out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
}

void Put16(std::string &out, unsigned value) {
  PutByte(out, value >> 8);
  PutByte(out, value);
}

void Put24(std::string &out, unsigned value) {
  PutByte(out, value >> 16);
  Put16(out, value);
}

void Put32(std::string &out, std::uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value);
}

constexpr unsigned kFrameRateCode = 0x10;   // the composition's frame-rate byte, as every writer sets it
constexpr unsigned kEpochStart = 0x80;      // composition state: a new epoch, everything defined anew
constexpr unsigned kNormalCase = 0x00;      // composition state: an update within the epoch
constexpr unsigned kForcedOnFlag = 0x40;    // composition object flag: shown even when only forced ones are
constexpr unsigned kFirstInSequence = 0x80; // object segment sequence flags
constexpr unsigned kLastInSequence = 0x40;
constexpr unsigned kPaletteId = 0;
constexpr unsigned kMaxRun = 16383; // 14 bits of run length

// Presentation composition: frame width (2), height (2), frame rate (1), composition number (2),
// composition state (1), palette update flag (1), palette id (1), object count (1), then per
// object: object id (2), window id (1), cropped/forced flags (1), x (2), y (2).
std::string CompositionPayload(const TPgsDisplaySet &set) {
  std::string payload;
  Put16(payload, static_cast<unsigned>(set.frameWidth));
  Put16(payload, static_cast<unsigned>(set.frameHeight));
  PutByte(payload, kFrameRateCode);
  Put16(payload, set.compositionNumber);
  PutByte(payload, set.IsShown() ? kEpochStart : kNormalCase);
  PutByte(payload, 0x00); // no palette-only update
  PutByte(payload, kPaletteId);
  PutByte(payload, static_cast<unsigned>(set.objects.size()));
  for (std::size_t i = 0; i < set.objects.size(); ++i) {
    const TPgsObject &object = set.objects[i];
    Put16(payload, static_cast<unsigned>(i));               // object id
    PutByte(payload, static_cast<unsigned>(i));             // window id
    PutByte(payload, object.forced ? kForcedOnFlag : 0x00); // never cropped
    Put16(payload, static_cast<unsigned>(object.x));
    Put16(payload, static_cast<unsigned>(object.y));
  }
  return payload;
}

// Window definition: window count (1), then per window id (1), x (2), y (2), width (2), height (2).
std::string WindowPayload(const std::vector<TPgsObject> &windows) {
  std::string payload;
  PutByte(payload, static_cast<unsigned>(windows.size()));
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const TPgsObject &window = windows[i];
    PutByte(payload, static_cast<unsigned>(i));
    Put16(payload, static_cast<unsigned>(window.x));
    Put16(payload, static_cast<unsigned>(window.y));
    Put16(payload, static_cast<unsigned>(window.width));
    Put16(payload, static_cast<unsigned>(window.height));
  }
  return payload;
}

// Palette: palette id (1), version (1), then per entry id, Y, Cr, Cb, alpha (one byte each).
std::string PalettePayload(const std::vector<TPgsPaletteEntry> &palette) {
  std::string payload(2 + 5 * palette.size(), '\0');
  payload[0] = static_cast<char>(kPaletteId);
  payload[1] = 0;
  char *at = payload.data() + 2;
  for (const TPgsPaletteEntry &entry : palette) {
    *at++ = static_cast<char>(entry.id);
    *at++ = static_cast<char>(entry.y);
    *at++ = static_cast<char>(entry.cr);
    *at++ = static_cast<char>(entry.cb);
    *at++ = static_cast<char>(entry.alpha);
  }
  return payload;
}

// Writes the codes of one run at out, returning the end; at most 4 bytes per 16383 pixels, or
// 2 per pixel for runs of one or two.
unsigned char *PutRun(unsigned char *out, std::uint8_t id, unsigned length) {
  while (length > 0) {
    const unsigned run = std::min(length, kMaxRun);
    length -= run;
    if (id == 0) {
      *out++ = 0;
      if (run < 64) {
        *out++ = static_cast<unsigned char>(run);
      } else {
        *out++ = static_cast<unsigned char>(0x40 | run >> 8);
        *out++ = static_cast<unsigned char>(run);
      }
    } else if (run < 3) {
      for (unsigned i = 0; i < run; ++i) {
        *out++ = id;
      }
    } else {
      *out++ = 0;
      if (run < 64) {
        *out++ = static_cast<unsigned char>(0x80 | run);
      } else {
        *out++ = static_cast<unsigned char>(0xC0 | run >> 8);
        *out++ = static_cast<unsigned char>(run);
      }
      *out++ = id;
    }
  }
  return out;
}

// One line's pixels as bit words. Bit x of `same` is set when pixel x equals pixel x + 1 on the
// line; bit x of `coded` when a run starts at x that takes a run code: a transparent one, or one of
// three or more of a colour. Every other pixel outside such runs (a coloured run of one or two) is
// its own code. Bits past the line's end are clear.
struct TLineBits {
  std::vector<std::uint64_t> same;
  std::vector<std::uint64_t> coded;
};

// What a picture's byte values stand for: palette id of[v] (v itself when of is null); the values
// from clearFrom to clearTo are the ones whose id is 0, transparent.
struct TPixelIds {
  const std::uint8_t *of = nullptr;
  std::uint8_t clearFrom = 0;
  std::uint8_t clearTo = 0;
};

// Bit i of the answers: pixel i equals pixel i + 1, pixel i is transparent; for 64 pixels at row.
#if defined(QUILLCRAFT_AVX2)
QUILLCRAFT_TARGET_AVX2 inline void MarkSixtyFourWide(const uchar *row, TPixelIds ids, std::uint64_t &same,
                                                     std::uint64_t &clear) {
  const __m256i from = _mm256_set1_epi8(static_cast<char>(ids.clearFrom));
  const __m256i to = _mm256_set1_epi8(static_cast<char>(ids.clearTo));
  std::uint64_t equal = 0;
  std::uint64_t transparent = 0;
  for (int half = 0; half < 2; ++half) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + 32 * half));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + 32 * half + 1));
    const __m256i inRange = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(here, from), here),
                                             _mm256_cmpeq_epi8(_mm256_min_epu8(here, to), here));
    equal |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, next))))
             << (32 * half);
    transparent |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(inRange))) << (32 * half);
  }
  same = equal;
  clear = transparent;
}

QUILLCRAFT_TARGET_AVX2 void MarkWordsWide(const uchar *row, std::size_t words, TPixelIds ids, std::uint64_t *same,
                                          std::uint64_t *clear) {
  for (std::size_t k = 0; k < words; ++k) {
    MarkSixtyFourWide(row + 64 * k, ids, same[k], clear[k]);
  }
}
#endif

void MarkSixtyFour(const uchar *row, TPixelIds ids, std::uint64_t &same, std::uint64_t &clear) {
  std::uint64_t equal = 0;
  std::uint64_t transparent = 0;
#if defined(QUILLCRAFT_SSE2)
  const __m128i from = _mm_set1_epi8(static_cast<char>(ids.clearFrom));
  const __m128i to = _mm_set1_epi8(static_cast<char>(ids.clearTo));
  for (int quarter = 0; quarter < 4; ++quarter) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 16 * quarter));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 16 * quarter + 1));
    const __m128i inRange = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(here, from), here),
                                          _mm_cmpeq_epi8(_mm_min_epu8(here, to), here));
    equal |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next))) << (16 * quarter);
    transparent |= static_cast<std::uint64_t>(_mm_movemask_epi8(inRange)) << (16 * quarter);
  }
#else
  for (int i = 0; i < 64; ++i) {
    equal |= static_cast<std::uint64_t>(row[i] == row[i + 1]) << i;
    transparent |= static_cast<std::uint64_t>(row[i] >= ids.clearFrom && row[i] <= ids.clearTo) << i;
  }
#endif
  same = equal;
  clear = transparent;
}

// The bits of a line of width (at least 1) pixels at row, which is readable up to row[width + 63].
void MarkLine(const uchar *row, int width, TPixelIds ids, TLineBits &bits) {
  const std::size_t used = (static_cast<std::size_t>(width) + 63) / 64;
  bits.same.resize(used + 1);
  bits.coded.resize(used + 1);
  std::uint64_t *same = bits.same.data();
  std::uint64_t *coded = bits.coded.data(); // the transparent pixels for now
#if defined(QUILLCRAFT_AVX2)
  if (HasAvx2()) {
    MarkWordsWide(row, used, ids, same, coded);
  } else
#endif
  {
    for (std::size_t k = 0; k < used; ++k) {
      MarkSixtyFour(row + 64 * k, ids, same[k], coded[k]);
    }
  }
  same[used] = 0;
  coded[used] = 0;
  // Nothing past the line's end, and the last pixel has no next one on the line.
  const auto inLast = static_cast<unsigned>(width - 64 * static_cast<int>(used - 1)); // 1..64
  const std::uint64_t onLine = inLast == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inLast) - 1;
  same[used - 1] &= onLine >> 1;
  coded[used - 1] &= onLine;
  // A run starts where a pixel differs from the one before it (and at the line's start); one of a
  // colour is three or more long when pixel x equals x + 1 and x + 1 equals x + 2.
  std::uint64_t previous = 0;
  for (std::size_t k = 0; k < used; ++k) {
    const std::uint64_t starts = ~(same[k] << 1 | previous >> 63);
    const std::uint64_t long3 = same[k] & (same[k] >> 1 | same[k + 1] << 63);
    previous = same[k];
    coded[k] = starts & (coded[k] | long3);
  }
}

// The last pixel of the run that starts at x: the first clear bit of same from x on.
inline __attribute__((always_inline)) int RunEnd(const std::uint64_t *same, int x) {
  for (;;) {
    const int shift = x & 63;
    const int ones = std::countr_one(same[x >> 6] >> shift);
    if (ones < 64 - shift) {
      return x + ones;
    }
    x += 64 - shift;
  }
}

// Puts the ids of count pixels at `from` as their own codes; out has room for 15 more bytes.
template <bool kMapped>
inline __attribute__((always_inline)) unsigned char *PutPixels(unsigned char *out, const uchar *from, int count,
                                                               const std::uint8_t *idOf) {
  if constexpr (kMapped) {
    for (int i = 0; i < count; ++i) {
      out[i] = idOf[from[i]];
    }
    return out + count;
  }
  // Most stretches between run codes are a few pixels of an edge: one copy.
  std::memcpy(out, from, 16);
  for (int i = 16; i < count; i += 16) {
    std::memcpy(out + i, from + i, 16);
  }
  return out + count;
}

// The code of a transparent run or of one of three or more of a colour, at most 16383 long; four
// bytes are written, and the code's length is returned.
inline __attribute__((always_inline)) unsigned PutRunCode(unsigned char *out, std::uint8_t id, unsigned length) {
  const unsigned coloured = id != 0 ? 1 : 0;
  std::uint32_t code = 0; // the bytes in order, the first one lowest
  unsigned size = 0;
  if (length < 64) {
    code = (coloured << 7 | length) << 8 | std::uint32_t{id} << 16;
    size = 2 + coloured;
  } else {
    code = (coloured << 7 | 0x40 | length >> 8) << 8 | (length & 0xFF) << 16 | std::uint32_t{id} << 24;
    size = 3 + coloured;
  }
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(out, &code, sizeof code);
  return size;
}

// The palette id of a pixel's value: looked up when kMapped, else the value itself.
template <bool kMapped>
inline std::uint8_t IdOf(const std::uint8_t *of, uchar value) {
  if constexpr (kMapped) {
    return of[value];
  } else {
    static_cast<void>(of);
    return value;
  }
}

// Appends the codes of a picture whose line y starts at lines + y * stride, its byte values
// standing for the palette ids `ids` gives (looked up when kMapped, else the values themselves).
template <bool kMapped>
inline __attribute__((always_inline)) void AppendRleOf(std::string &out, const uchar *lines, std::size_t stride,
                                                       int width, int height, TPixelIds ids) {
  // Two bytes per pixel at most (a lone transparent pixel), each line's end, and room for writing
  // sixteen bytes at a time; the codes are made in the thread's own buffer, which keeps its size,
  // so that no picture pays for clearing room it does not fill.
  thread_local std::vector<unsigned char> codes;
  thread_local std::vector<uchar> row;
  thread_local TLineBits bits;
  const std::size_t most = (2 * static_cast<std::size_t>(width) + 2) * static_cast<std::size_t>(height) + 16;
  if (codes.size() < most) {
    codes.resize(most);
  }
  // Each line is read from a copy with room after it, so that 64 pixels can be read past any place
  // on it.
  if (row.size() < static_cast<std::size_t>(width) + 80) {
    row.resize(static_cast<std::size_t>(width) + 80);
  }
  unsigned char *const begin = codes.data();
  unsigned char *at = begin;
  for (int y = 0; y < height; ++y) {
    uchar *pixels = row.data();
    std::memcpy(pixels, lines + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width));
    if (width > static_cast<int>(kMaxRun)) {
      // Runs may need more than one code: pixel by pixel.
      for (int x = 0; x < width;) {
        int end = x + 1;
        while (end < width && pixels[end] == pixels[x]) {
          ++end;
        }
        at = PutRun(at, IdOf<kMapped>(ids.of, pixels[x]), static_cast<unsigned>(end - x));
        x = end;
      }
    } else if (width > 0) {
      MarkLine(pixels, width, ids, bits);
      // From one run code to the next, the pixels between are their own codes.
      int x = 0;
      const std::uint64_t *coded = bits.coded.data();
      const std::uint64_t *same = bits.same.data();
      for (int k = 0; 64 * k < width; ++k) {
        for (std::uint64_t starts = coded[k]; starts != 0; starts &= starts - 1) {
          // Runs start after the one before ends, so x <= start.
          const int start = 64 * k + std::countr_zero(starts);
          at = PutPixels<kMapped>(at, pixels + x, start - x, ids.of);
          x = RunEnd(same, start) + 1;
          at += PutRunCode(at, IdOf<kMapped>(ids.of, pixels[start]), static_cast<unsigned>(x - start));
        }
      }
      at = PutPixels<kMapped>(at, pixels + x, width - x, ids.of);
    }
    *at++ = 0;
    *at++ = 0;
  }
  out.append(reinterpret_cast<const char *>(begin), static_cast<std::size_t>(at - begin));
}

#if defined(QUILLCRAFT_AVX2)
// The same with the bit instructions of AVX2 processors (a run's start and end in one each).
QUILLCRAFT_TARGET_AVX2 void AppendRleOfIdsWide(std::string &out, const uchar *lines, std::size_t stride, int width,
                                               int height, TPixelIds ids) {
  AppendRleOf<false>(out, lines, stride, width, height, ids);
}
#endif

void AppendRle(std::string &out, const uchar *lines, std::size_t stride, int width, int height, TPixelIds ids) {
  if (ids.of != nullptr) {
    AppendRleOf<true>(out, lines, stride, width, height, ids);
    return;
  }
#if defined(QUILLCRAFT_AVX2)
  if (HasAvx2()) {
    AppendRleOfIdsWide(out, lines, stride, width, height, ids);
    return;
  }
#endif
  AppendRleOf<false>(out, lines, stride, width, height, ids);
}

struct TIdTable {
  std::uint8_t of[256];
};

// The renderer's key indices 0 ring, 1 outline, 2 text, 3 background as palette ids; anything
// else is background.
constexpr TIdTable KeyIds() {
  static_assert(kIndexAntialias == 0 && kIndexOutline == 1 && kIndexText == 2 && kIndexBackground == 3);
  TIdTable table{};
  for (int v = 0; v < 256; ++v) {
    table.of[v] = kPgsIdBackground;
  }
  table.of[kIndexAntialias] = kPgsIdAntialias;
  table.of[kIndexOutline] = kPgsIdOutline;
  table.of[kIndexText] = kPgsIdText;
  return table;
}

constexpr TIdTable kKeyIds = KeyIds();

// The key pictures' values from the background index up are the transparent ones.
constexpr bool KeyIdsAreClearFromBackground() {
  for (int v = 0; v < 256; ++v) {
    if ((kKeyIds.of[v] == 0) != (v >= kIndexBackground)) {
      return false;
    }
  }
  return true;
}
static_assert(KeyIdsAreClearFromBackground());
constexpr TPixelIds kKeyPixelIds{kKeyIds.of, kIndexBackground, 255};

void AppendSegmentHeader(std::string &out, std::uint32_t ptsTicks, std::uint32_t dtsTicks, TPgsSegmentType type,
                         std::size_t payloadSize) {
  if (payloadSize > kPgsMaxSegmentPayload) {
    throw std::length_error("a PGS segment payload of " + std::to_string(payloadSize) + " bytes");
  }
  out += "PG";
  Put32(out, ptsTicks);
  Put32(out, dtsTicks);
  PutByte(out, static_cast<unsigned>(type));
  Put16(out, static_cast<unsigned>(payloadSize));
}

void AppendSegment(std::string &out, std::uint32_t ptsTicks, std::uint32_t dtsTicks, TPgsSegmentType type,
                   const std::string &payload) {
  AppendSegmentHeader(out, ptsTicks, dtsTicks, type, payload.size());
  out += payload;
}

// An object's segments, decoded from dtsTicks to ptsTicks.
void AppendObjectSegments(std::string &out, unsigned objectId, std::uint32_t ptsTicks, std::uint32_t dtsTicks,
                          const TPgsObject &object) {
  // The data length counts the width and height fields with the run-length bytes.
  const std::size_t dataLength = 4 + object.rle.size();
  if (dataLength > 0xFFFFFF) {
    throw std::length_error("a PGS object of " + std::to_string(dataLength) + " bytes");
  }
  std::size_t done = 0;
  bool first = true;
  do {
    const std::size_t header = first ? kPgsFirstObjectHeader : kPgsNextObjectHeader;
    const std::size_t take = std::min(kPgsMaxSegmentPayload - header, object.rle.size() - done);
    const bool last = done + take == object.rle.size();
    AppendSegmentHeader(out, ptsTicks, dtsTicks, TPgsSegmentType::Object, header + take);
    Put16(out, objectId);
    PutByte(out, 0); // object version
    PutByte(out, (first ? kFirstInSequence : 0) | (last ? kLastInSequence : 0));
    if (first) {
      Put24(out, static_cast<unsigned>(dataLength));
      Put16(out, static_cast<unsigned>(object.width));
      Put16(out, static_cast<unsigned>(object.height));
    }
    out.append(object.rle, done, take);
    done += take;
    first = false;
  } while (done < object.rle.size());
}

} // namespace

std::string PgsSegment(std::uint32_t ptsTicks, TPgsSegmentType type, const std::string &payload,
                       std::uint32_t dtsTicks) {
  std::string segment;
  segment.reserve(13 + payload.size());
  AppendSegment(segment, ptsTicks, dtsTicks, type, payload);
  return segment;
}

std::string EncodePgsRle(const std::vector<std::uint8_t> &ids, int width, int height) {
  std::string out;
  AppendRle(out, ids.data(), static_cast<std::size_t>(width), width, height, TPixelIds{});
  return out;
}

std::vector<std::uint8_t> PgsIdsOfKeyPicture(const QImage &keyPicture) {
  const int width = keyPicture.width();
  const int height = keyPicture.height();
  std::vector<std::uint8_t> ids(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uchar *line = keyPicture.constScanLine(y);
    std::uint8_t *out = ids.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      out[x] = kKeyIds.of[line[x]];
    }
  }
  return ids;
}

void AppendPgsRleOfKeyPicture(std::string &out, const QImage &keyPicture) {
  AppendRle(out, keyPicture.constBits(), static_cast<std::size_t>(keyPicture.bytesPerLine()), keyPicture.width(),
            keyPicture.height(), kKeyPixelIds);
}

void AppendPgsRleOfIdPicture(std::string &out, const QImage &idPicture) {
  AppendRle(out, idPicture.constBits(), static_cast<std::size_t>(idPicture.bytesPerLine()), idPicture.width(),
            idPicture.height(), TPixelIds{});
}

void AppendPgsObjectSegments(std::string &out, std::uint32_t ptsTicks, const TPgsObject &object) {
  AppendObjectSegments(out, 0, ptsTicks, 0, object);
}

std::vector<std::string> PgsObjectSegments(std::uint32_t ptsTicks, const TPgsObject &object) {
  std::string all;
  AppendPgsObjectSegments(all, ptsTicks, object);
  std::vector<std::string> segments;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t size =
        13 + (static_cast<unsigned char>(all[at + 11]) << 8 | static_cast<unsigned char>(all[at + 12]));
    segments.push_back(all.substr(at, size));
    at += size;
  }
  return segments;
}

std::uint32_t PgsPlaneClearTicks(int width, int height) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return static_cast<std::uint32_t>((9 * pixels + 3199) / 3200);
}

std::uint32_t PgsObjectDecodeTicks(int width, int height) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return static_cast<std::uint32_t>((9 * pixels + 1599) / 1600);
}

std::uint32_t PgsDecodeTicks(const TPgsDisplaySet &set) {
  std::uint64_t ticks = 0;
  if (set.IsShown()) {
    ticks = PgsPlaneClearTicks(set.frameWidth, set.frameHeight);
  } else {
    for (const TPgsObject &window : set.windows) {
      ticks += PgsPlaneClearTicks(window.width, window.height);
    }
  }
  std::uint64_t decoded = 0;
  for (std::size_t i = 0; i < set.objects.size(); ++i) {
    decoded += PgsObjectDecodeTicks(set.objects[i].width, set.objects[i].height);
    ticks = std::max(ticks, decoded);
    if (i < set.windows.size()) {
      ticks += PgsPlaneClearTicks(set.windows[i].width, set.windows[i].height);
    }
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ticks, 0xFFFFFFFFu));
}

void AppendPgsDisplaySet(std::string &out, const TPgsDisplaySet &set) {
  const std::uint32_t pts = set.ptsTicks;
  const std::uint32_t duration = PgsDecodeTicks(set);
  const std::uint32_t dts = pts >= duration ? pts - duration : 0;
  std::uint32_t windowsDrawn = 0;
  for (const TPgsObject &window : set.windows) {
    windowsDrawn += PgsPlaneClearTicks(window.width, window.height);
  }
  AppendSegment(out, pts, dts, TPgsSegmentType::PresentationComposition, CompositionPayload(set));
  AppendSegment(out, pts >= windowsDrawn ? std::max(dts, pts - windowsDrawn) : dts, dts,
                TPgsSegmentType::WindowDefinition, WindowPayload(set.windows));
  std::uint32_t decodedUntil = dts;
  if (set.IsShown()) {
    AppendSegment(out, dts, dts, TPgsSegmentType::Palette, PalettePayload(set.palette));
    for (std::size_t i = 0; i < set.objects.size(); ++i) {
      const TPgsObject &object = set.objects[i];
      const std::uint32_t from = decodedUntil;
      decodedUntil = from + PgsObjectDecodeTicks(object.width, object.height);
      AppendObjectSegments(out, static_cast<unsigned>(i), decodedUntil, from, object);
    }
  }
  AppendSegmentHeader(out, decodedUntil, decodedUntil, TPgsSegmentType::End, 0);
}

namespace {

TPgsObject WindowOf(const TPgsObject &object) {
  return {object.x, object.y, object.width, object.height, {}, false};
}

} // namespace

std::string PgsShowDisplaySet(std::uint32_t ptsTicks, std::uint16_t compositionNumber, int frameWidth, int frameHeight,
                              const std::vector<TPgsPaletteEntry> &palette, const TPgsObject &object) {
  TPgsDisplaySet set;
  set.ptsTicks = ptsTicks;
  set.compositionNumber = compositionNumber;
  set.frameWidth = frameWidth;
  set.frameHeight = frameHeight;
  set.objects = {object};
  set.windows = {WindowOf(object)};
  set.palette = palette;
  std::string out;
  AppendPgsDisplaySet(out, set);
  return out;
}

std::string PgsClearDisplaySet(std::uint32_t ptsTicks, std::uint16_t compositionNumber, int frameWidth, int frameHeight,
                               const TPgsObject &window) {
  TPgsDisplaySet set;
  set.ptsTicks = ptsTicks;
  set.compositionNumber = compositionNumber;
  set.frameWidth = frameWidth;
  set.frameHeight = frameHeight;
  set.windows = {WindowOf(window)};
  std::string out;
  AppendPgsDisplaySet(out, set);
  return out;
}
