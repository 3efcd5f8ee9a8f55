// Rendering two-line entries at the default settings, with and without writing the BMP, by the
// fast (stamped) and the literal (every copy drawn) way.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/render/BmpWriter.h"
#include "core/render/SubtitleRenderer.h"

namespace {

const std::vector<std::pair<std::string, std::string>> &Entries() {
  static const std::vector<std::pair<std::string, std::string>> entries = {
      {"Rethymno Crete", "Hellas"},
      {"We will meet at the harbour", "before the boats come in."},
      {"Where were you last night?", "At the lighthouse, watching the sea."},
      {"I don't know.", ""},
      {"Everything is ready for tomorrow", "- Good. Then we sail at dawn."},
  };
  return entries;
}

// With writeBmp, the pictures go where and how the generation job puts them: straight into a
// folder that starts empty, one file per entry; the folder is emptied (untimed) every 1,500.
void RenderEntries(benchmark::State &state, TDrawMethod method, bool writeBmp) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillcraft-bench-render";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const TRenderSettings settings;
  constexpr std::size_t kJobEntries = 1500;
  std::size_t i = 0;
  for (auto _ : state) {
    if (writeBmp && i > 0 && i % kJobEntries == 0) {
      state.PauseTiming();
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      state.ResumeTiming();
    }
    const auto &[text1, text2] = Entries()[i % Entries().size()];
    TSubtitlePicture picture = DrawSubtitlePicture(text1, text2, settings, method);
    if (writeBmp) {
      const int number = static_cast<int>(i % kJobEntries) + 1;
      WriteBmp8(picture.picture, (folder / SubtitlePictureFileName(number)).string(), TFileWriteMode::Direct);
    }
    benchmark::DoNotOptimize(picture);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(folder);
}

void BM_RenderFastWithBmp(benchmark::State &state) {
  RenderEntries(state, TDrawMethod::Fast, true);
}
void BM_RenderFast(benchmark::State &state) {
  RenderEntries(state, TDrawMethod::Fast, false);
}
void BM_RenderLiteralWithBmp(benchmark::State &state) {
  RenderEntries(state, TDrawMethod::Literal, true);
}

} // namespace

BENCHMARK(BM_RenderFastWithBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLiteralWithBmp)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return RunQtBenchmarks<QGuiApplication>(argc, argv);
}
