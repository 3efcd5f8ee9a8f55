// Render option parsing and the console message sink of quillcraft-cli.
#include "cli/CliRenderOptions.h"

#include "cli/CliReport.h"

#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/FrameSize.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <sstream>

#include "core/render/FitCheck.h"
#include "core/render/LineWrap.h"
#include "core/render/LoadWarnings.h"
#include "core/render/NameTables.h"
#include "core/subtitle/LanguageCodes.h"
#include "core/subtitle/Subtitle.h"

// Turns a subtitle file and the user's render options into something a command can draw, and turns
// what goes wrong on the way into report entries. LoadSubtitleForCli is the centre: both entry
// loaders go through it, it watches the sink's message count to detect a refused file, and it
// updates the caller's options with what the file says. Code that draws, measures or computes
// times therefore has to use the options as they are after the load. Text from the core's messages
// passes through ConsoleText, which changes carriage returns to line feeds before control
// characters are escaped.
std::string ConsoleText(const std::string &message) {
  std::string text = message;
  std::replace(text.begin(), text.end(), '\r', '\n');
  return EscapeControlCharacters(text);
}

// Running out of memory is tested first and gets a fixed sentence. A TQuillcraftError is printed
// with its place only when that names a file; without one it falls through to the what() text like
// other exceptions.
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

// Each message raises the count, because LoadSubtitleForCli compares the count before and after a
// load to decide whether it failed.
void TReportSink::ShowMessage(const std::string &text) {
  ++m_count;
  CliReport().Error(m_file, ConsoleText(FileNamePrefix(m_file) + text));
}

void TReportSink::ShowError(const std::string &caption, const std::string &text) {
  ++m_count;
  CliReport().Error(m_file, ConsoleText(FileNamePrefix(m_file) + caption + ": " + text));
}

void TReportSink::ShowPlacedMessage(const std::string &text, const TMessageDetail &detail) {
  ++m_count;
  CliReport().Refusal(RefusalOf(text, detail, m_file));
}

// Goes through ShowMessage, so a question also counts as an error: one asked during a load makes
// LoadSubtitleForCli return nullptr.
bool TReportSink::AskYesNo(const std::string &text) {
  ShowMessage(text + " (answered no)");
  return false;
}

// A language as --lang or --track's CODE gives it, as the results are labelled.
std::string LanguageCodeOption(const std::string &name, const std::string &tag) {
  const TLanguageReading reading = LanguageOfTag(tag);
  // An empty code means the tag named no language. The wording depends on name, since --track
  // takes its code as part of CODE=FILE.
  if (reading.code.empty()) {
    throw TUsageError("option " + name + (name == "--track" ? " takes CODE=FILE with CODE" : " takes") +
                      " an ISO 639-1 or 639-2 code or a BCP 47 tag (en, eng, fre, pt-BR, und); '" + tag + "' " +
                      reading.reason);
  }
  return reading.code;
}

// The tolerance of 10 thousandths accepts rounded rates: 23.98 becomes 23980, which is 4 away from
// 23976 and returns 23976. It is also smaller than the gap between 23976 and 24000, so those two
// cannot be confused.
int FrameRateListValue(double declared) {
  for (const int rate : FrameRates()) {
    if (std::abs(declared * 1000 - rate) < 10) {
      return rate;
    }
  }
  return 0;
}

namespace {

// Stream formatting drops trailing zeros, so 25.0 reads "25", and keeps six significant digits, so
// 23.976 stays whole.
std::string RateText(double fps) {
  std::ostringstream text;
  text << fps;
  return text.str();
}

// Runs after the load and settles which rate the rest of the command uses. A rate given with --fps
// wins and the file's is at most warned about; without --fps a listed rate is adopted, and for an
// unlisted one the current rate stays.
void TakeDeclaredFrameRate(const std::string &file, const TSubtitle &subtitle, TCliRenderOptions &options) {
  const double declared = subtitle.DeclaredFrameRate();
  if (declared <= 0) {
    return;
  }
  const int listValue = FrameRateListValue(declared);
  const std::string declaredText = RateText(declared);
  if (options.fpsGiven) {
    if (listValue != options.fpsThousandths) {
      CliReport().Warning(file, 0, {},
                          "the file declares " + declaredText + " frames per second, but " + options.fpsGivenBy +
                              " gives " + RateText(options.Fps()) + "; using " + RateText(options.Fps()));
    }
    return;
  }
  if (listValue == 0) {
    CliReport().Warning(file, 0, {},
                        "the file declares " + declaredText +
                            " frames per second, which is none of 23.976, 24, 25, 29.97, 30; using " +
                            RateText(options.Fps()) + " (give --fps to choose)");
    return;
  }
  options.fpsThousandths = listValue;
  // isPal has to change together with the rate, because it selects the frame height, as in
  // LoadAssEntryPictureForCli.
  options.settings.isPal = IsPalFrameRate(listValue);
  CliReport().Note(file, "the file declares " + declaredText + " frames per second; using --fps " +
                             std::to_string(listValue));
}

} // namespace

std::unique_ptr<TSubtitle> LoadSubtitleForCli(const std::string &file, TCliRenderOptions &options) {
  // The document keeps its sink, so the sink lives as long as the program.
  static TReportSink errors;
  errors.SetFile(file);
  // The shared sink keeps counting across files, so only a rise since this point marks this load
  // as failed.
  const int before = errors.Count();
  // Only a regular file is read (a FIFO would keep the load waiting for a writer); a missing one
  // is named as missing, not as a file of another format.
  RefuseUnlessRegularFile(file, "subtitle file");
  auto subtitle = std::make_unique<TSubtitle>(&errors);
  subtitle->SetKeepMarkup(options.settings.markup != TMarkupMode::Keep);
  subtitle->LoadFromFile(file, true, options.Fps(), 0);
  if (errors.Count() > before) {
    return nullptr;
  }
  // The encoding is known only after the load. It and the markup mode must be set before wrapping,
  // which works from these settings.
  options.settings = options.settings.ForTextEncoding(subtitle->Encoding().textEncoding);
  if (subtitle->MarkupIsOwnFormat()) {
    options.settings.markup = TMarkupMode::Honour;
  }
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
  // Entries are numbered from 1, so a number equal to Count() is the last entry.
  if (entryNumber > subtitle->Count()) {
    throw TQuillcraftError("There is no entry " + std::to_string(entryNumber), TErrorPlace::File(file),
                           "the file has " + std::to_string(subtitle->Count()) + " entries");
  }
  return subtitle->GetLine(entryNumber);
}

TCliRefusal TooWideRefusal(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options,
                           const TTooWideEntry &found) {
  const SubtitleLine entry = document.GetLine(found.entry);
  const TRenderSettings settings =
      options.settings.ForDocument(document.Encoding().textEncoding, document.MarkupIsOwnFormat());
  const std::string *texts[] = {&entry.Text1, &entry.Text2, &entry.Text3};
  const int widths[] = {found.widths.line1, found.widths.line2, found.widths.line3};
  const int widest = static_cast<int>(std::max_element(std::begin(widths), std::end(widths)) - std::begin(widths));
  const std::string line = LineTextForMessage(*texts[widest], settings);
  TCliRefusal refusal;
  refusal.file = file;
  refusal.entry = found.entry;
  refusal.when = EntryTimesText(entry.StartFrame, entry.EndFrame, options.Fps());
  // From kLongestLineWidth up the text gives only a lower bound, while the "width" number below
  // keeps the value from the fit check.
  const std::string width = widths[widest] >= kLongestLineWidth ? "more than " + std::to_string(kLongestLineWidth - 1)
                                                                : std::to_string(widths[widest]);
  refusal.text = "too wide: line " + std::to_string(widest + 1) + " is " + width + " pixels wide (\"" +
                 CutForMessage(line) + "\"); the 720-pixel frame takes lines narrower than " +
                 std::to_string(kFitCheckLimit);
  const int size = LargestFittingFontSize(entry, settings);
  // A size of 0, or one that is not below the current font size, gives no suggestion.
  const std::string smaller =
      size > 0 && size < settings.fontSize ? "--size " + std::to_string(size) + " to draw it smaller" : std::string();
  std::string reflow = "--wrap to break it into shorter lines";
  // With --wrap already in use the only re-flow left is a third line, and with maxLines at 3 there
  // is none.
  if (options.wrap) {
    reflow = settings.maxLines < 3 ? "--max-lines 3 to re-flow it into three lines" : std::string();
  }
  refusal.fix = reflow.empty() && smaller.empty() ? "no smaller --size fits it; shorten the entry"
                : reflow.empty()                  ? "give " + smaller
                : smaller.empty()                 ? "give " + reflow + " (no smaller --size fits it)"
                                                  : "give " + reflow + ", or " + smaller;
  refusal.numbers = {{"widestLine", widest + 1}, {"width", widths[widest]}, {"limit", kFitCheckLimit}, {"frame", 720}};
  if (size > 0 && size < settings.fontSize) {
    refusal.numbers.emplace_back("fittingSize", size);
  }
  return refusal;
}

int PrintTooWideEntries(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options) {
  return PrintTooWideEntries(file, document, options, FindTooWideEntries(document, options.settings));
}

int PrintTooWideEntries(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options,
                        const std::vector<TTooWideEntry> &tooWide) {
  for (const TTooWideEntry &found : tooWide) {
    CliReport().Refusal(TooWideRefusal(file, document, options, found));
  }
  return static_cast<int>(tooWide.size());
}

void PrintLoadWarnings(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options) {
  const bool subRip = document.Format() == TSubtitleFormat::SubRip;
  for (const TLoadWarning &warning : CollectLoadWarnings(document, options.settings, subRip, options.Fps())) {
    CliReport().Warning(file, warning.entry, warning.when, ConsoleText(warning.text));
  }
}

TCliRefusal RefusalOf(const std::string &text, const TMessageDetail &detail, const std::string &defaultFile) {
  TCliRefusal refusal;
  refusal.file = detail.place.file.empty() ? defaultFile : detail.place.file;
  refusal.entry = detail.place.entry;
  refusal.line = detail.place.line;
  refusal.when = detail.place.when;
  refusal.text = ConsoleText(detail.shortText.empty() ? text : detail.shortText);
  refusal.reason = ConsoleText(detail.reason);
  return refusal;
}

std::optional<TAssPicture> LoadAssEntryPictureForCli(const std::string &file, int entryNumber,
                                                     TCliRenderOptions &options) {
  // The format is checked before loading, so for other formats nothing is loaded here and the
  // options stay unchanged.
  if (TSubtitle::FormatOfFile(file) != TSubtitleFormat::Ass) {
    return std::nullopt;
  }
  const std::unique_ptr<TSubtitle> script = LoadSubtitleForCli(file, options);
  if (!script || !script->AssScript()) {
    return std::nullopt;
  }
  if (entryNumber > script->Count()) {
    throw TQuillcraftError("There is no entry " + std::to_string(entryNumber), TErrorPlace::File(file),
                           "the file has " + std::to_string(script->Count()) + " entries");
  }
  const SubtitleLine entry = script->GetLine(entryNumber);
  // Read after the load, which may have changed isPal to match the declared rate.
  const int height = options.settings.isPal ? kPalFrameHeight : kNtscFrameHeight;
  TAssScriptPictures pictures(*script->AssScript(), file,
                              {720, height, DvdPixelAspect(height, options.settings.isWidescreen)});
  // Frames back to milliseconds: the middle of the entry lies well inside its time however the
  // frames were rounded.
  const double middleFrame = (static_cast<double>(entry.StartFrame) + static_cast<double>(entry.EndFrame)) / 2;
  // An entry from frame 100 to 151 at 25 frames per second has its middle at 125.5, which is 5020
  // ms.
  return pictures.PictureAt(static_cast<std::int64_t>(middleFrame * 1000 / options.Fps()));
}
