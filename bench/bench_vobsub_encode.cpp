// Benchmark: encoding typical two-line subtitle pictures (600 x 80) into SPUs and 2048-byte packs.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/vobsub/BmpReader.h"
#include "core/vobsub/ProgramStream.h"
#include "core/vobsub/SpuEncoder.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 80;

// Two lines of letter-like shapes in the renderer's indices: text (2) ringed by antialias (0)
// and a two-pixel outline (1) on background (3).
TIndexedPicture MakeTwoLinePicture(unsigned seed) {
  TIndexedPicture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 3);
  std::mt19937 random(seed);
  for (int line = 0; line < 2; ++line) {
    const int baseline = 8 + line * 38;
    const int lineWidth = 380 + static_cast<int>(random() % 200);
    const int left = (kWidth - lineWidth) / 2;
    for (int x = left; x < left + lineWidth - 12;) {
      const int glyphWidth = 6 + static_cast<int>(random() % 10);
      const int top = baseline + static_cast<int>(random() % 8);
      const int bottom = baseline + 26 + static_cast<int>(random() % 4);
      // Strokes: a hollow middle in half the glyphs, like the counter of an "o".
      const bool hollow = (random() & 1) == 0;
      for (int y = top; y <= bottom; ++y) {
        for (int dx = 0; dx < glyphWidth; ++dx) {
          const int edge = std::min({dx, glyphWidth - 1 - dx, y - top, bottom - y});
          const bool counter = hollow && edge >= 5;
          picture.pixels[static_cast<std::size_t>(y) * kWidth + x + dx] = counter ? 3
                                                                                  : (edge < 2    ? 1
                                                                                     : edge == 2 ? 0
                                                                                                 : 2);
        }
      }
      x += glyphWidth + 1 + static_cast<int>(random() % 6);
      if (random() % 7 == 0) {
        x += 10; // a space between words
      }
    }
  }
  return picture;
}

std::vector<TIndexedPicture> Pictures() {
  std::vector<TIndexedPicture> pictures;
  for (unsigned i = 0; i < 32; ++i) {
    pictures.push_back(MakeTwoLinePicture(i + 1));
  }
  return pictures;
}

// One sub-picture: pixel values, run-length fields and control sequences, then its packs.
void EncodeOne(const TIndexedPicture &picture, std::uint64_t pts, std::vector<std::uint8_t> &stream) {
  const std::vector<std::uint8_t> values = PictureToSpuValues(picture, {0, 0, kWidth, kHeight}, "bench");
  TSpuControl control;
  control.paletteEntry = {2, 1, 0, 3};
  control.contrast = {15, 15, 15, 0};
  control.x1 = 60;
  control.x2 = 60 + kWidth - 1;
  control.y1 = 466;
  control.y2 = 466 + kHeight - 1;
  control.stopDate = StopDateFromMs(2500);
  const std::vector<std::uint8_t> spu = AssembleSpu(values.data(), control, "bench");
  AppendSpuPacks(stream, spu.data(), spu.size(), pts);
}

void BM_EncodeTwoLinePicture(benchmark::State &state) {
  const std::vector<TIndexedPicture> pictures = Pictures();
  std::vector<std::uint8_t> stream;
  std::size_t i = 0;
  for (auto _ : state) {
    stream.clear();
    EncodeOne(pictures[i % pictures.size()], 90000 * (i + 1), stream);
    ++i;
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeTwoLinePicture);

// The same with the 8-bit BMP decoded from memory first, as the converter reads each picture.
void BM_DecodeBmpAndEncode(benchmark::State &state) {
  std::vector<std::string> files;
  for (const TIndexedPicture &picture : Pictures()) {
    std::string bmp(14 + 40 + 1024, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
      for (int b = 0; b < 4; ++b) {
        bmp[at + b] = static_cast<char>(value >> (8 * b) & 0xFF);
      }
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(10, 14 + 40 + 1024);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    bmp[26] = 1;
    bmp[28] = 8;
    for (int y = kHeight - 1; y >= 0; --y) {
      bmp.append(reinterpret_cast<const char *>(&picture.pixels[static_cast<std::size_t>(y) * kWidth]), kWidth);
    }
    files.push_back(std::move(bmp));
  }
  std::vector<std::uint8_t> stream;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string &file = files[i % files.size()];
    const TIndexedPicture picture =
        DecodeIndexedBmp(reinterpret_cast<const std::uint8_t *>(file.data()), file.size(), "bench.bmp");
    stream.clear();
    EncodeOne(picture, 90000 * (i + 1), stream);
    ++i;
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeBmpAndEncode);

} // namespace

BENCHMARK_MAIN();
