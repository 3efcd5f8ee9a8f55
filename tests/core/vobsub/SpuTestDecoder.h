// A small independent SPU and pack reader for the tests: what a player would see.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qctest {

struct TDecodedSpu {
  bool started = false;
  bool forced = false;
  std::array<int, 4> paletteEntry{}; // per pixel value
  std::array<int, 4> contrast{};
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  int stopDate = -1;
  std::vector<std::uint8_t> values; // (x2 - x1 + 1) x (y2 - y1 + 1), row by row
  std::string error;                // empty when the SPU read cleanly
};

// Reads an SPU as a decoder does: size, control sequences by their chain, both fields.
TDecodedSpu DecodeSpu(const std::vector<std::uint8_t> &spu);

struct TDemuxedSpu {
  std::size_t filePos = 0;
  std::int64_t pts = -1;
  std::vector<std::uint8_t> spu;
};

// Splits a .sub into SPUs by their packs (substream 0x20), checking each pack header.
std::vector<TDemuxedSpu> DemuxSub(const std::string &sub, std::string &error);

} // namespace qctest
