// The conversion of a 1,500-entry two-line film taken apart: each stage timed alone over the whole film.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/render/BmpWriter.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"
#include "core/vobsub/BmpReader.h"
#include "core/vobsub/IdxWriter.h"
#include "core/vobsub/ProgramStream.h"
#include "core/vobsub/SonToVobSub.h"

namespace fs = std::filesystem;

namespace {

// Everything the later stages start from, made once.
struct TFilm {
  fs::path folder;
  fs::path srtPath;
  std::vector<SubtitleLine> entries;
  std::vector<TSubtitlePicture> pictures;
  std::vector<TIndexedPicture> indexed;
  std::vector<TSonEntry> sonEntries;
  std::vector<std::vector<std::uint8_t>> spus;
  std::vector<std::uint8_t> stream;
};

TIndexedPicture IndexedOf(const QImage &picture) {
  TIndexedPicture indexed;
  indexed.width = picture.width();
  indexed.height = picture.height();
  indexed.pixels.resize(static_cast<std::size_t>(indexed.width) * indexed.height);
  for (int y = 0; y < indexed.height; ++y) {
    std::copy_n(picture.constScanLine(y), indexed.width, indexed.pixels.begin() + std::ptrdiff_t{y} * indexed.width);
  }
  return indexed;
}

TSubpicturePlan PlanOf(const TSonEntry &entry) {
  TSubpicturePlan plan;
  plan.entry = &entry;
  plan.crop = {0, 0, entry.area.Width(), entry.area.Height()};
  plan.placed = entry.area;
  plan.startMs = entry.startMs;
  plan.endMs = entry.endMs;
  return plan;
}

TFilm &Film() {
  static TFilm film = [] {
    TFilm made;
    made.folder = fs::temp_directory_path() / "quillcraft-bench-stages";
    fs::remove_all(made.folder);
    fs::create_directories(made.folder);
    made.srtPath = made.folder / "bench.srt";
    std::ofstream(made.srtPath, std::ios::binary) << BenchFilmText();
    TSubtitle subtitle;
    subtitle.LoadFromFile(made.srtPath.string(), true, 25, 0);
    const TRenderSettings settings;
    for (int n = 1; n <= subtitle.Count(); ++n) {
      const SubtitleLine line = subtitle.GetLine(n);
      made.entries.push_back(line);
      made.pictures.push_back(DrawSubtitlePicture(line.Text1, line.Text2, settings));
      made.indexed.push_back(IndexedOf(made.pictures.back().picture));
      const TDisplayRect &rect = made.pictures.back().displayRect;
      TSonEntry entry;
      entry.number = std::to_string(n);
      entry.startMs = n * 1000;
      entry.endMs = n * 1000 + 800;
      entry.area = {rect.left, rect.top, rect.right, rect.bottom};
      entry.color = {1, 2, 0, 3};
      entry.contrast = {15, 15, 15, 0};
      made.sonEntries.push_back(entry);
    }
    for (std::size_t i = 0; i < made.sonEntries.size(); ++i) {
      made.spus.push_back(EncodeSubpicture(made.indexed[i], PlanOf(made.sonEntries[i]), "bench"));
    }
    for (std::size_t i = 0; i < made.spus.size(); ++i) {
      AppendSpuPacks(made.stream, made.spus[i].data(), made.spus[i].size(),
                     static_cast<std::uint64_t>(made.sonEntries[i].startMs) * kTicksPerMs);
    }
    return made;
  }();
  return film;
}

// read: the SubRip file into the document.
void BM_StageRead(benchmark::State &state) {
  const TFilm &film = Film();
  for (auto _ : state) {
    TSubtitle subtitle;
    subtitle.LoadFromFile(film.srtPath.string(), true, 25, 0);
    benchmark::DoNotOptimize(subtitle.Count());
  }
}

// shape: both lines of every entry measured, as the fit check does.
void BM_StageShape(benchmark::State &state) {
  const TFilm &film = Film();
  const TRenderSettings settings;
  for (auto _ : state) {
    for (const SubtitleLine &entry : film.entries) {
      benchmark::DoNotOptimize(MeasureLineWidths(entry.Text1, entry.Text2, settings));
    }
  }
}

// draw: every entry's picture (its own measuring included), kept in memory.
void BM_StageDraw(benchmark::State &state) {
  const TFilm &film = Film();
  const TRenderSettings settings;
  for (auto _ : state) {
    for (const SubtitleLine &entry : film.entries) {
      TSubtitlePicture picture = DrawSubtitlePicture(entry.Text1, entry.Text2, settings);
      benchmark::DoNotOptimize(picture);
    }
  }
}

// picture files: every picture written as a BMP into an empty folder, read back and removed, as
// the job and the converter hand them over today.
void BM_StagePictureFiles(benchmark::State &state) {
  const TFilm &film = Film();
  const fs::path folder = film.folder / "pictures";
  for (auto _ : state) {
    fs::create_directories(folder);
    for (std::size_t i = 0; i < film.pictures.size(); ++i) {
      const std::string path = (folder / SubtitlePictureFileName(static_cast<int>(i) + 1)).string();
      WriteBmp8(film.pictures[i].picture, path, TFileWriteMode::Direct);
      benchmark::DoNotOptimize(ReadIndexedBmp(path));
    }
    fs::remove_all(folder);
  }
}

// encode: every picture into its SPU (pixel values, run-length fields, control sequences).
void BM_StageEncode(benchmark::State &state) {
  const TFilm &film = Film();
  for (auto _ : state) {
    for (std::size_t i = 0; i < film.indexed.size(); ++i) {
      benchmark::DoNotOptimize(EncodeSubpicture(film.indexed[i], PlanOf(film.sonEntries[i]), "bench"));
    }
  }
}

// mux: every SPU into 2048-byte program stream packs, and the index text; the packs go into a
// buffer handed on (here: emptied) every megabyte, as the converter does.
void BM_StageMux(benchmark::State &state) {
  const TFilm &film = Film();
  constexpr std::size_t kChunk = 1 << 20;
  std::vector<std::uint8_t> stream;
  stream.reserve(kChunk + 64 * kPackSize);
  for (auto _ : state) {
    std::vector<TIdxEntry> index;
    std::uint64_t written = 0;
    for (std::size_t i = 0; i < film.spus.size(); ++i) {
      index.push_back({film.sonEntries[i].startMs, written + stream.size()});
      AppendSpuPacks(stream, film.spus[i].data(), film.spus[i].size(),
                     static_cast<std::uint64_t>(film.sonEntries[i].startMs) * kTicksPerMs);
      if (stream.size() >= kChunk) {
        written += stream.size();
        benchmark::DoNotOptimize(stream.data());
        stream.clear();
      }
    }
    stream.clear();
    benchmark::DoNotOptimize(IdxText(TRgbPalette{}, 576, "el", index));
  }
}

// write: the finished stream into a new file.
void BM_StageWrite(benchmark::State &state) {
  const TFilm &film = Film();
  const fs::path path = film.folder / "Converted.sub";
  for (auto _ : state) {
    fs::remove(path);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(film.stream.data()), static_cast<std::streamsize>(film.stream.size()));
    out.close();
    benchmark::DoNotOptimize(out.good());
  }
  state.counters["bytes"] = static_cast<double>(film.stream.size());
}

} // namespace

BENCHMARK(BM_StageRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageShape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StagePictureFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageMux)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  const int status = RunQtBenchmarks<QGuiApplication>(argc, argv);
  fs::remove_all(Film().folder);
  return status;
}
