// quillcraft-cli render: one entry's 8-bit subtitle picture (a script's: in full colour) and its
// place on the frame.

#include <iostream>

#include "cli/CliCommands.h"
#include "cli/CliQt.h"
#include "cli/CliRenderOptions.h"
#include "cli/CliReport.h"
#include "core/common/Errors.h"
#include "core/common/FileWriting.h"
#include "core/render/BmpWriter.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"

// Draws one entry of a subtitle file and reports where the picture sits on the frame. An ASS/SSA
// script is tried first and written here as a 32-bit BMP; otherwise the entry's first two texts go
// to the 8-bit renderer with the output path. Both ways load through the same options object,
// which the load fills in from the file, so drawing has to come after loading.
int CliRender(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Render, args);
  CliReport().Begin(TOptionCommand::Render, options);
  if (options.Positional().size() != 1 || !options.Has("--entry") || !options.Has("--out")) {
    throw TUsageError("render takes one subtitle file, --entry N and --out PICTURE.bmp");
  }
  TCliRenderOptions renderOptions = ParseRenderOptions(options);
  const int entryNumber = options.CheckedNumber("--entry");
  const std::string out = options.Value("--out", "");
  const std::string &file = options.Positional()[0];
  RefuseOutputOverInput(out, {file});
  // Drawing text with fonts needs a QGuiApplication, so it has to exist before the first picture
  // is drawn.
  TCliQt qt;
  if (const std::optional<TAssPicture> drawn = LoadAssEntryPictureForCli(file, entryNumber, renderOptions)) {
    // A script's picture keeps its colours and transparency: a 32-bit BMP.
    const QImage picture = drawn->picture.isNull() ? QImage(1, 1, QImage::Format_ARGB32) : drawn->picture;
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the 1 x 1 image used for an empty drawing has to be
    // cleared.
    if (drawn->picture.isNull()) {
      argb.fill(Qt::transparent);
    }
    WriteFileAtomically(out, EncodeBmp32(argb));
    // The right and bottom edges are inclusive: left 100 and width 50 give 149. An empty drawing
    // counts as 0 wide, so its right edge is left - 1.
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
  const TSubtitlePicture picture = RenderSubtitleBitmap(entry->Text1, entry->Text2, renderOptions.settings, out);
  const TDisplayRect &rect = picture.displayRect;
  CliReport().Line("Display_Area (" + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                   std::to_string(rect.right) + " " + std::to_string(rect.bottom) + ")");
  return kExitOk;
}
