// Render option parsing and the console message sink of quillcraft-cli.
#include "cli/CliRenderOptions.h"

#include "core/common/Errors.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <sstream>

#include "core/render/FitCheck.h"
#include "core/render/LineWrap.h"
#include "core/render/LoadWarnings.h"
#include "core/render/NameTables.h"
#include "core/subtitle/Subtitle.h"

namespace {

std::string JoinInts(std::span<const int> values) {
  std::string text;
  for (int value : values) {
    text += (text.empty() ? "" : ", ") + std::to_string(value);
  }
  return text;
}

int ListValue(const TCliOptions &options, const std::string &name, int fallback, std::span<const int> allowed) {
  const int value = options.IntValue(name, fallback, allowed.front(), allowed.back());
  if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
    throw TUsageError("option " + name + " takes one of " + JoinInts(allowed) + ", not " + std::to_string(value));
  }
  return value;
}

template <typename TRow>
std::string TableName(const TCliOptions &options, const std::string &name, const char *fallback,
                      std::span<const TRow> table, bool (*isName)(const std::string &)) {
  const std::string value = options.Value(name, fallback);
  if (!isName(value)) {
    std::string names;
    for (const TRow &row : table) {
      names += (names.empty() ? "" : " ") + std::string(row.name);
    }
    throw TUsageError("option " + name + " takes one of " + names + " (as written), not '" + value + "'");
  }
  return value;
}

} // namespace

const std::set<std::string> &RenderOptionNames() {
  static const std::set<std::string> names{"--fps",     "--font",   "--size",     "--charset", "--style",
                                           "--outline", "--offset", "--line-gap", "--aspect",  "--markup"};
  return names;
}

const std::set<std::string> &RenderFlagNames() {
  static const std::set<std::string> names{"--wrap"};
  return names;
}

std::set<std::string> WithRenderFlags(std::set<std::string> commandFlags) {
  commandFlags.insert(RenderFlagNames().begin(), RenderFlagNames().end());
  return commandFlags;
}

std::set<std::string> WithRenderOptions(std::set<std::string> commandOptions) {
  commandOptions.insert(RenderOptionNames().begin(), RenderOptionNames().end());
  return commandOptions;
}

int FrameRateOption(const TCliOptions &options) {
  return ListValue(options, "--fps", kDefaultFrameRate, FrameRates());
}

TCliRenderOptions ParseRenderOptions(const TCliOptions &options) {
  TCliRenderOptions result;
  result.fpsThousandths = FrameRateOption(options);
  const std::string fontName = options.Value("--font", kDefaultFontName);
  if (fontName.empty()) {
    throw TUsageError("option --font needs a font name");
  }
  const int size = ListValue(options, "--size", kDefaultFontSize, FontSizes());
  const std::string charset = TableName(options, "--charset", kDefaultCharsetName, CharsetNames(), IsCharsetName);
  const std::string style = TableName(options, "--style", kDefaultStyleName, StyleNames(), IsStyleName);
  const int outline = ListValue(options, "--outline", kDefaultOutlineWidth, OutlineWidths());
  const int offset = options.IntValue("--offset", kDefaultBottomOffset, kBottomOffsetMin, kBottomOffsetMax);
  const int lineGap = options.IntValue("--line-gap", kDefaultLineGap, kLineGapMin, kLineGapMax);
  result.settings = TRenderSettings::FromNames(fontName, size, charset, style, outline, offset, lineGap,
                                               IsPalFrameRate(result.fpsThousandths));
  const std::string aspect = options.Value("--aspect", "4:3");
  if (aspect != "4:3" && aspect != "16:9") {
    throw TUsageError("option --aspect takes 4:3 or 16:9, not '" + aspect + "'");
  }
  result.settings.isWidescreen = aspect == "16:9";
  result.wrap = options.Has("--wrap");
  result.fpsGiven = options.Has("--fps");
  const std::string markup = options.Value("--markup", "strip");
  if (!MarkupModeFromName(markup, result.settings.markup)) {
    throw TUsageError("option --markup takes one of strip, keep, honour, not '" + markup + "'");
  }
  return result;
}

std::string ConsoleText(const std::string &message) {
  std::string text = message;
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

std::string ConsolePlacedText(const std::string &text, const TMessageDetail &detail, const std::string &defaultFile) {
  TErrorPlace place = detail.place;
  if (place.file.empty()) {
    place.file = defaultFile;
  }
  return ConsoleText(PlacedText(place, detail.shortText.empty() ? text : detail.shortText, detail.reason));
}

std::string CliErrorText(const std::exception &error) {
  if (dynamic_cast<const std::bad_alloc *>(&error) != nullptr) {
    return "Not enough memory to finish: the input is too large for this machine";
  }
  if (const auto *placed = dynamic_cast<const TQuillcraftError *>(&error);
      placed != nullptr && !placed->Place().file.empty()) {
    return ConsoleText(PlacedText(placed->Place(), placed->ShortText(), placed->Reason()));
  }
  return ConsoleText(ErrorBoxText(error.what()));
}

namespace {

std::string FilePrefix(const std::string &file) {
  return file.empty() ? std::string() : file + ": ";
}

} // namespace

void TConsoleSink::ShowMessage(const std::string &text) {
  ++m_count;
  m_out << FilePrefix(m_file) << ConsoleText(text) << "\n";
}

void TConsoleSink::ShowError(const std::string &caption, const std::string &text) {
  ++m_count;
  m_out << FilePrefix(m_file) << caption << ": " << ConsoleText(text) << "\n";
}

void TConsoleSink::ShowPlacedMessage(const std::string &text, const TMessageDetail &detail) {
  ++m_count;
  m_out << ConsolePlacedText(text, detail, m_file) << "\n";
}

bool TConsoleSink::AskYesNo(const std::string &text) {
  ++m_count;
  m_out << FilePrefix(m_file) << ConsoleText(text) << " (answered no)\n";
  return false;
}

int FrameRateListValue(double declared) {
  for (const int rate : FrameRates()) {
    if (std::abs(declared * 1000 - rate) < 10) {
      return rate;
    }
  }
  return 0;
}

namespace {

std::string RateText(double fps) {
  std::ostringstream text;
  text << fps;
  return text.str();
}

void TakeDeclaredFrameRate(const std::string &file, const TSubtitle &subtitle, TCliRenderOptions &options) {
  const double declared = subtitle.DeclaredFrameRate();
  if (declared <= 0) {
    return;
  }
  const int listValue = FrameRateListValue(declared);
  const std::string declaredText = RateText(declared);
  if (options.fpsGiven) {
    if (listValue != options.fpsThousandths) {
      std::cerr << file << ": warning: the file declares " << declaredText << " frames per second, but "
                << options.fpsGivenBy << " gives " << RateText(options.Fps()) << "; using " << RateText(options.Fps())
                << "\n";
    }
    return;
  }
  if (listValue == 0) {
    std::cerr << file << ": warning: the file declares " << declaredText
              << " frames per second, which is none of 23.976, 24, 25, 29.97, 30; using " << RateText(options.Fps())
              << " (give --fps to choose)\n";
    return;
  }
  options.fpsThousandths = listValue;
  options.settings.isPal = IsPalFrameRate(listValue);
  std::cerr << file << ": the file declares " << declaredText << " frames per second; using --fps " << listValue
            << "\n";
}

} // namespace

std::unique_ptr<TSubtitle> LoadSubtitleForCli(const std::string &file, TCliRenderOptions &options) {
  // The document keeps its sink, so the sink lives as long as the program.
  static TConsoleSink errors(std::cerr);
  errors.SetFile(file);
  const int before = errors.Count();
  auto subtitle = std::make_unique<TSubtitle>(&errors);
  subtitle->SetKeepMarkup(options.settings.markup != TMarkupMode::Keep);
  subtitle->LoadFromFile(file, true, options.Fps(), 0);
  if (errors.Count() > before) {
    return nullptr;
  }
  options.settings.textEncoding = subtitle->Encoding().textEncoding;
  TakeDeclaredFrameRate(file, *subtitle, options);
  if (options.wrap) {
    return WrapSubtitle(*subtitle, options.settings);
  }
  return subtitle;
}

std::optional<SubtitleLine> LoadEntryForCli(const std::string &file, int entryNumber, TCliRenderOptions &options) {
  const std::unique_ptr<TSubtitle> subtitle = LoadSubtitleForCli(file, options);
  if (!subtitle) {
    return std::nullopt;
  }
  if (entryNumber > subtitle->Count()) {
    throw TQuillcraftError("There is no entry " + std::to_string(entryNumber), TErrorPlace::File(file),
                           "the file has " + std::to_string(subtitle->Count()) + " entries");
  }
  return subtitle->GetLine(entryNumber);
}

int PrintTooWideEntries(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options,
                        std::ostream &out) {
  const std::vector<TTooWideEntry> tooWide = FindTooWideEntries(document, options.settings);
  for (const TTooWideEntry &found : tooWide) {
    const SubtitleLine entry = document.GetLine(found.entry);
    TMessageDetail detail;
    detail.place =
        TErrorPlace::Entry(file, found.entry, EntryTimesText(entry.StartFrame, entry.EndFrame, options.Fps()));
    detail.reason = TooWideReason(found.widths);
    detail.shortText = TooLongReloadMessage(CutForMessage(entry.Text1), CutForMessage(entry.Text2));
    out << ConsolePlacedText(TooLongReloadMessage(entry.Text1, entry.Text2), detail, file) << "\n";
  }
  return static_cast<int>(tooWide.size());
}

void PrintLoadWarnings(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options,
                       std::ostream &out) {
  const bool subRip = TSubtitle::IsSrtFile(file);
  for (const TLoadWarning &warning : CollectLoadWarnings(document, options.settings, subRip, options.Fps())) {
    out << file << ": warning: ";
    if (warning.entry > 0) {
      out << "entry " << warning.entry << " (" << warning.when << ") ";
    }
    out << ConsoleText(warning.text) << "\n";
  }
}
