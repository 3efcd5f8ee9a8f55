// DVD sub-picture (SPU) encoding stages.
#include "vobsub/SpuEncoder.h"

#include <bit>
#include <cstring>

#include "common/Errors.h"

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

// The largest count that fits the eight count bits of PutRun's longest form.
constexpr int kMaxRun = 255;

// Evaluated at compile time, so changing the table without the arithmetic in PictureToSpuValues
// stops the build. Indices 0 and 1 trade places; 2 and 3 stay.
constexpr bool MappingMatchesTable() {
  for (unsigned index = 0; index < 4; ++index) {
    if ((index ^ (((index >> 1) & 1) ^ 1)) != kSpuValueOfPictureIndex[index]) {
      return false;
    }
  }
  return true;
}
static_assert(MappingMatchesTable(), "PictureToSpuValues computes kSpuValueOfPictureIndex");

// End of the run of `value` that starts at `from`: compares eight pixels at a time.
inline int RunEnd(const std::uint8_t *values, int from, int width, std::uint8_t value) {
  // The product repeats the value in all eight bytes (2 gives 0x0202020202020202), so the XOR
  // below leaves a zero byte for each pixel that matches.
  const std::uint64_t pattern = 0x0101010101010101ULL * value;
  int end = from;
  while (end + 8 <= width) {
    std::uint64_t eight;
    std::memcpy(&eight, values + end, sizeof eight);
    const std::uint64_t diff = eight ^ pattern;
    if (diff != 0) {
      // The first pixel in memory is the lowest byte on a little-endian machine and the highest on
      // a big-endian one, so the zero bits are counted from that end. 16 to 23 of them mean two
      // matching pixels.
      if constexpr (std::endian::native == std::endian::little) {
        return end + std::countr_zero(diff) / 8;
      } else {
        return end + std::countl_zero(diff) / 8;
      }
    }
    end += 8;
  }
  while (end < width && values[end] == value) {
    ++end;
  }
  return end;
}

// Minimal code for a run of 1-255 pixels of one value.
inline void PutRun(int run, unsigned value, TNibbleWriter &out) {
  // The count sits above the two value bits, and its size decides the number of nibbles: 3 pixels
  // of value 2 give 0xE, one nibble; 20 pixels of value 1 give 0x051, three nibbles.
  const unsigned code = static_cast<unsigned>(run) << 2 | value;
  if (run < 4) {
    out.PutNibble(code); // nnCC
  } else if (run < 16) {
    out.PutNibbles(code, 2); // 00nnnnCC
  } else if (run < 64) {
    out.PutNibbles(code, 3); // 0000nnnnnnCC
  } else {
    out.PutNibbles(code, 4); // 000000nnnnnnnnCC
  }
}

std::uint8_t HighLow(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint8_t>((high & 0x0F) << 4 | (low & 0x0F));
}

} // namespace

// The rectangle must lie inside the picture, because row addresses are computed from it directly.
// The result is packed, rect.width bytes per row, as EncodeField expects.
std::vector<std::uint8_t> PictureToSpuValues(const TIndexedPicture &picture, const TPixelRect &rect,
                                             const std::string &pictureName) {
  std::vector<std::uint8_t> values(static_cast<std::size_t>(rect.width) * rect.height);
  std::uint8_t *target = values.data();
  for (int y = 0; y < rect.height; ++y) {
    const std::uint8_t *source = &picture.pixels[static_cast<std::size_t>(rect.y + y) * picture.width + rect.x];
    unsigned seen = 0;
    for (int x = 0; x < rect.width; ++x) {
      // kSpuValueOfPictureIndex as arithmetic (swaps 0 and 1), so the loop vectorises.
      const unsigned index = source[x];
      // The OR of a row exceeds 3 exactly when one of its indices does, so the loop needs no
      // branch and the search for the offending pixel runs only in a row that has one.
      seen |= index;
      target[x] = static_cast<std::uint8_t>(index ^ (((index >> 1) & 1) ^ 1));
    }
    if (seen > 3) {
      for (int x = 0; x < rect.width; ++x) {
        if (source[x] > 3) {
          throw TFormatError(pictureName + ": colour index " + std::to_string(source[x]) + " at pixel (" +
                             std::to_string(rect.x + x) + ", " + std::to_string(rect.y + y) +
                             "); subtitle pictures use only the indices 0 to 3");
        }
      }
    }
    target += rect.width;
  }
  return values;
}

void EncodeRleLine(const std::uint8_t *values, int width, TNibbleWriter &out) {
  int x = 0;
  while (x < width) {
    const std::uint8_t value = values[x];
    const int end = RunEnd(values, x + 1, width, value);
    int run = end - x;
    // A count of zero means "to the end of the line", so a 720-pixel blank line takes two bytes
    // instead of three codes in six. Up to 255 pixels, PutRun is never longer than this code.
    if (end == width && run > kMaxRun) {
      out.PutNibbles(value, 4); // 00000000000000CC: to the end of the line
    } else {
      // A long run that stops before the line's end is split: 600 becomes 255, 255 and 90. At
      // least one pixel remains for the last call, so a zero count is never written by accident.
      while (run > kMaxRun) {
        PutRun(kMaxRun, value, out);
        run -= kMaxRun;
      }
      PutRun(run, value, out);
    }
    x = end;
  }
  // Each line starts on a byte boundary, which also lets the caller take the buffer size as an
  // offset.
  out.AlignToByte();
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
  // ms x 90 ticks per ms / 1024 ticks per unit, rounded half up.
  const std::int64_t units = (durationMs * 90 + kSpuDateUnitTicks / 2) / kSpuDateUnitTicks;
  // The limit is applied before the cast, which would otherwise wrap a long duration to a short
  // one. 1000 ms gives 90512 / 1024, so 88 units.
  return static_cast<std::uint16_t>(units > kMaxSpuDate ? kMaxSpuDate : units);
}

// Offsets are taken from the buffer's size, so spu must already hold the header and both fields,
// starting at its first byte. Returns the offset of the stop sequence.
std::size_t AppendControlSequences(std::vector<std::uint8_t> &spu, const TSpuControl &control) {
  const std::size_t first = spu.size();
  // Date 2, next offset 2, start 1, palette 3, contrast 3, area 7, field offsets 5 and end 1 make
  // 24 bytes. A command added to the start sequence must be counted here too.
  constexpr std::size_t kStartSequenceSize = 24;
  const std::size_t stop = first + kStartSequenceSize;
  TNibbleWriter out(spu);
  // Start sequence.
  out.PutWord(0);                                // date
  out.PutWord(static_cast<std::uint16_t>(stop)); // next sequence
  out.PutByte(control.forced ? kCmdForcedStart : kCmdStart);
  const auto &p = control.paletteEntry;
  out.PutByte(kCmdPalette);
  // Entries go out from 3 down to 0, two per byte with the higher one in the high half; the
  // contrast follows the same order.
  out.PutByte(HighLow(p[3], p[2]));
  out.PutByte(HighLow(p[1], p[0]));
  const auto &c = control.contrast;
  out.PutByte(kCmdContrast);
  out.PutByte(HighLow(c[3], c[2]));
  out.PutByte(HighLow(c[1], c[0]));
  // Area: x1, x2, y1, y2 as four 12-bit numbers.
  out.PutByte(kCmdArea);
  // Two 12-bit numbers share three bytes: x1 = 0x123 and x2 = 0x2CF become 12 32 CF.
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

std::vector<std::uint8_t> AssembleSpu(const std::uint8_t *values, TSpuControl control, const std::string &what) {
  // x2 and y2 are inclusive, and values must hold width x height entries.
  const int width = control.x2 - control.x1 + 1;
  const int height = control.y2 - control.y1 + 1;
  std::vector<std::uint8_t> spu;
  spu.reserve(static_cast<std::size_t>(width) * height / 4 + 64);
  TNibbleWriter out(spu);
  out.PutWord(0); // size, filled in below
  out.PutWord(0); // offset of the first control sequence, filled in below
  const std::size_t field1 = spu.size();
  EncodeField(values, width, height, 0, out);
  const std::size_t field2 = spu.size();
  EncodeField(values, width, height, 1, out);
  const std::size_t controlStart = spu.size();
  // Offsets past 16 bits only happen in an SPU that is refused below.
  control.field1Offset = static_cast<std::uint16_t>(field1);
  control.field2Offset = static_cast<std::uint16_t>(field2);
  AppendControlSequences(spu, control);
  // Padding comes before the size is checked and stored, so both count the extra byte.
  if (spu.size() % 2 != 0) {
    spu.push_back(0xFF);
  }
  if (spu.size() > kMaxSpuSize) {
    throw TFormatError(what + ": the encoded sub-picture takes " + std::to_string(spu.size()) +
                       " bytes, more than the 65535 a sub-picture can hold");
  }
  // The header is patched last, big-endian, once the final size and the control offset are known
  // to fit 16 bits.
  spu[0] = static_cast<std::uint8_t>(spu.size() >> 8);
  spu[1] = static_cast<std::uint8_t>(spu.size() & 0xFF);
  spu[2] = static_cast<std::uint8_t>(controlStart >> 8);
  spu[3] = static_cast<std::uint8_t>(controlStart & 0xFF);
  return spu;
}
