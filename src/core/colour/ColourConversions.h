// Colour value conversions: palette bytes, RGB hex text and YCrCb hex text.
#pragma once

#include <cstdint>
#include <string>

// A colour value as the colour boxes hold it: 0x00BBGGRR, red in the lowest byte. The top byte
// (a system-colour marker) is ignored by every conversion.
using TColor = std::uint32_t;

// The three channel bytes of a colour, each 0..255.
struct RGBBytes {
  int R = 0;
  int G = 0;
  int B = 0;
};

// The three YCrCb channels, each as two upper-case hex digits.
struct YCrCbHex {
  std::string Y;
  std::string Cr;
  std::string Cb;
  // Y, Cr and Cb joined, six hex digits ("FF807F" for white), as the index palette line wants.
  std::string Joined() const { return Y + Cr + Cb; }
};

// A colour value from its three channels (each taken modulo 256).
constexpr TColor ColorFromRGB(int r, int g, int b) {
  return static_cast<TColor>(r & 255) | (static_cast<TColor>(g & 255) << 8) | (static_cast<TColor>(b & 255) << 16);
}

RGBBytes ColorToRGBBytes(TColor color);
// Six upper-case hex digits, red first ("FFFFFF" for white).
std::string ColorToRGBHex(TColor color);
// Y = 0.3 R + 0.5869 G + 0.11398 B, Cr = 0.5 R + 128 - 0.41868 G - 0.0813 B,
// Cb = 0.5 B + 128 - 0.16883 R - 0.33121 G, each truncated toward zero.
YCrCbHex ColorToYCrCbHex(TColor color);
