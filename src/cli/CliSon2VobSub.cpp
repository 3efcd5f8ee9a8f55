// quillcraft-cli son2vobsub: runs the converter on a son script, its palette file and pictures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "core/vobsub/SonToVobSub.h"

namespace {

// The five frame rates, written as the converter is given them ("25", "29.97") or as the
// frame-rate list has them ("25000", "29970").
double ParseFrameRate(const std::string &text) {
  constexpr double kRates[] = {23.976, 24, 25, 29.97, 30};
  char *end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // The two notations cannot be confused, as the plain rates end at 30 and the list form starts at
  // 23976: "29970" becomes 29.97 and "25" stays as it is.
  if (!text.empty() && end == text.c_str() + text.size() && value >= 1000) {
    value /= 1000;
  }
  for (double rate : kRates) {
    // The whole text must be a number, so "25x" is refused. The empty test is needed because
    // strtod stops at the start of an empty text, which is also its end. The table's own constant
    // is returned, not the quotient, so the converter gets one of five exact values.
    if (!text.empty() && end == text.c_str() + text.size() && std::fabs(value - rate) < 1e-6) {
      return rate;
    }
  }
  throw TUsageError("option --fps takes 23.976, 24, 25, 29.97 or 30, not '" + text + "'");
}

std::string Required(const TCliOptions &options, const std::string &name) {
  if (!options.Has(name)) {
    throw TUsageError("option " + name + " is required");
  }
  return options.Value(name, "");
}

} // namespace

int CliSon2VobSub(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Son2VobSub, args);
  if (options.Positional().size() != 1) {
    throw TUsageError("son2vobsub takes exactly one script");
  }
  const std::string palette = Required(options, "--palette");
  const std::string pictures = Required(options, "--pictures");
  const std::string idx = Required(options, "--idx");
  const std::string lang = Required(options, "--lang");
  // Called for its exception alone: the height must be given, and CheckedNumber on the next line
  // then reads and checks it.
  Required(options, "--height");
  const int height = options.CheckedNumber("--height");
  const double fps = ParseFrameRate(Required(options, "--fps"));
  // Plain ASCII ranges keep the test independent of the locale. Either case passes, and the code
  // is handed on as typed.
  const bool twoLetters = lang.size() == 2 && std::all_of(lang.begin(), lang.end(), [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                          });
  if (!twoLetters) {
    throw TUsageError("option --lang takes a two-letter language code, not '" + lang + "'");
  }
  // Warnings go to stderr as they arise, which keeps stdout for the closing summary.
  const TSonToVobSubResult result = ConvertSonToVobSub(
      options.Positional()[0], palette, pictures, idx, lang, height, fps,
      [](const std::string &warning) { std::cerr << "warning: " << EscapeControlCharacters(warning) << "\n"; });
  std::cout << EscapeControlCharacters("Wrote " + result.idxPath + " and " + result.subPath) << " ("
            << result.subtitleCount << " subtitles)\n";
  return kExitOk;
}
