// Builders of test inputs for the converter: BMP pictures, palette files and son scripts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/vobsub/BmpReader.h"
#include "core/vobsub/SonScript.h"

namespace qctest {

// BMP bytes of a picture at 8 or 4 bits per pixel, rows bottom-up unless topDown.
std::string EncodeBmp(const TIndexedPicture &picture, int bitsPerPixel, bool topDown = false);

// A picture in the style of a rendered subtitle: background (3) with outlined, antialiased
// shapes; deterministic for a seed.
TIndexedPicture MakeSubtitlePicture(int width, int height, unsigned seed);

// A picture of independent random indices 0-3 (short runs: many codes, large SPUs).
TIndexedPicture MakeNoisePicture(int width, int height, unsigned seed);

// 64 palette bytes: text, antialias, outline, blue, then twelve black entries.
std::string MakeSpfBytes(std::uint32_t textRgb, std::uint32_t antialiasRgb, std::uint32_t outlineRgb);

struct TScriptEntry {
  TDisplayArea area;
  std::string start; // "HH:MM:SS:FF"
  std::string end;
  std::string pictureName;
};

// A script exactly as the generation job writes it (header, "Color (1 2 0 3)" after the first
// display area, zero-padded entry numbers, CR LF).
std::string MakeSonScript(bool isPal, const std::vector<TScriptEntry> &entries);

} // namespace qctest
