// libFuzzer target: the son script parser on arbitrary text, at the frame rate the first byte picks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/common/Errors.h"
#include "core/vobsub/SonScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  constexpr double kRates[] = {23.976, 24, 25, 29.97, 30};
  const double fps = kRates[data[0] % 5];
  const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
  try {
    const TSonScript script = ParseSonScript(text, "fuzz.son", fps);
    for (const TSonEntry &entry : script.entries) {
      if (entry.startMs < 0 || entry.endMs < entry.startMs || entry.area.Width() <= 0 || entry.area.Height() <= 0 ||
          entry.pictureName.empty()) {
        __builtin_trap();
      }
    }
  } catch (const TFormatError &) {
  }
  return 0;
}
