// quillcraft-cli preview: the frame picture with one entry (or the sample lines) laid over it in
// the key colours, as the main window shows it.
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cli/CliCommands.h"
#include "cli/CliQt.h"
#include "cli/CliRenderOptions.h"
#include "common/Errors.h"
#include "render/FitCheck.h"
#include "render/FramePictures.h"
#include "subtitle/Subtitle.h"

namespace {

class TPreviewHost : public IFitCheckHost {
public:
  explicit TPreviewHost(const TRenderSettings &settings) : m_settings(settings), m_sink(std::cerr) {}
  bool StyleFits() const override { return m_styleFits; }
  void SetStyleFits(bool fits) override { m_styleFits = fits; }
  bool SubtitleReady() const override { return true; }
  void SetSubtitleReady(bool) override {}
  void EmptyEntryList() override {}
  IMessageSink &Messages() override { return m_sink; }
  TRenderSettings CurrentRenderSettings() const override { return m_settings; }

private:
  bool m_styleFits = true;
  TRenderSettings m_settings;
  TConsoleSink m_sink;
};

void SavePng(const QImage &frame, const std::string &path) {
  const std::string partPath = path + ".part";
  if (!frame.save(QString::fromStdString(partPath), "PNG")) {
    std::remove(partPath.c_str());
    throw TFileError("Cannot write file \"" + path + "\"");
  }
  std::error_code error;
  std::filesystem::rename(partPath, path, error);
  if (error) {
    std::remove(partPath.c_str());
    throw TFileError("Cannot write file \"" + path + "\". " + error.message());
  }
}

} // namespace

int CliPreview(const CliArgs &args) {
  const TCliOptions options(args, WithRenderOptions({"--entry", "--out", "--frame-picture"}), {"--sample"});
  const bool sample = options.Has("--sample");
  const bool fromFile = options.Positional().size() == 1 && options.Has("--entry");
  if (sample == fromFile || (sample && !options.Positional().empty()) || !options.Has("--out")) {
    throw TUsageError("preview takes either FILE --entry N or --sample, and --out FRAME.png");
  }
  const TCliRenderOptions renderOptions = ParseRenderOptions(options);
  const std::string out = options.Value("--out", "");
  const std::string framePicture = options.Value("--frame-picture", "");
  if (!framePicture.empty() && !std::filesystem::is_regular_file(framePicture)) {
    throw TFileError("Cannot open file \"" + framePicture + "\". No such file");
  }
  TCliQt qt;
  std::string line1 = kSampleLine1;
  std::string line2 = kSampleLine2;
  if (fromFile) {
    const std::string &file = options.Positional()[0];
    const int entryNumber = options.IntValue("--entry", 1, 1, 1 << 30);
    const std::unique_ptr<TSubtitle> subtitle = LoadSubtitleForCli(file, renderOptions);
    if (!subtitle) {
      return kExitRefused;
    }
    if (entryNumber > subtitle->Count()) {
      throw TQuillcraftError(file + ": there is no entry " + std::to_string(entryNumber) + "; the file has " +
                             std::to_string(subtitle->Count()) + " entries");
    }
    const SubtitleLine entry = subtitle->GetLine(entryNumber);
    line1 = entry.Text1;
    line2 = entry.Text2;
  }
  const bool isPal = renderOptions.settings.isPal;
  const QImage background = LoadPreviewBackground(isPal, framePicture);
  TPreviewHost host(renderOptions.settings);
  const TPreviewResult preview = PreviewSubtitle(host, line1, line2, renderOptions.settings);
  SavePng(ComposePreviewFrame(background, isPal, preview.subtitle), out);
  const TDisplayRect &rect = preview.subtitle.displayRect;
  std::cout << "Display_Area (" << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom << ")\n";
  return preview.refused ? kExitRefused : kExitOk;
}
