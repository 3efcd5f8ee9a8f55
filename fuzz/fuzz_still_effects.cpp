// libFuzzer target for turning moving ASS override codes into their fully shown state.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ass/StillEffects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const std::string still = StillEventText(text);
  // Making a still text still again changes nothing.
  if (StillEventText(still) != still) {
    __builtin_trap();
  }
  return 0;
}
