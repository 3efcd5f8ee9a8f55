// The VobSub index (.idx) text: fixed header, palette, language line and one line per SPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/vobsub/SpfPalette.h"

struct TIdxEntry {
  std::int64_t startMs = 0;
  std::uint64_t filePos = 0; // offset of the SPU's first pack in the .sub
};

// "timestamp: HH:MM:SS:mmm, filepos: hhhhhhhhh" (no line end).
std::string IdxTimestampLine(std::int64_t startMs, std::uint64_t filePos);

// "ffffff, 808080, ..." : the 16 entries as lower-case six-digit hex.
std::string IdxPaletteList(const TRgbPalette &palette);

// The whole index with CR LF line ends. frameHeight is 576 or 480; langCode two letters.
std::string IdxText(const TRgbPalette &palette, int frameHeight, const std::string &langCode,
                    const std::vector<TIdxEntry> &entries);

// One sub-picture stream of an index: its language and its sub-pictures.
struct TIdxTrack {
  std::string langCode; // two letters
  std::vector<TIdxEntry> entries;
};
// The index of several streams: "id: xx, index: n" and the timestamps of each, in the order
// given (stream n is sub-stream 0x20 + n in the .sub); langidx names the first.
std::string IdxTextForTracks(const TRgbPalette &palette, int frameHeight, const std::vector<TIdxTrack> &tracks);
