// quillcraft-cli preview: the frame picture with one entry (or the sample lines) laid over it in
// the key colours, as the main window shows it.
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliQt.h"
#include "cli/CliRenderOptions.h"
#include "cli/CliReport.h"
#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/FileWriting.h"
#include "core/render/FitCheck.h"
#include "core/render/FramePictures.h"
#include "core/subtitle/Subtitle.h"

namespace {

class TPreviewHost : public IFitCheckHost {
public:
  explicit TPreviewHost(const TRenderSettings &settings) : m_settings(settings) {}
  bool StyleFits() const override { return m_styleFits; }
  void SetStyleFits(bool fits) override { m_styleFits = fits; }
  bool SubtitleReady() const override { return true; }
  void SetSubtitleReady(bool) override {}
  void EmptyEntryList() override {}
  IMessageSink &Messages() override { return m_sink; }
  void SetFile(const std::string &file) { m_sink.SetFile(file); }
  TRenderSettings CurrentRenderSettings() const override { return m_settings; }

private:
  bool m_styleFits = true;
  TRenderSettings m_settings;
  TReportSink m_sink;
};

void SavePng(const QImage &frame, const std::string &path) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!frame.save(&buffer, "PNG")) {
    throw TFileError("Cannot write file \"" + path + "\". The picture could not be encoded as PNG");
  }
  WriteFileAtomically(path, std::string(png.constData(), static_cast<std::size_t>(png.size())));
}

} // namespace

int CliPreview(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Preview, args);
  CliReport().Begin(TOptionCommand::Preview, options);
  const bool sample = options.Has("--sample");
  const bool fromFile = options.Positional().size() == 1 && options.Has("--entry");
  if (sample == fromFile || (sample && !options.Positional().empty()) || !options.Has("--out")) {
    throw TUsageError("preview takes either FILE --entry N or --sample, and --out FRAME.png");
  }
  TCliRenderOptions renderOptions = ParseRenderOptions(options);
  const std::string out = options.Value("--out", "");
  const std::string framePicture = options.Value("--frame-picture", "");
  if (!framePicture.empty()) {
    RefuseIfNotRegularFile(framePicture, "frame picture");
  }
  if (!framePicture.empty() && !std::filesystem::is_regular_file(framePicture)) {
    throw TFileError("Cannot open file \"" + framePicture + "\". No such file");
  }
  std::vector<std::string> inputs = options.Positional();
  if (!framePicture.empty()) {
    inputs.push_back(framePicture);
  }
  RefuseOutputOverInput(out, inputs);
  TCliQt qt;
  std::string line1 = kSampleLine1;
  std::string line2 = kSampleLine2;
  if (fromFile) {
    const std::string &file = options.Positional()[0];
    const int entryNumber = options.CheckedNumber("--entry");
    if (const std::optional<TAssPicture> drawn = LoadAssEntryPictureForCli(file, entryNumber, renderOptions)) {
      // A script's picture over the frame picture in its own colours, as the stream shows it.
      QImage frame = LoadPreviewBackground(renderOptions.settings.isPal, framePicture)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      if (!drawn->picture.isNull()) {
        QPainter painter(&frame);
        painter.drawImage(drawn->left, drawn->top, drawn->picture);
      }
      SavePng(frame, out);
      const int width = drawn->picture.isNull() ? 0 : drawn->picture.width();
      const int height = drawn->picture.isNull() ? 0 : drawn->picture.height();
      CliReport().Line("Display_Area (" + std::to_string(drawn->left) + " " + std::to_string(drawn->top) + " " +
                       std::to_string(drawn->left + width - 1) + " " + std::to_string(drawn->top + height - 1) + ")");
      return kExitOk;
    }
    const std::optional<SubtitleLine> entry = LoadEntryForCli(file, entryNumber, renderOptions);
    if (!entry) {
      return kExitRefused;
    }
    line1 = entry->Text1;
    line2 = entry->Text2;
  }
  const bool isPal = renderOptions.settings.isPal;
  const QImage background = LoadPreviewBackground(isPal, framePicture);
  TPreviewHost host(renderOptions.settings);
  if (fromFile) {
    host.SetFile(options.Positional()[0]);
  }
  const TPreviewResult preview = PreviewSubtitle(host, line1, line2, renderOptions.settings);
  SavePng(ComposePreviewFrame(background, isPal, preview.subtitle), out);
  const TDisplayRect &rect = preview.subtitle.displayRect;
  CliReport().Line("Display_Area (" + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                   std::to_string(rect.right) + " " + std::to_string(rect.bottom) + ")");
  return preview.refused ? kExitRefused : kExitOk;
}
