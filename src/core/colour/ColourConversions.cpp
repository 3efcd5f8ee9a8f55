// Colour value conversions: palette bytes, RGB hex text and YCrCb hex text.
#include "core/colour/ColourConversions.h"

namespace {

// Two upper-case hex digits; callers pass 0..255.
std::string HexByte(int value) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

// Cuts the fraction off; the formulas keep every channel within 0..255.5, so the result fits a byte.
int Truncated(long double value) {
  return static_cast<int>(value);
}

} // namespace

RGBBytes ColorToRGBBytes(TColor color) {
  return {static_cast<int>(color & 255), static_cast<int>((color >> 8) & 255), static_cast<int>((color >> 16) & 255)};
}

std::string ColorToRGBHex(TColor color) {
  const RGBBytes bytes = ColorToRGBBytes(color);
  return HexByte(bytes.R) + HexByte(bytes.G) + HexByte(bytes.B);
}

YCrCbHex ColorToYCrCbHex(TColor color) {
  const RGBBytes bytes = ColorToRGBBytes(color);
  const long double r = bytes.R;
  const long double g = bytes.G;
  const long double b = bytes.B;
  // Evaluated in extended precision, left to right as written; the coefficients are these exact
  // decimals (the luma row sums to 1.00088, so white's Y is 255.2244).
  const long double y = 0.3L * r + 0.5869L * g + 0.11398L * b;
  const long double cr = 0.5L * r + 128.0L - 0.41868L * g - 0.0813L * b;
  const long double cb = 0.5L * b + 128.0L - 0.16883L * r - 0.33121L * g;
  return {HexByte(Truncated(y)), HexByte(Truncated(cr)), HexByte(Truncated(cb))};
}
