// The render options shared by check, render, preview and convert, and the console message sink.
#pragma once

#include <exception>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CliReport.h"
#include "core/ass/AssPictures.h"
#include "core/common/MessageSink.h"
#include "core/job/RequestOptions.h"
#include "core/render/FitCheck.h"
#include "core/render/RenderSettings.h"
#include "core/subtitle/Subtitle.h"

class TSubtitle;

// The render options as every front end reads them (core/job/RequestOptions.h).
using TCliRenderOptions = TRenderOptions;

// Messages as errors of the run's report (CliReport): a placed one as a refusal with its place.
class TReportSink : public IMessageSink {
public:
  void ShowMessage(const std::string &text) override;
  void ShowError(const std::string &caption, const std::string &text) override;
  void ShowPlacedMessage(const std::string &text, const TMessageDetail &detail) override;
  bool AskYesNo(const std::string &text) override; // answers no
  int Count() const { return m_count; }
  // The file the messages are about, named before every message that names no other ("FILE: ").
  void SetFile(const std::string &file) { m_file = file; }

private:
  std::string m_file;
  int m_count = 0;
};

// A message's bare carriage returns as line ends.
std::string ConsoleText(const std::string &message);
// What the command line prints for a failure: a placed error as "FILE: line N: text: reason",
// running out of memory in words, anything else as the error box would show it.
std::string CliErrorText(const std::exception &error);

// Reads FILE at the options' frame rate, as the window's load command does, and with --wrap
// re-flows the entries that need it. "Unsupported Subtitle Format !" goes to stderr and gives
// nullptr. The options take the file's text encoding and, without --fps, the frame rate a
// frame-based file declares (said on stderr; a declared rate that is not in the list, or that
// differs from --fps, is warned about).
std::unique_ptr<TSubtitle> LoadSubtitleForCli(const std::string &file, TCliRenderOptions &options);

// Entry entryNumber of FILE (read as LoadSubtitleForCli does); nothing when the format was refused,
// TQuillcraftError when the file has fewer entries.
std::optional<SubtitleLine> LoadEntryForCli(const std::string &file, int entryNumber, TCliRenderOptions &options);

// When FILE is an ASS/SSA script: what libass draws on the options' DVD frame (720 x 576 or
// 480, pixel aspect of --aspect) while entry entryNumber is on screen, at the middle of its time,
// with every other event then on screen. Nothing when FILE is no script. TQuillcraftError when
// the script has fewer entries.
std::optional<TAssPicture> LoadAssEntryPictureForCli(const std::string &file, int entryNumber,
                                                     TCliRenderOptions &options);

// The language --lang or --track's CODE (name) names, as the results are labelled: two letters or
// the undetermined "--"; TUsageError for a tag that names none.
std::string LanguageCodeOption(const std::string &name, const std::string &tag);

// A declared frame rate as a frame-rate list value (frames per second times 1000); 0 when it is
// none of the five.
int FrameRateListValue(double declared);

// Every entry with a line 680 pixels or wider, each refused in one or two lines naming the entry,
// its times, the width, the frame's and the options that would let it through; returns how many.
int PrintTooWideEntries(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options);
// The same for the entries a fit check of the document already found.
int PrintTooWideEntries(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options,
                        const std::vector<TTooWideEntry> &tooWide);
// The load's warnings (third lines, swallowed entries, font, glyphs), one line each.
void PrintLoadWarnings(const std::string &file, const TSubtitle &document, const TCliRenderOptions &options);
// A placed message of the core as a refusal of the report; the file defaults to defaultFile.
TCliRefusal RefusalOf(const std::string &text, const TMessageDetail &detail, const std::string &defaultFile);
