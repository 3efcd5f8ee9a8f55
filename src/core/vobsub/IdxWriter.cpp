// Text of the VobSub index.
#include "core/vobsub/IdxWriter.h"

#include <cinttypes>
#include <cstdio>

std::string IdxTimestampLine(std::int64_t startMs, std::uint64_t filePos) {
  const std::int64_t ms = startMs < 0 ? 0 : startMs;
  char line[64];
  std::snprintf(line, sizeof line,
                "timestamp: %02" PRId64 ":%02" PRId64 ":%02" PRId64 ":%03" PRId64 ", filepos: %09" PRIx64, ms / 3600000,
                ms / 60000 % 60, ms / 1000 % 60, ms % 1000, filePos);
  return line;
}

std::string IdxPaletteList(const TRgbPalette &palette) {
  std::string text;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    char entry[8];
    std::snprintf(entry, sizeof entry, "%06x", static_cast<unsigned>(palette[i] & 0xFFFFFF));
    text += (i == 0 ? "" : ", ");
    text += entry;
  }
  return text;
}

std::string IdxText(const TRgbPalette &palette, int frameHeight, const std::string &langCode,
                    const std::vector<TIdxEntry> &entries) {
  return IdxTextForTracks(palette, frameHeight, {TIdxTrack{langCode, entries}});
}

std::string IdxTextForTracks(const TRgbPalette &palette, int frameHeight, const std::vector<TIdxTrack> &tracks) {
  const char *const eol = "\r\n";
  std::string text;
  std::size_t entryCount = 0;
  for (const TIdxTrack &track : tracks) {
    entryCount += track.entries.size();
  }
  text.reserve(700 + entryCount * 45);
  text += "# VobSub index file, v7 (do not modify this line!)";
  text += eol;
  text += "size: 720x" + std::to_string(frameHeight) + eol;
  text += std::string("org: 0, 0") + eol;
  text += std::string("scale: 100%, 100%") + eol;
  text += std::string("alpha: 100%") + eol;
  text += std::string("smooth: OFF") + eol;
  text += std::string("fadein/out: 0, 0") + eol;
  text += std::string("align: OFF at LEFT TOP") + eol;
  text += std::string("time offset: 0") + eol;
  text += std::string("forced subs: OFF") + eol;
  text += "palette: " + IdxPaletteList(palette) + eol;
  text += std::string("custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000") + eol;
  text += std::string("langidx: 0") + eol;
  for (std::size_t index = 0; index < tracks.size(); ++index) {
    text += eol;
    text += "id: " + tracks[index].langCode + ", index: " + std::to_string(index) + eol;
    for (const TIdxEntry &entry : tracks[index].entries) {
      text += IdxTimestampLine(entry.startMs, entry.filePos);
      text += eol;
    }
  }
  return text;
}
