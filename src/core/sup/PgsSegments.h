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
// (16 bits), payload. Throws std::length_error when the payload exceeds kPgsMaxSegmentPayload.
std::string PgsSegment(std::uint32_t ptsTicks, TPgsSegmentType type, const std::string &payload,
                       std::uint32_t dtsTicks = 0);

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
// Appends the run-length codes of a QImage::Format_Indexed8 picture whose values are the palette
// ids themselves.
void AppendPgsRleOfIdPicture(std::string &out, const QImage &idPicture);
constexpr std::uint8_t kPgsIdBackground = 0;
constexpr std::uint8_t kPgsIdText = 1;
constexpr std::uint8_t kPgsIdAntialias = 2;
constexpr std::uint8_t kPgsIdOutline = 3;

// The object's segments (id 0, DTS 0): the data (width, height, run-length bytes) cut into as many
// object segments as the payload limit needs, flagged first (0x80) and last (0x40).
std::vector<std::string> PgsObjectSegments(std::uint32_t ptsTicks, const TPgsObject &object);
void AppendPgsObjectSegments(std::string &out, std::uint32_t ptsTicks, const TPgsObject &object);

// One display set: shown (an epoch's start: every object in its own window, with the palette) or
// cleared (no object, the windows of the set it clears). At most two objects and two windows.
struct TPgsDisplaySet {
  std::uint32_t ptsTicks = 0; // when it is shown or cleared
  std::uint16_t compositionNumber = 0;
  int frameWidth = 1920;
  int frameHeight = 1080;
  std::vector<TPgsObject> objects;       // object i (id i) is shown in window i
  std::vector<TPgsObject> windows;       // the windows' rectangles (their rle unused)
  std::vector<TPgsPaletteEntry> palette; // a shown set's; a cleared one has none
  bool IsShown() const { return !objects.empty(); }
};
inline constexpr std::size_t kPgsMaxObjects = 2;

// The decoder model's times, in 90 kHz ticks: clearing a plane or window of width x height
// (9 w h / 3200, at 256 Mbit/s, rounded up), decoding an object (9 w h / 1600, at 128 Mbit/s).
std::uint32_t PgsPlaneClearTicks(int width, int height);
std::uint32_t PgsObjectDecodeTicks(int width, int height);
// How long before its PTS the decoder must start on a set: the plane's initialisation (the whole
// frame at an epoch's start, else the windows left empty), then each object decoded and its window
// drawn in turn (a window waits for its object).
std::uint32_t PgsDecodeTicks(const TPgsDisplaySet &set);

// Appends the set's segments: composition, windows, palette and objects, end. Times follow the
// decoder model from DTS = PTS - PgsDecodeTicks (which must not be below 0): the composition and
// windows decoded from DTS (the windows presented once drawn), the palette at DTS, each object
// from where the one before ended, the end segment where the last object ends.
void AppendPgsDisplaySet(std::string &out, const TPgsDisplaySet &set);

// A display set that starts a new epoch and shows the object: composition (one object at its
// place), window (the object's rectangle), palette, object segments, end.
std::string PgsShowDisplaySet(std::uint32_t ptsTicks, std::uint16_t compositionNumber, int frameWidth, int frameHeight,
                              const std::vector<TPgsPaletteEntry> &palette, const TPgsObject &object);
// A display set that clears the screen: composition with no object, the same window, end.
std::string PgsClearDisplaySet(std::uint32_t ptsTicks, std::uint16_t compositionNumber, int frameWidth, int frameHeight,
                               const TPgsObject &window);
