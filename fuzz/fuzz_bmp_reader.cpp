// libFuzzer target: the BMP reader on arbitrary bytes, and the SPU encoder on every picture it accepts.
#include <cstddef>
#include <cstdint>

#include "core/common/Errors.h"
#include "core/vobsub/BmpReader.h"
#include "core/vobsub/ProgramStream.h"
#include "core/vobsub/SpuEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  try {
    const TIndexedPicture picture = DecodeIndexedBmp(data, size, "fuzz.bmp");
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
      __builtin_trap();
    }
    if (picture.width > 720 || picture.height > 576) {
      return 0;
    }
    const std::vector<std::uint8_t> values =
        PictureToSpuValues(picture, {0, 0, picture.width, picture.height}, "fuzz.bmp");
    TSpuControl control;
    control.x2 = picture.width - 1;
    control.y2 = picture.height - 1;
    const std::vector<std::uint8_t> spu = AssembleSpu(values.data(), control, "fuzz.bmp");
    std::vector<std::uint8_t> stream;
    AppendSpuPacks(stream, spu.data(), spu.size(), 90000);
    if (stream.size() % kPackSize != 0) {
      __builtin_trap();
    }
  } catch (const TFormatError &) {
  }
  return 0;
}
