// libFuzzer target for the Blu-ray writer's input: any key-colour picture (size from the first
// two bytes, then its pixels) is run-length coded and shown in a display set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "core/render/BmpWriter.h"
#include "core/sup/PgsPalette.h"
#include "core/sup/PgsSegments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const int width = 1 + data[0];
  const int height = 1 + data[1] % 64;
  QImage picture(width, height, QImage::Format_Indexed8);
  picture.setColorTable(KeyColourTable());
  std::size_t at = 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.setPixel(x, y, at < size ? data[at++] % 4 : 3);
    }
  }
  TPgsObject object;
  object.width = width;
  object.height = height;
  AppendPgsRleOfKeyPicture(object.rle, picture);
  std::string stream;
  const std::vector<TPgsPaletteEntry> palette =
      SubtitlePgsPalette(0xFFFFFF, 0x808080, 0, ColourStandardForHeight(1080));
  stream += PgsShowDisplaySet(90000, 0, 1920, 1080, palette, object);
  if (stream.size() < object.rle.size()) {
    __builtin_trap();
  }
  return 0;
}
