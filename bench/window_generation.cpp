// The window's "Generate VobSub" on the 1,500-entry two-line film, offscreen: every entry shown on
// the white frame and the progress bar moved as the job goes, the pair written, the window's
// events handled throughout. The film is loaded (and fit-checked) once, outside the timing.
#include <QApplication>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "BenchSupport.h"
#include "core/common/MessageSink.h"
#include "gui/MainWindow.h"

namespace fs = std::filesystem;

namespace {

// Messages are kept, not shown in boxes; the last one tells whether the job was done.
class TQuietSink : public IMessageSink {
public:
  void ShowMessage(const std::string &text) override { m_last = text; }
  void ShowError(const std::string &caption, const std::string &text) override { m_last = caption + ": " + text; }
  bool AskYesNo(const std::string &) override { return false; }
  std::string m_last;
};

// The load dialog answers with the film.
class TFilmPicker : public IFilePicker {
public:
  explicit TFilmPicker(std::string film) : m_film(std::move(film)) {}
  std::optional<std::string> PickFileToOpen(const std::string &, const std::string &, const std::string &) override {
    return m_film;
  }

private:
  std::string m_film;
};

void BM_WindowGeneration(benchmark::State &state) {
  const fs::path folder = fs::temp_directory_path() / "quillcraft-bench-window";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path film = folder / "film.srt";
  std::ofstream(film, std::ios::binary) << BenchFilmText();
  TQuietSink sink;
  TFilmPicker picker(film.string());
  TMainWindowSetup setup;
  setup.messages = &sink;
  setup.files = &picker;
  setup.unforeseenError = [&sink](const std::string &message) { sink.m_last = "error: " + message; };
  TMainWindow form(setup);
  form.show();
  form.m_loadButton->click();
  for (auto _ : state) {
    form.m_generateButton->click();
    // The job runs on its own thread; the window keeps handling its events until it ends.
    while (form.JobRunning()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (sink.m_last.rfind("All Done!", 0) != 0) {
      state.SkipWithError(sink.m_last.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBenchFilmEntries);
  fs::remove_all(folder);
}

} // namespace

BENCHMARK(BM_WindowGeneration)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  return RunQtBenchmarks<QApplication>(argc, argv);
}
