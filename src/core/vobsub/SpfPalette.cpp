// Palette file reading.
#include "core/vobsub/SpfPalette.h"

#include "core/common/Errors.h"
#include "core/common/FileReading.h"

// Turns the palette file's bytes into 0xRRGGBB numbers; the exact length check comes first because
// the loop reads all 16 entries without further bounds tests.
TRgbPalette DecodeSpfPalette(const std::string &bytes, const std::string &fileName) {
  if (bytes.size() != kSpfFileSize) {
    throw TFormatError(fileName + ": a palette file holds " + std::to_string(kSpfFileSize) + " bytes, this one " +
                       std::to_string(bytes.size()));
  }
  // Bytes 12 34 56 00 (hex) become 0x123456; the fourth byte is skipped unchecked, so a nonzero
  // one changes nothing.
  TRgbPalette palette{};
  for (std::size_t i = 0; i < kSpfEntryCount; ++i) {
    const auto *entry = reinterpret_cast<const unsigned char *>(bytes.data() + i * kSpfEntrySize);
    palette[i] = static_cast<std::uint32_t>(entry[0]) << 16 | static_cast<std::uint32_t>(entry[1]) << 8 | entry[2];
  }
  return palette;
}

// The path doubles as the name in the decoder's length error.
TRgbPalette ReadSpfPalette(const std::string &path) {
  return DecodeSpfPalette(ReadRegularFile(path, kSpfFileSize, "palette file"), path);
}
