// Reading speed and peak memory of both subtitle readers on large generated files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/subtitle/Subtitle.h"

namespace {

constexpr std::size_t kFileBytes = 50u << 20;

const char *const kPhrases[] = {
    "The lighthouse has been dark for nine nights.",
    "Somebody has to climb up there.",
    "Not me.",
    "Ask the keeper's daughter.",
    "She left on the morning ferry, with the key.",
    "Then we light it ourselves, tonight.",
};
constexpr std::size_t kPhraseCount = sizeof kPhrases / sizeof kPhrases[0];

// A file written once in pieces (so the process never holds it whole) and removed at exit.
class TBenchFile {
public:
  TBenchFile(const std::string &extension, bool srt) {
    m_path =
        std::filesystem::temp_directory_path() / ("bench_subtitle_readers_" + std::to_string(::getpid()) + extension);
    FILE *file = std::fopen(m_path.c_str(), "wb");
    std::string piece;
    for (std::size_t entry = 1; m_size < kFileBytes; ++entry) {
      piece.clear();
      const std::string text1 = entry % 5 == 0 ? std::string("<i>") + kPhrases[entry % kPhraseCount] + "</i>"
                                               : kPhrases[entry % kPhraseCount];
      const bool twoLines = entry % 3 == 0;
      const std::string text2 = kPhrases[(entry * 7) % kPhraseCount];
      if (srt) {
        const std::size_t ms = entry * 2500;
        char timeLine[64];
        std::snprintf(timeLine, sizeof timeLine, "%02zu:%02zu:%02zu,%03zu --> %02zu:%02zu:%02zu,%03zu",
                      ms / 3600000 % 100, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, (ms + 2000) / 3600000 % 100,
                      (ms + 2000) / 60000 % 60, (ms + 2000) / 1000 % 60, (ms + 2000) % 1000);
        piece += std::to_string(entry) + "\r\n" + timeLine + "\r\n" + text1 + "\r\n";
        if (twoLines) {
          piece += text2 + "\r\n";
        }
        piece += "\r\n";
      } else {
        char frames[48];
        std::snprintf(frames, sizeof frames, "{%zu}{%zu}", entry * 60, entry * 60 + 50);
        piece.append(frames).append(text1);
        if (twoLines) {
          piece.append("|").append(text2);
        }
        piece.append("\r\n");
      }
      std::fwrite(piece.data(), 1, piece.size(), file);
      m_size += piece.size();
    }
    std::fclose(file);
  }
  ~TBenchFile() { std::filesystem::remove(m_path); }
  const std::filesystem::path &Path() const { return m_path; }
  std::size_t Size() const { return m_size; }

private:
  std::filesystem::path m_path;
  std::size_t m_size = 0;
};

long CurrentResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
      resident = 0;
    }
    std::fclose(statm);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// The peak memory one load adds to the process: measured in a child process, whose peak
// resident size the system reports when it ends.
double LoadPeakBytes(const TBenchFile &file) {
  const long baseline = CurrentResidentBytes();
  const pid_t child = ::fork();
  if (child == 0) {
    TSubtitle document;
    document.LoadFromFile(file.Path().string(), true, 25, 0);
    ::_exit(document.Count() > 0 ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || status != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss * 1024L - baseline);
}

void LoadBenchmark(benchmark::State &state, const TBenchFile &file) {
  int entries = 0;
  for (auto _ : state) {
    TSubtitle document;
    document.LoadFromFile(file.Path().string(), true, 25, 0);
    entries = document.Count();
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.Size()));
  state.counters["entries"] = entries;
  state.counters["file_MB"] = static_cast<double>(file.Size()) / 1e6;
  state.counters["peak_memory_x_file"] = LoadPeakBytes(file) / static_cast<double>(file.Size());
}

void BM_LoadSrt(benchmark::State &state) {
  static const TBenchFile file(".srt", true);
  LoadBenchmark(state, file);
}

void BM_LoadFrameBased(benchmark::State &state) {
  static const TBenchFile file(".sub", false);
  LoadBenchmark(state, file);
}

} // namespace

BENCHMARK(BM_LoadSrt)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadFrameBased)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
