// quillcraft-cli render: one entry's 8-bit subtitle picture and its place on the frame.
#include <iostream>

#include "cli/CliCommands.h"
#include "cli/CliQt.h"
#include "cli/CliRenderOptions.h"
#include "core/common/Errors.h"
#include "core/common/FileWriting.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"

int CliRender(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Render, args);
  if (options.Positional().size() != 1 || !options.Has("--entry") || !options.Has("--out")) {
    throw TUsageError("render takes one subtitle file, --entry N and --out PICTURE.bmp");
  }
  TCliRenderOptions renderOptions = ParseRenderOptions(options);
  const int entryNumber = options.CheckedNumber("--entry");
  const std::string out = options.Value("--out", "");
  const std::string &file = options.Positional()[0];
  RefuseOutputOverInput(out, {file});
  TCliQt qt;
  const std::optional<SubtitleLine> entry = LoadEntryForCli(file, entryNumber, renderOptions);
  if (!entry) {
    return kExitRefused;
  }
  const TSubtitlePicture picture = RenderSubtitleBitmap(entry->Text1, entry->Text2, renderOptions.settings, out);
  const TDisplayRect &rect = picture.displayRect;
  std::cout << "Display_Area (" << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom << ")\n";
  return kExitOk;
}
