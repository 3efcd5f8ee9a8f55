// The benchmarks' film, shared by the benchmark programs and the output identity test.
#pragma once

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
