// libFuzzer target for the 64-byte palette file of a son script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/Errors.h"
#include "core/vobsub/SpfPalette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  try {
    const TRgbPalette palette = DecodeSpfPalette(std::string(reinterpret_cast<const char *>(data), size), "fuzz.spf");
    for (const std::uint32_t colour : palette) {
      if (colour > 0xFFFFFF) {
        __builtin_trap();
      }
    }
  } catch (const TFormatError &) {
  }
  return 0;
}
