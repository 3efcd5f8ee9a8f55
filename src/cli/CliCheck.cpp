// quillcraft-cli check: the fit check over every entry of a file, with the load's warnings.
#include <iostream>

#include "cli/CliCommands.h"
#include "cli/CliQt.h"
#include "cli/CliRenderOptions.h"
#include "cli/CliReport.h"
#include "core/common/Errors.h"
#include "core/render/FitCheck.h"
#include "core/subtitle/Subtitle.h"

namespace {

// "UTF-8 (told by its byte order mark)": how the file's text was read.
std::string EncodingText(const TTextEncoding &encoding) {
  std::string text = encoding.fileEncoding;
  if (!encoding.toldBy.empty()) {
    text += " (told by its " + encoding.toldBy + ")";
  }
  if (encoding.guessed) {
    text += " (no better guess)";
  }
  if (!encoding.mendedLines.empty()) {
    text += ", " + std::to_string(encoding.mendedLines.size()) +
            (encoding.mendedLines.size() == 1 ? " line" : " lines") + " read as " + encoding.mendCodePage;
  }
  return text;
}

} // namespace

int CliCheck(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Check, args);
  CliReport().Begin(TOptionCommand::Check, options);
  if (options.Positional().size() != 1) {
    throw TUsageError("check takes one subtitle file");
  }
  TCliRenderOptions renderOptions = ParseRenderOptions(options);
  const std::string &file = options.Positional()[0];
  TCliQt qt;
  CliReport().FileStarted(file);
  const std::unique_ptr<TSubtitle> subtitle = LoadSubtitleForCli(file, renderOptions);
  if (!subtitle) {
    return kExitRefused;
  }
  const TTextEncoding &encoding = subtitle->Encoding();
  if (encoding.fileEncoding != "ASCII") {
    CliReport().Line("Text encoding: " + EncodingText(encoding));
  }
  // Every entry that does not fit is listed in one pass; the warnings follow.
  const int tooWide = PrintTooWideEntries(file, *subtitle, renderOptions);
  PrintLoadWarnings(file, *subtitle, renderOptions);
  const int entries = subtitle->Count();
  TJsonObject summary;
  summary.Add("event", "summary")
      .Add("file", file)
      .Add("entries", entries)
      .Add("tooWide", tooWide)
      .Add("fit", tooWide == 0)
      .Add("encoding", encoding.fileEncoding);
  if (tooWide > 0) {
    // The refusals are errors: said even with --quiet.
    std::cerr << EscapeControlCharacters(FileNamePrefix(file) + std::to_string(tooWide) + " of " +
                                         std::to_string(entries) + (tooWide == 1 ? " entry does" : " entries do") +
                                         " not fit the frame")
              << "\n";
    CliReport().Emit(summary);
    return kExitRefused;
  }
  const std::string fits = entries == 0   ? "it holds no entries"
                           : entries == 1 ? "its one entry fits"
                                          : "all " + std::to_string(entries) + " entries fit";
  CliReport().Result(FileNamePrefix(file) + fits, summary);
  return kExitOk;
}
