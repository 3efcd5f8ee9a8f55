// What the benchmark programs share: the film they convert and a main that runs them under Qt.
#pragma once

#include <QtGlobal>
#include <benchmark/benchmark.h>

#include "BenchFilm.h"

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
