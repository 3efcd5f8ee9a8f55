// What the benchmark programs share: the film they convert and a main that runs them under Qt.
#pragma once

#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

// The number of entries of the benchmarks' film.
inline constexpr int kBenchFilmEntries = 1500;

// The benchmarks' film as SubRip text, the same as bench/make_film.py prints for the scripts:
// one entry a second, 0.8 s on screen, two lines each.
inline std::string BenchFilmText(int entries = kBenchFilmEntries) {
  const auto stamp = [](int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return std::string(text);
  };
  std::string text;
  for (int n = 1; n <= entries; ++n) {
    text += std::to_string(n) + "\n" + stamp(n * 1000) + " --> " + stamp(n * 1000 + 800) + "\n";
    text += "Entry " + std::to_string(n) + ": the harbour lights came on\nand the boats turned slowly home\n\n";
  }
  return text;
}

// Runs the registered benchmarks inside a TApplication (QGuiApplication, or QApplication for the
// window), offscreen unless QT_QPA_PLATFORM says otherwise.
template <class TApplication> int RunQtBenchmarks(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  TApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
