// quillcraft-cli son2vobsub: runs the converter on a son script, its palette file and pictures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/CliRenderOptions.h"
#include "cli/CliReport.h"
#include "core/common/Errors.h"
#include "core/subtitle/LanguageCodes.h"
#include "core/vobsub/SonToVobSub.h"

namespace {

// Checks the command's options, converts one son script to a VobSub pair and prints the two paths
// and the subtitle count. The palette, pictures, idx, language, height and frame rate must all be
// given, and they are checked before the converter is called, so a usage error stops the command
// before any conversion starts.
std::string Required(const TCliOptions &options, const std::string &name) {
  if (!options.Has(name)) {
    throw TUsageError("option " + name + " is required");
  }
  return options.Value(name, "");
}

} // namespace

int CliSon2VobSub(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Son2VobSub, args);
  CliReport().Begin(TOptionCommand::Son2VobSub, options);
  if (options.Positional().size() != 1) {
    throw TUsageError("son2vobsub takes exactly one script");
  }
  const std::string palette = Required(options, "--palette");
  const std::string pictures = Required(options, "--pictures");
  const std::string idx = Required(options, "--idx");
  const std::string tag = Required(options, "--lang");
  // Called only for its presence check; CheckedNumber then reads the value.
  Required(options, "--height");
  const int height = options.CheckedNumber("--height");
  Required(options, "--fps");
  // The option counts thousandths of a frame per second: 23976 becomes 23.976. Dividing by a
  // double keeps the fraction.
  const double fps = options.CheckedNumber("--fps") / 1000.0;
  const std::string lang = LanguageCodeOption("--lang", tag);
  const TSonToVobSubResult result =
      ConvertSonToVobSub(options.Positional()[0], palette, pictures, idx, lang, height, fps,
                         [](const std::string &warning) { CliReport().Warning({}, 0, {}, warning); });
  // The paths are escaped here because Line prints its text as it is.
  CliReport().Line(EscapeControlCharacters("Wrote " + result.idxPath + " and " + result.subPath) + " (" +
                   std::to_string(result.subtitleCount) + " subtitles)");
  return kExitOk;
}
