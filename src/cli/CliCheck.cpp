// quillcraft-cli check: the fit check over every entry of a file, with the load's warnings.
#include <iostream>

#include "cli/CliCommands.h"
#include "cli/CliQt.h"
#include "cli/CliRenderOptions.h"
#include "core/common/Errors.h"
#include "core/render/FitCheck.h"
#include "core/subtitle/Subtitle.h"

// Checks one subtitle file without converting it: options are parsed first, then the file is
// loaded, its text encoding described on stdout, and misfits and load warnings printed on stderr.
// The exit code is kExitOk only when the file loads and no entry is too wide; warnings alone do
// not change it. A wrong number of files throws TUsageError before any loading.
int CliCheck(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Check, args);
  if (options.Positional().size() != 1) {
    throw TUsageError("check takes one subtitle file");
  }
  TCliRenderOptions renderOptions = ParseRenderOptions(options);
  const std::string &file = options.Positional()[0];
  TCliQt qt;
  const std::unique_ptr<TSubtitle> subtitle = LoadSubtitleForCli(file, renderOptions);
  if (!subtitle) {
    // The loader has already reported the reason on stderr, so nothing is added here.
    return kExitRefused;
  }
  const TTextEncoding &encoding = subtitle->Encoding();
  // Plain ASCII gets no encoding line. Otherwise the optional parts build up one line, ending for
  // example in ", 3 lines read as" and the code page.
  if (encoding.fileEncoding != "ASCII") {
    std::cout << "Text encoding: " << encoding.fileEncoding;
    if (!encoding.toldBy.empty()) {
      std::cout << " (told by its " << encoding.toldBy << ")";
    }
    if (encoding.guessed) {
      std::cout << " (no better guess)";
    }
    if (!encoding.mendedLines.empty()) {
      std::cout << ", " << encoding.mendedLines.size() << (encoding.mendedLines.size() == 1 ? " line" : " lines")
                << " read as " << encoding.mendCodePage;
    }
    std::cout << "\n";
  }
  // Every entry that does not fit is listed in one pass; the warnings follow.
  const int tooWide = PrintTooWideEntries(file, *subtitle, renderOptions, std::cerr);
  // Printed before the misfit count is tested, so a refused file still shows its warnings.
  PrintLoadWarnings(file, *subtitle, renderOptions, std::cerr);
  if (tooWide > 0) {
    std::cerr << EscapeControlCharacters(file) << ": " << tooWide << (tooWide == 1 ? " entry does" : " entries do")
              << " not fit the frame\n";
    return kExitRefused;
  }
  std::cout << kStyleLoadedMessage << "\n";
  return kExitOk;
}
