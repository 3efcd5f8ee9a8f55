// quillcraft-cli convert: the generation job for each input, its VobSub pair (or Blu-ray stream,
// or spumux script and pictures) beside the input or at --out BASE; several languages in one pair.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/CliQt.h"
#include "cli/CliRenderOptions.h"
#include "core/colour/ColourModel.h"
#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/MessageSink.h"
#include "core/common/StopRequest.h"
#include "core/job/GenerationJob.h"
#include "core/job/JobFolder.h"
#include "core/job/JobHost.h"
#include "core/render/FitCheck.h"
#include "core/render/RenderSettings.h"
#include "core/render/SubtitleRenderer.h"
#include "core/spumux/SpumuxJob.h"
#include "core/subtitle/Subtitle.h"
#include "core/sup/SupJob.h"
#include "core/vobsub/SonToVobSub.h"

namespace fs = std::filesystem;

namespace {

// Messages are kept until the command knows whether they report a success (stdout) or a
// refusal (stderr). A bare CR separates the lines of a message; the terminal gets LF. Each
// message names the input it is about.
class TCliMessages : public IMessageSink {
public:
  explicit TCliMessages(std::string file) : m_file(std::move(file)) {}
  void ShowMessage(const std::string &text) override { m_messages.push_back(m_file + ": " + ConsoleText(text)); }
  void ShowError(const std::string &caption, const std::string &text) override {
    m_messages.push_back(m_file + ": " + caption + ": " + ConsoleText(text));
  }
  void ShowPlacedMessage(const std::string &text, const TMessageDetail &detail) override {
    m_messages.push_back(ConsolePlacedText(text, detail, m_file));
  }
  bool AskYesNo(const std::string &) override { return false; }
  bool LastContains(std::string_view part) const {
    return !m_messages.empty() && m_messages.back().find(part) != std::string::npos;
  }
  void Clear() { m_messages.clear(); }
  void Flush(std::ostream &out) {
    for (const std::string &text : m_messages) {
      out << text << "\n";
    }
    out.flush();
    m_messages.clear();
  }

private:
  std::string m_file;
  std::vector<std::string> m_messages;
};

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class TProgressBar {
public:
  explicit TProgressBar(std::string label) : m_label(std::move(label)), m_enabled(isatty(STDERR_FILENO) == 1) {}
  ~TProgressBar() { Finish(); }
  void SetRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
  }
  void SetPosition(int position) {
    if (!m_enabled) {
      return;
    }
    const int span = std::max(1, m_maximum - m_minimum);
    const int done = std::clamp(position - m_minimum, 0, span);
    const int filled = done * kWidth / span;
    if (filled == m_lastFilled && position != m_maximum && position != m_minimum) {
      return; // the bar would look the same; spare the terminal
    }
    m_lastFilled = filled;
    std::fprintf(stderr, "\r%s [%s%s] %d/%d", m_label.c_str(),
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), done, m_maximum - m_minimum);
    std::fflush(stderr);
    m_drawn = true;
  }
  // Ends the bar's line so that messages start on a fresh one.
  void Finish() {
    if (m_drawn) {
      std::fputc('\n', stderr);
      std::fflush(stderr);
      m_drawn = false;
    }
  }

private:
  static constexpr int kWidth = 40;
  std::string m_label;
  bool m_enabled;
  bool m_drawn = false;
  int m_minimum = 0;
  int m_maximum = 0;
  int m_lastFilled = -1;
};

// The command line as the job and the fit check see it: fixed settings, one loaded file.
class TCliJobHost : public IJobHost, public IFitCheckHost {
public:
  TCliJobHost(std::string fileName, const TRenderSettings &settings, std::string fpsText, std::string lang,
              std::string outputBase, bool forced, const IColourChoice &colours, bool keepJobFolder,
              TCliMessages &messages, TProgressBar &progress)
      : m_fileName(std::move(fileName)), m_settings(settings), m_fpsText(std::move(fpsText)), m_lang(std::move(lang)),
        m_outputBase(std::move(outputBase)), m_forced(forced), m_colours(colours), m_keepJobFolder(keepJobFolder),
        m_messages(messages), m_progress(progress) {}

  void SetDocument(std::shared_ptr<const TSubtitle> document) { m_document = std::move(document); }
  void SetExtraTracks(std::vector<TJobTrack> tracks) { m_extraTracks = std::move(tracks); }

  // Shared by both interfaces.
  bool SubtitleReady() const override { return m_ready; }
  IMessageSink &Messages() override { return m_messages; }

  // IJobHost
  std::shared_ptr<const TSubtitle> LoadedSubtitle() const override { return m_document; }
  std::string LoadedFileName() const override { return m_fileName; }
  TRenderSettings RenderSettings() const override { return m_settings; }
  std::string FpsText() const override { return m_fpsText; }
  bool IsPal() const override { return m_settings.isPal; }
  std::string VobSubLang() const override { return m_lang; }
  std::string OutputBase() const override { return m_outputBase; }
  bool ForcedDisplay() const override { return m_forced; }
  std::vector<TJobTrack> ExtraTracks() const override { return m_extraTracks; }
  const IColourChoice &ColourChoice() const override { return m_colours; }
  void SetProgressRange(int minimum, int maximum) override { m_progress.SetRange(minimum, maximum); }
  void SetProgressPosition(int position) override { m_progress.SetPosition(position); }
  void ProcessPendingEvents() override {}
  void ShowRenderedPicture(const TSubtitlePicture &) override {}
  bool KeepJobFolder() const override { return m_keepJobFolder; }
  void JobFinished() override {}

  // IFitCheckHost
  bool StyleFits() const override { return m_styleFits; }
  void SetStyleFits(bool fits) override { m_styleFits = fits; }
  void SetSubtitleReady(bool ready) override { m_ready = ready; }
  void EmptyEntryList() override {}
  TRenderSettings CurrentRenderSettings() const override { return m_settings; }

private:
  std::string m_fileName;
  TRenderSettings m_settings;
  std::string m_fpsText;
  std::string m_lang;
  std::string m_outputBase;
  bool m_forced;
  const IColourChoice &m_colours;
  bool m_keepJobFolder;
  TCliMessages &m_messages;
  TProgressBar &m_progress;
  std::shared_ptr<const TSubtitle> m_document;
  std::vector<TJobTrack> m_extraTracks;
  bool m_ready = false;
  bool m_styleFits = true;
};

// One colour option: the method's default, or the given RRGGBB when the method's list has it.
TColor ColourOption(const TCliOptions &options, const std::string &name, ColourMethod method, ColourRole role) {
  if (!options.Has(name)) {
    return DefaultColour(method, role);
  }
  const std::string text = options.Value(name, "");
  const std::optional<TColor> colour = FindColour(method, role, text);
  if (!colour) {
    throw TUsageError("option " + name + ": '" + text + "' is not offered with the method " + ColourMethodName(method) +
                      "; choose one of " + ColourListText(method, role));
  }
  return *colour;
}

bool IsLanguageCode(const std::string &lang) {
  return lang.size() == 2 && std::all_of(lang.begin(), lang.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string LanguageOption(const TCliOptions &options) {
  const std::string lang = options.Checked("--lang");
  if (!IsLanguageCode(lang)) {
    throw TUsageError("option --lang takes a two-letter lower-case language code such as en or el, not '" + lang + "'");
  }
  return lang;
}

// What convert writes: the VobSub pair (through the job folder), a Blu-ray stream, or a
// DVD-authoring script with its pictures.
enum class TCliFormat { VobSub, Sup, Spumux };

struct TCliTarget {
  TCliFormat format = TCliFormat::VobSub;
  TSupFrame supFrame{1920, 1080};
  std::string outBase;        // --out BASE as given; empty: "Converted" beside the input
  bool keepJobFolder = false; // VobSub: every picture written into the job folder, which stays
  bool forced = false;        // every sub-picture shown also to players that show forced ones only
};

TCliTarget TargetOptions(const TCliOptions &options, std::size_t inputCount) {
  TCliTarget target;
  const std::string format = options.Checked("--format");
  if (format == "sup") {
    target.format = TCliFormat::Sup;
  } else if (format == "spumux") {
    target.format = TCliFormat::Spumux;
  }
  if (options.Has("--resolution")) {
    if (target.format != TCliFormat::Sup) {
      throw TUsageError("option --resolution is for --format sup only");
    }
    target.supFrame = SupFrameOfLines(options.CheckedNumber("--resolution")).value();
  }
  if (options.Has("--keep-job-folder")) {
    if (target.format != TCliFormat::VobSub) {
      throw TUsageError("option --keep-job-folder is for --format vobsub only");
    }
    target.keepJobFolder = true;
  }
  if (options.Has("--out") && inputCount != 1) {
    throw TUsageError("option --out names one result, so convert takes one FILE with it, not " +
                      std::to_string(inputCount));
  }
  // Every format's result is BASE + its extensions; BASE's folder must be there already.
  target.outBase = OutputBaseOption(options);
  target.forced = options.Has("--forced");
  if (target.format == TCliFormat::Sup && options.Value("--aspect", "4:3") == "16:9" && target.supFrame.height > 576) {
    throw TUsageError("option --aspect 16:9 squeezes the text for an anamorphic DVD frame; a Blu-ray frame of " +
                      std::to_string(target.supFrame.height) +
                      " lines has square pixels and needs no squeeze (leave out --aspect, or choose --resolution 576 "
                      "or 480)");
  }
  return target;
}

// The result's base path without extension: --out BASE, or "Converted" in the input's folder.
std::string ResultBase(const TCliTarget &target, const std::string &input) {
  if (!target.outBase.empty()) {
    return fs::absolute(target.outBase).lexically_normal().string();
  }
  return (fs::path(input).parent_path() / "Converted").string();
}

// One stream of the pair: a subtitle file and its language.
struct TCliTrack {
  std::string file;
  std::string lang;
};

// --track CODE=FILE, once per stream, in stream order.
std::vector<TCliTrack> TrackOptions(const TCliOptions &options) {
  std::vector<TCliTrack> tracks;
  for (const std::string &spec : options.Values("--track")) {
    const std::size_t equals = spec.find('=');
    const std::string lang = spec.substr(0, std::min(equals, spec.size()));
    if (equals == std::string::npos || !IsLanguageCode(lang) || equals + 1 == spec.size()) {
      throw TUsageError("option --track takes CODE=FILE with a two-letter lower-case language code (--track "
                        "en=film.en.srt), not '" +
                        spec + "'");
    }
    tracks.push_back({spec.substr(equals + 1), lang});
  }
  if (tracks.size() > kMaxSubpictureStreams) {
    throw TUsageError("a VobSub pair holds at most " + std::to_string(kMaxSubpictureStreams) + " tracks, not " +
                      std::to_string(tracks.size()));
  }
  return tracks;
}

// No two inputs may share a folder: their pairs would carry the same names. Checked before any
// work starts.
void CheckInputFolders(const std::vector<std::string> &inputs) {
  std::map<fs::path, std::string> byFolder;
  for (const std::string &input : inputs) {
    const fs::path folder = fs::weakly_canonical(fs::absolute(input)).parent_path();
    const auto [it, added] = byFolder.emplace(folder, input);
    if (!added) {
      throw TUsageError(it->second + " and " + input + " lie in the same folder " + folder.string() +
                        ", where both would be converted to Converted.idx and Converted.sub; convert them one "
                        "at a time or move one to another folder");
    }
  }
}

// Prints what a load left to tell: every entry that is too wide, and the warnings.
void ReportLoad(const std::string &file, const TSubtitle &document, const TCliRenderOptions &render, std::ostream &out);

// Loads and fits the streams after the first, each on its own, reporting what each load left to
// tell under its own file's name; nothing when one of them is refused.
std::optional<std::vector<TJobTrack>> LoadExtraTracks(const std::vector<TCliTrack> &tracks,
                                                      const TCliRenderOptions &render, TCliJobHost &host,
                                                      TCliMessages &messages) {
  std::vector<TJobTrack> loaded;
  for (const TCliTrack &track : tracks) {
    const std::string file = fs::absolute(track.file).lexically_normal().string();
    RefuseIfNotRegularFile(file, "subtitle file");
    // Each file is read in its own text encoding; the frame rate is the first file's.
    TCliRenderOptions trackRender = render;
    if (!trackRender.fpsGiven) {
      trackRender.fpsGiven = true;
      trackRender.fpsGivenBy = "the first file, " + host.LoadedFileName() + ",";
    }
    const std::shared_ptr<const TSubtitle> document = LoadSubtitleForCli(file, trackRender);
    if (!document) {
      return std::nullopt;
    }
    if (document->Count() > 0) {
      // The fit check's flags start as a fresh load leaves them, for every stream.
      const bool wasReady = host.SubtitleReady();
      host.SetStyleFits(true);
      host.SetSubtitleReady(false);
      CheckAllLines(host, *document);
      const bool fits = host.SubtitleReady();
      host.SetSubtitleReady(wasReady);
      messages.Clear(); // the fit check's own messages name the first file; its report follows
      ReportLoad(file, *document, trackRender, std::cerr);
      if (!fits) {
        return std::nullopt;
      }
    }
    loaded.push_back({document, file, track.lang});
  }
  return loaded;
}

// Loads, checks and converts one input. Returns the exit code; the job folder is removed when
// this command created it, also when the job fails, unless the target keeps it (with every
// picture in it). extraTracks: the streams after the input's own (--track), each fitted on its own.
int ConvertOne(const std::string &inputAsGiven, const TCliRenderOptions &renderGiven, const std::string &lang,
               const IColourChoice &colours, const TCliTarget &target, const std::vector<TCliTrack> &extraTracks) {
  // The whole path, so the results and the job folder are named in full in every message.
  const std::string input = fs::absolute(inputAsGiven).lexically_normal().string();
  // Only regular files: a FIFO would keep the load waiting for a writer.
  RefuseIfNotRegularFile(input, "subtitle file");
  // Each file brings its own text encoding and may declare its own frame rate.
  TCliRenderOptions render = renderGiven;
  // An unsupported file is reported on stderr and leaves no document: the job then asks for one.
  const std::shared_ptr<const TSubtitle> document = LoadSubtitleForCli(input, render);
  TCliMessages messages(input);
  TProgressBar progress(input);
  const std::string outputBase = target.outBase.empty() ? std::string() : ResultBase(target, input);
  TCliJobHost host(input, render.settings, std::to_string(render.fpsThousandths), lang, outputBase, target.forced,
                   colours, target.keepJobFolder, messages, progress);
  host.SetDocument(document);
  if (!document) {
    return kExitRefused;
  }
  if (document->Count() > 0) {
    CheckAllLines(host, *document);
    if (!host.SubtitleReady()) {
      // Every entry that does not fit is named, not only the first.
      ReportLoad(input, *document, render, std::cerr);
      return kExitRefused;
    }
    ReportLoad(input, *document, render, std::cerr);
  }
  TCliMessages checkMessages(input); // the fit check's success message is not repeated on the terminal
  std::swap(checkMessages, messages);
  if (!extraTracks.empty()) {
    std::optional<std::vector<TJobTrack>> loaded = LoadExtraTracks(extraTracks, render, host, messages);
    if (!loaded) {
      return kExitRefused;
    }
    host.SetExtraTracks(std::move(*loaded));
  }

  if (target.format != TCliFormat::VobSub) {
    TJobOutcome targetOutcome = TJobOutcome::Refused;
    try {
      const std::string base = ResultBase(target, input);
      targetOutcome =
          target.format == TCliFormat::Sup ? RunSupJob(host, target.supFrame, base + ".sup") : RunSpumuxJob(host, base);
    } catch (...) {
      progress.Finish();
      messages.Flush(std::cerr);
      throw;
    }
    progress.Finish();
    messages.Flush(targetOutcome == TJobOutcome::Done ? std::cout : std::cerr);
    return targetOutcome == TJobOutcome::Done ? kExitOk : kExitRefused;
  }

  const std::string jobFolder = JobFolderOf(input);
  const std::string staleRun = JobFolderRunText(jobFolder);
  if (RemoveStaleJobFolder(jobFolder)) {
    messages.ShowMessage("Removed " + jobFolder + ", left behind by an earlier conversion (" + staleRun +
                         ") that has ended");
  }
  TJobOutcome outcome = TJobOutcome::Refused;
  try {
    // A signal now lets the job unwind and take its files with it.
    const TStopDeferral cleanUpFirst;
    outcome = RunGenerationJob(host);
  } catch (...) {
    progress.Finish();
    if (!target.keepJobFolder) {
      RemoveJobFolderOfThisProcess(jobFolder);
    }
    messages.Flush(std::cerr);
    throw;
  }
  progress.Finish();
  if (!target.keepJobFolder) {
    RemoveJobFolderOfThisProcess(jobFolder);
  }
  std::error_code error;
  if (outcome != TJobOutcome::Done && messages.LastContains("TempQuillcraft exists already") &&
      fs::is_directory(fs::symlink_status(jobFolder, error))) {
    const TJobFolderOwner owner = JobFolderOwner(jobFolder);
    if (owner == TJobFolderOwner::LiveRun) {
      messages.ShowMessage("It is in use by the conversion running as " + JobFolderRunText(jobFolder) + ".");
    } else if (owner == TJobFolderOwner::Unknown) {
      messages.ShowMessage("It was not made by a conversion of this program on this machine, so it is left alone.");
    }
  }
  if (outcome != TJobOutcome::Done) {
    messages.Flush(std::cerr);
    return kExitRefused;
  }
  messages.Flush(std::cout);
  return kExitOk;
}

void ReportLoad(const std::string &file, const TSubtitle &document, const TCliRenderOptions &render,
                std::ostream &out) {
  PrintTooWideEntries(file, document, render, out);
  PrintLoadWarnings(file, document, render, out);
}

} // namespace

int CliConvert(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Convert, args);
  const std::vector<TCliTrack> tracks = TrackOptions(options);
  if (!tracks.empty() && (!options.Positional().empty() || options.Has("--lang"))) {
    throw TUsageError("with --track, every subtitle file and its language come as --track CODE=FILE; give no FILE "
                      "and no --lang");
  }
  // With --track the first track is the input; the others become the pair's further streams.
  const std::vector<std::string> inputs = tracks.empty() ? options.Positional() : std::vector{tracks.front().file};
  const std::vector<TCliTrack> extraTracks = tracks.empty() ? tracks : std::vector(tracks.begin() + 1, tracks.end());
  if (inputs.empty()) {
    throw TUsageError("convert needs at least one subtitle FILE");
  }
  const TCliRenderOptions render = ParseRenderOptions(options);
  const TCliTarget target = TargetOptions(options, inputs.size());
  if (target.format != TCliFormat::VobSub && !extraTracks.empty()) {
    throw TUsageError("option --track names several streams of one VobSub pair; --format sup and spumux write one "
                      "stream, so give them one --track or one FILE");
  }
  const std::string lang = tracks.empty() ? LanguageOption(options) : tracks.front().lang;
  // The RGB palette is what every common player reads; see the README for the other methods.
  const std::optional<ColourMethod> method = ColourMethodFromName(options.Checked("--method"));
  const TFixedColourChoice colours(*method, ColourOption(options, "--text-color", *method, ColourRole::Text),
                                   ColourOption(options, "--antialias-color", *method, ColourRole::Antialias),
                                   ColourOption(options, "--outline-color", *method, ColourRole::Outline));
  CheckInputFolders(inputs);
  TCliQt qt;
  std::vector<std::string> refused;
  for (const std::string &input : inputs) {
    ThrowIfStopRequested();
    int status = kExitRefused;
    try {
      status = ConvertOne(input, render, lang, colours, target, extraTracks);
    } catch (const TStopRequested &) {
      throw; // a signal ends the whole run
    } catch (const std::exception &error) {
      // One input's failure does not stop the others.
      const auto *placed = dynamic_cast<const TQuillcraftError *>(&error);
      const bool named = placed != nullptr && !placed->Place().file.empty();
      std::cerr << (named ? "" : input + ": ") << CliErrorText(error) << "\n";
    }
    if (status != kExitOk) {
      refused.push_back(input);
    }
  }
  if (inputs.size() > 1) {
    const std::size_t converted = inputs.size() - refused.size();
    std::string summary =
        "convert: " + std::to_string(converted) + " of " + std::to_string(inputs.size()) + " files converted";
    if (!refused.empty()) {
      summary += "; not converted:";
      for (const std::string &input : refused) {
        summary += " " + input;
      }
    }
    (refused.empty() ? std::cout : std::cerr) << summary << "\n";
  }
  return refused.empty() ? kExitOk : kExitRefused;
}
