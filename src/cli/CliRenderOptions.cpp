// Render option parsing and the console message sink of quillcraft-cli.
#include "cli/CliRenderOptions.h"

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
#include "core/subtitle/Subtitle.h"

std::string ConsoleText(const std::string &message) {
  std::string text = message;
  std::replace(text.begin(), text.end(), '\r', '\n');
  return EscapeControlCharacters(text);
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
  m_out << ConsoleText(FilePrefix(m_file) + text) << "\n";
}

void TConsoleSink::ShowError(const std::string &caption, const std::string &text) {
  ++m_count;
  m_out << ConsoleText(FilePrefix(m_file) + caption + ": " + text) << "\n";
}

void TConsoleSink::ShowPlacedMessage(const std::string &text, const TMessageDetail &detail) {
  ++m_count;
  m_out << ConsolePlacedText(text, detail, m_file) << "\n";
}

bool TConsoleSink::AskYesNo(const std::string &text) {
  ++m_count;
  m_out << ConsoleText(FilePrefix(m_file) + text) << " (answered no)\n";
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
      std::cerr << EscapeControlCharacters(file) << ": warning: the file declares " << declaredText
                << " frames per second, but " << options.fpsGivenBy << " gives " << RateText(options.Fps())
                << "; using " << RateText(options.Fps()) << "\n";
    }
    return;
  }
  if (listValue == 0) {
    std::cerr << EscapeControlCharacters(file) << ": warning: the file declares " << declaredText
              << " frames per second, which is none of 23.976, 24, 25, 29.97, 30; using " << RateText(options.Fps())
              << " (give --fps to choose)\n";
    return;
  }
  options.fpsThousandths = listValue;
  options.settings.isPal = IsPalFrameRate(listValue);
  std::cerr << EscapeControlCharacters(file) << ": the file declares " << declaredText
            << " frames per second; using --fps " << listValue << "\n";
}

} // namespace

std::unique_ptr<TSubtitle> LoadSubtitleForCli(const std::string &file, TCliRenderOptions &options) {
  // The document keeps its sink, so the sink lives as long as the program.
  static TConsoleSink errors(std::cerr);
  errors.SetFile(file);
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
  options.settings.textEncoding = subtitle->Encoding().textEncoding;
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
  if (entryNumber > subtitle->Count()) {
    throw TQuillcraftError("There is no entry " + std::to_string(entryNumber), TErrorPlace::File(file),
                           "the file has " + std::to_string(subtitle->Count()) + " entries");
  }
  return subtitle->GetLine(entryNumber);
}

int PrintTooWideEntries(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options,
                        std::ostream &out) {
  return PrintTooWideEntries(file, document, options, FindTooWideEntries(document, options.settings), out);
}

int PrintTooWideEntries(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options,
                        const std::vector<TTooWideEntry> &tooWide, std::ostream &out) {
  for (const TTooWideEntry &found : tooWide) {
    const SubtitleLine entry = document.GetLine(found.entry);
    const TTooWideMessage message = TooWideEntryMessage(
        document, found, options.settings,
        TErrorPlace::Entry(file, found.entry, EntryTimesText(entry.StartFrame, entry.EndFrame, options.Fps())),
        TooLongReloadMessage);
    out << ConsolePlacedText(message.text, message.detail, file) << "\n";
  }
  return static_cast<int>(tooWide.size());
}

void PrintLoadWarnings(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options,
                       std::ostream &out) {
  const bool subRip = document.Format() == TSubtitleFormat::SubRip;
  for (const TLoadWarning &warning : CollectLoadWarnings(document, options.settings, subRip, options.Fps())) {
    out << EscapeControlCharacters(file) << ": warning: ";
    if (warning.entry > 0) {
      out << "entry " << warning.entry << " (" << warning.when << ") ";
    }
    out << ConsoleText(warning.text) << "\n";
  }
}

std::optional<TAssPicture> LoadAssEntryPictureForCli(const std::string &file, int entryNumber,
                                                     TCliRenderOptions &options) {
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
  const int height = options.settings.isPal ? kPalFrameHeight : kNtscFrameHeight;
  TAssScriptPictures pictures(*script->AssScript(), file,
                              {720, height, DvdPixelAspect(height, options.settings.isWidescreen)});
  // Frames back to milliseconds: the middle of the entry lies well inside its time however the
  // frames were rounded.
  const double middleFrame = (static_cast<double>(entry.StartFrame) + static_cast<double>(entry.EndFrame)) / 2;
  return pictures.PictureAt(static_cast<std::int64_t>(middleFrame * 1000 / options.Fps()));
}
