// Independent SPU and pack reader for the tests.
#include "SpuTestDecoder.h"

namespace qctest {

namespace {

// Turns subtitle bytes back into pixels and times so that tests can check an encoder's output.
// DemuxSub cuts a .sub into SPUs by walking its 2048-byte packs, and DecodeSpu takes one such SPU,
// follows its control sequences for colours, area and field offsets, then expands the two
// run-length coded fields through TNibbleReader. The reader keeps a reference to the SPU bytes, so
// they must outlive it, and it counts its position in nibbles. Failures are reported as text in an
// error string, next to whatever was read up to then.
class TNibbleReader {
public:
  TNibbleReader(const std::vector<std::uint8_t> &data, std::size_t offset) : m_data(data), m_pos(offset * 2) {}
  int Next() {
    // Past the end the position stays put and zeros come back. Four zero nibbles decode as a run
    // to the line end, so DecodeSpu's loops still finish on truncated data.
    if (m_pos / 2 >= m_data.size()) {
      m_overrun = true;
      return 0;
    }
    const std::uint8_t byte = m_data[m_pos / 2];
    const int nibble = (m_pos % 2 == 0) ? byte >> 4 : byte & 0x0F;
    ++m_pos;
    return nibble;
  }
  // Rounds up to a whole byte: nibble 5 becomes 6, while 6 stays.
  void Align() { m_pos += m_pos % 2; }
  bool Overrun() const { return m_overrun; }

private:
  const std::vector<std::uint8_t> &m_data;
  std::size_t m_pos;
  bool m_overrun = false;
};

int Word(const std::vector<std::uint8_t> &data, std::size_t at) {
  return at + 1 < data.size() ? data[at] << 8 | data[at + 1] : -1;
}

} // namespace

TDecodedSpu DecodeSpu(const std::vector<std::uint8_t> &spu) {
  TDecodedSpu out;
  if (spu.size() < 4 || static_cast<std::size_t>(Word(spu, 0)) != spu.size()) {
    out.error = "size word does not match";
    return out;
  }
  int field[2] = {-1, -1};
  std::size_t at = static_cast<std::size_t>(Word(spu, 2));
  // The bound ends a chain of sequences that loops without pointing to itself.
  for (int guard = 0; guard < 16; ++guard) {
    const int date = Word(spu, at);
    const std::size_t next = static_cast<std::size_t>(Word(spu, at + 2));
    std::size_t p = at + 4;
    while (p < spu.size() && spu[p] != 0xFF) {
      switch (spu[p++]) {
      case 0x00:
        out.forced = true;
        out.started = true;
        break;
      case 0x01:
        out.started = true;
        break;
      case 0x02:
        out.stopDate = date;
        break;
      case 0x03:
        // The nibbles are stored with pixel value 3 first, so they are reversed here: bytes 12 03
        // give {3, 0, 2, 1} for values 0 to 3.
        out.paletteEntry = {spu[p + 1] & 0x0F, spu[p + 1] >> 4, spu[p] & 0x0F, spu[p] >> 4};
        p += 2;
        break;
      case 0x04:
        out.contrast = {spu[p + 1] & 0x0F, spu[p + 1] >> 4, spu[p] & 0x0F, spu[p] >> 4};
        p += 2;
        break;
      case 0x05:
        // Two 12-bit numbers share three bytes: 00 02 CF gives x1 = 0 and x2 = 719.
        out.x1 = spu[p] << 4 | spu[p + 1] >> 4;
        out.x2 = (spu[p + 1] & 0x0F) << 8 | spu[p + 2];
        out.y1 = spu[p + 3] << 4 | spu[p + 4] >> 4;
        out.y2 = (spu[p + 4] & 0x0F) << 8 | spu[p + 5];
        p += 6;
        break;
      case 0x06:
        field[0] = Word(spu, p);
        field[1] = Word(spu, p + 2);
        p += 4;
        break;
      default:
        out.error = "unknown command";
        return out;
      }
    }
    // The last sequence names itself as its successor.
    if (next == at) {
      break;
    }
    at = next;
  }
  if (field[0] < 0) {
    out.error = "no field offsets";
    return out;
  }
  const int width = out.x2 - out.x1 + 1;
  const int height = out.y2 - out.y1 + 1;
  // Runs write values 0 to 3, so 0xEE marks pixels that were not reached.
  out.values.assign(static_cast<std::size_t>(width) * height, 0xEE);
  for (int f = 0; f < 2; ++f) {
    TNibbleReader reader(spu, static_cast<std::size_t>(field[f]));
    for (int y = f; y < height; y += 2) {
      int x = 0;
      while (x < width) {
        int code = reader.Next();
        // Small values ask for another nibble, up to four. The low two bits are the pixel value
        // and the rest is the run: B is 2 pixels of value 3, and 0002 has run 0, which fills the
        // line with value 2.
        if (code < 0x4) {
          code = code << 4 | reader.Next();
          if (code < 0x10) {
            code = code << 4 | reader.Next();
            if (code < 0x40) {
              code = code << 4 | reader.Next();
            }
          }
        }
        int run = code >> 2;
        if (run == 0) {
          run = width - x;
        }
        if (x + run > width) {
          out.error = "run crosses the line end at line " + std::to_string(y);
          return out;
        }
        for (int i = 0; i < run; ++i) {
          out.values[static_cast<std::size_t>(y) * width + x + i] = static_cast<std::uint8_t>(code & 3);
        }
        x += run;
      }
      reader.Align();
    }
    if (reader.Overrun()) {
      out.error = "field runs past the data";
    }
  }
  return out;
}

std::vector<TDemuxedSpu> DemuxSub(const std::string &sub, std::string &error) {
  std::vector<TDemuxedSpu> spus;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(sub[i]); };
  if (sub.size() % 2048 != 0) {
    error = "not a whole number of packs";
    return spus;
  }
  // Size of the SPU being collected; 0 means that none is open.
  std::size_t expected = 0;
  for (std::size_t pack = 0; pack < sub.size(); pack += 2048) {
    if (sub.compare(pack, 4, std::string("\0\0\1\xBA", 4)) != 0 || sub.compare(pack + 14, 4, "\0\0\1\xBD", 4) != 0) {
      error = "bad pack or PES start code at " + std::to_string(pack);
      return spus;
    }
    const std::size_t pesLength = byte(pack + 18) << 8 | byte(pack + 19);
    const bool hasPts = (byte(pack + 21) & 0x80) != 0;
    const std::size_t headerLength = byte(pack + 22);
    const std::size_t payloadStart = pack + 23 + headerLength + 1;
    // The PES length counts from byte 20 of the pack, so a full pack has 2028.
    const std::size_t payloadEnd = pack + 20 + pesLength;
    if (payloadEnd > pack + 2048 || byte(pack + 23 + headerLength) != 0x20) {
      error = "bad PES length or substream at " + std::to_string(pack);
      return spus;
    }
    if (hasPts) {
      if (expected != 0) {
        error = "new SPU before the last one was complete at " + std::to_string(pack);
        return spus;
      }
      TDemuxedSpu spu;
      spu.filePos = pack;
      const std::size_t p = pack + 23;
      // The 33 bits are spread over five bytes with marker bits between them, which the shifts
      // drop: 21 00 05 BF 21 gives 90000, one second at 90 kHz.
      spu.pts = static_cast<std::int64_t>(byte(p) >> 1 & 7) << 30 | static_cast<std::int64_t>(byte(p + 1)) << 22 |
                static_cast<std::int64_t>(byte(p + 2) >> 1) << 15 | static_cast<std::int64_t>(byte(p + 3)) << 7 |
                byte(p + 4) >> 1;
      spus.push_back(spu);
      expected = byte(payloadStart) << 8 | byte(payloadStart + 1);
    } else if (spus.empty() || expected == 0) {
      error = "continuation pack without a start at " + std::to_string(pack);
      return spus;
    }
    auto &data = spus.back().spu;
    data.insert(data.end(), sub.begin() + static_cast<std::ptrdiff_t>(payloadStart),
                sub.begin() + static_cast<std::ptrdiff_t>(payloadEnd));
    if (data.size() > expected) {
      error = "SPU longer than its size word at " + std::to_string(pack);
      return spus;
    }
    if (data.size() == expected) {
      expected = 0;
    } else if (payloadEnd != pack + 2048) {
      // A pack may stop short of 2048 bytes only when it completes its SPU.
      error = "pack not full before the end of its SPU at " + std::to_string(pack);
      return spus;
    }
  }
  if (expected != 0) {
    error = "stream ends inside an SPU";
  }
  return spus;
}

} // namespace qctest
