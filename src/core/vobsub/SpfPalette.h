// The 64-byte palette file: 16 entries of red, green, blue and a zero byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kSpfEntryCount = 16;
inline constexpr std::size_t kSpfEntrySize = 4; // R, G, B, 0
inline constexpr std::size_t kSpfFileSize = kSpfEntryCount * kSpfEntrySize;

// Colours as 0xRRGGBB.
using TRgbPalette = std::array<std::uint32_t, kSpfEntryCount>;

// Decodes the 64 bytes; anything of another length is a TFormatError naming fileName.
TRgbPalette DecodeSpfPalette(const std::string &bytes, const std::string &fileName);

// Reads a palette file; TFileError when it cannot be read.
TRgbPalette ReadSpfPalette(const std::string &path);
