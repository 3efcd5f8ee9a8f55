// Blu-ray presentation graphics (PGS) segments: headers, compositions, windows, palettes,
// run-length coded objects, and the two display sets a subtitle needs (show and clear).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

// Segment types (the byte after the 10-byte header's time stamps).
enum class TPgsSegmentType : std::uint8_t {
  Palette = 0x14,
  Object = 0x15,
  PresentationComposition = 0x16,
  WindowDefinition = 0x17,
  End = 0x80,
};

// The largest payload one segment can carry: its size field has 16 bits.
constexpr std::size_t kPgsMaxSegmentPayload = 0xFFFF;
// Payload bytes before the run-length data in the first object segment: object id (2), version
// (1), sequence flag (1), data length (3), width (2), height (2).
constexpr std::size_t kPgsFirstObjectHeader = 11;
// ... and in every later one: object id (2), version (1), sequence flag (1).
constexpr std::size_t kPgsNextObjectHeader = 4;

// One palette entry, in studio-range YCbCr as the decoder expects it.
struct TPgsPaletteEntry {
  std::uint8_t id = 0;
  std::uint8_t y = 16;
  std::uint8_t cr = 128;
  std::uint8_t cb = 128;
  std::uint8_t alpha = 0; // 0 transparent, 255 opaque
  bool operator==(const TPgsPaletteEntry &) const = default;
};

// The shown picture of one display set: where it goes and its run-length data.
struct TPgsObject {
  int x = 0; // top-left on the frame, pixels
  int y = 0;
  int width = 0;
  int height = 0;
  std::string rle;     // EncodePgsRle
  bool forced = false; // shown also by players that show forced subtitles only
};

// One segment: "PG", PTS and DTS (90 kHz ticks, 32 bits each, big-endian), type, payload size
// (16 bits), payload. DTS is written 0, as Matroska extraction writes it. Throws
// std::length_error when the payload exceeds kPgsMaxSegmentPayload.
std::string PgsSegment(std::uint32_t ptsTicks, TPgsSegmentType type, const std::string &payload);

// Run-length codes a picture of palette ids, line by line, each line ended by 00 00:
// a non-zero id alone is its own byte; 00 0L (1..63 of id 0), 00 4L LL (64..16383 of id 0),
// 00 8L CC (3..63 of id C), 00 CL LL CC (64..16383 of id C). ids[y * width + x].
std::string EncodePgsRle(const std::vector<std::uint8_t> &ids, int width, int height);
// The key-colour picture (QImage::Format_Indexed8 with the renderer's indices) as palette ids:
// background 0, text 1, antialias ring 2, outline 3.
std::vector<std::uint8_t> PgsIdsOfKeyPicture(const QImage &keyPicture);
// Appends the run-length codes of the key-colour picture straight from its lines (the same bytes
// as EncodePgsRle of PgsIdsOfKeyPicture).
void AppendPgsRleOfKeyPicture(std::string &out, const QImage &keyPicture);
constexpr std::uint8_t kPgsIdBackground = 0;
constexpr std::uint8_t kPgsIdText = 1;
constexpr std::uint8_t kPgsIdAntialias = 2;
constexpr std::uint8_t kPgsIdOutline = 3;

// The object's segments: the data (width, height, run-length bytes) cut into as many object
// segments as the payload limit needs, flagged first (0x80) and last (0x40).
std::vector<std::string> PgsObjectSegments(std::uint32_t ptsTicks, const TPgsObject &object);
void AppendPgsObjectSegments(std::string &out, std::uint32_t ptsTicks, const TPgsObject &object);

// A display set that starts a new epoch and shows the object: composition (one object at its
// place), window (the object's rectangle), palette, object segments, end.
std::string PgsShowDisplaySet(std::uint32_t ptsTicks, std::uint16_t compositionNumber, int frameWidth, int frameHeight,
                              const std::vector<TPgsPaletteEntry> &palette, const TPgsObject &object);
void AppendPgsShowDisplaySet(std::string &out, std::uint32_t ptsTicks, std::uint16_t compositionNumber, int frameWidth,
                             int frameHeight, const std::vector<TPgsPaletteEntry> &palette, const TPgsObject &object);
// A display set that clears the screen: composition with no object, the same window, end.
std::string PgsClearDisplaySet(std::uint32_t ptsTicks, std::uint16_t compositionNumber, int frameWidth, int frameHeight,
                               const TPgsObject &window);
void AppendPgsClearDisplaySet(std::string &out, std::uint32_t ptsTicks, std::uint16_t compositionNumber, int frameWidth,
                              int frameHeight, const TPgsObject &window);
