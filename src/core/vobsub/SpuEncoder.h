// DVD sub-picture (SPU) encoding stages: pixel values, run-length fields, control sequences, assembly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/vobsub/BmpReader.h"
#include "core/vobsub/NibbleWriter.h"

// SPU pixel value stored for each picture colour index: outline 0, antialias 1, text 2,
// background 3. The table is its own inverse, so it also gives the picture index of a value.
inline constexpr std::array<std::uint8_t, 4> kSpuValueOfPictureIndex = {1, 0, 2, 3};

inline constexpr std::size_t kMaxSpuSize = 65535;
// One control-sequence date unit is 1024/90000 s; the 16-bit date reaches 65535 units.
inline constexpr std::int64_t kSpuDateUnitTicks = 1024;
inline constexpr std::int64_t kMaxSpuDate = 65535;

// The part of a picture to take, in picture pixels.
struct TPixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// SPU pixel values (0-3) of a rectangle of the picture, one byte per pixel, rows top to
// bottom. A colour index above 3 is a TFormatError naming pictureName and the pixel.
std::vector<std::uint8_t> PictureToSpuValues(const TIndexedPicture &picture, const TPixelRect &rect,
                                             const std::string &pictureName);

// Run-length codes of one picture line, ended on a byte boundary.
void EncodeRleLine(const std::uint8_t *values, int width, TNibbleWriter &out);

// One field: lines firstLine, firstLine + 2, ... of a width x height block of pixel values.
void EncodeField(const std::uint8_t *values, int width, int height, int firstLine, TNibbleWriter &out);

// What the two control sequences say.
struct TSpuControl {
  bool forced = false;
  std::array<std::uint8_t, 4> paletteEntry{}; // palette entry per SPU pixel value
  std::array<std::uint8_t, 4> contrast{};     // opacity 0-15 per SPU pixel value
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;         // on the frame, inclusive
  std::uint16_t field1Offset = 0;
  std::uint16_t field2Offset = 0;
  std::uint16_t stopDate = 0; // in 1024/90000 s units after the start
};

// Appends the start sequence (date 0: start display, palette, contrast, area, field offsets) and
// the stop sequence (date stopDate: stop display, pointing to itself). The first sequence is
// written at spu.size(); the stop sequence's offset is returned.
std::size_t AppendControlSequences(std::vector<std::uint8_t> &spu, const TSpuControl &control);

// Display time in milliseconds as a stop date in whole units, rounded down so that the picture
// never outlasts its entry (at most kMaxSpuDate).
std::uint16_t StopDateFromMs(std::int64_t durationMs);

// A whole SPU: size word, control offset word, both fields, both control sequences, and one FF
// when needed to make the size even. values holds control's area (x1..x2, y1..y2) row by row.
// A result above kMaxSpuSize bytes is a TFormatError naming `what`.
std::vector<std::uint8_t> AssembleSpu(const std::uint8_t *values, TSpuControl control, const std::string &what);

// AssembleSpu of a rectangle of a picture of colour indices (0-3, taken as kSpuValueOfPictureIndex
// gives), without a copy of its values; rect has control's size. A colour index above 3 is a
// TFormatError naming pictureName and the pixel, as PictureToSpuValues says it.
std::vector<std::uint8_t> AssembleSpuOfPicture(const TIndexedPicture &picture, const TPixelRect &rect,
                                               const TSpuControl &control, const std::string &pictureName);

// A TFormatError naming `what` and the line when a line of the picture (its indices, however
// many) would take more run-length codes than spumux takes for one line (1440 bits), as spumux's
// own coding of it would. VobSub pairs hold such lines (players read them), spumux refuses them.
void CheckSubpictureLines(const TIndexedPicture &picture, const std::string &what);
