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
#include "cli/CliReport.h"
#include "core/colour/ColourModel.h"
#include "core/colour/ColourNames.h"
#include "core/common/AsciiText.h"
#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/MessageSink.h"
#include "core/common/StopRequest.h"
#include "core/job/GenerationJob.h"
#include "core/job/JobPlan.h"
#include "core/job/JobRequest.h"
#include "core/job/MatroskaMux.h"
#include "core/job/RequestOptions.h"
#include "core/job/VideoProbe.h"
#include "core/render/FitCheck.h"
#include "core/render/RenderSettings.h"
#include "core/subtitle/LanguageCodes.h"
#include "core/subtitle/Subtitle.h"
#include "core/sup/SupWriter.h"
#include "core/vobsub/SonToVobSub.h"

namespace fs = std::filesystem;

namespace {

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class TProgressBar {
public:
  explicit TProgressBar(std::string label)
      : m_label(std::move(label)), m_enabled(isatty(STDERR_FILENO) == 1 && CliReport().MayShowProgress()) {}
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

// The job's progress on the command line's bar.
class TCliJobSink : public IJobSink {
public:
  explicit TCliJobSink(TProgressBar &progress) : m_progress(progress) {}
  void Progress(int done, int total) override {
    m_progress.SetRange(0, total);
    m_progress.SetPosition(done);
    m_total = total;
  }
  // The pictures the job drew: the total of its progress.
  int Total() const { return m_total; }

private:
  TProgressBar &m_progress;
  int m_total = 0;
};

// One colour option: the method's default, or the given colour. A Blu-ray stream and a BDN
// script's pictures hold any colour; a VobSub pair and a spumux script take one of the method's
// list, whose index the DVD palette is made from.
TColor ColourOption(const TCliOptions &options, const std::string &name, ColourMethod method, ColourRole role,
                    TOutputFormat format) {
  if (!options.Has(name)) {
    return DefaultColour(method, role);
  }
  const std::string text = options.Value(name, "");
  const std::optional<TColor> named = ColourFromText(text);
  if (named && (format == TOutputFormat::Sup || format == TOutputFormat::Bdn)) {
    return *named;
  }
  const std::optional<TColor> colour = named ? FindColour(method, role, ColorToRGBHex(*named)) : std::nullopt;
  if (!colour) {
    throw TUsageError("option " + name + ": '" + text + "' is not offered with the method " + ColourMethodName(method) +
                      "; choose one of " + ColourListText(method, role) + " (--format sup and bdn take any colour)");
  }
  return *colour;
}

// --lang's code; empty when it is not given.
std::string LanguageOption(const TCliOptions &options) {
  if (!options.Has("--lang")) {
    return {};
  }
  return LanguageCodeOption("--lang", options.Checked("--lang"));
}

// A track's language: the code given, else the one its file's name gives (said as a note), else
// undetermined.
std::string TrackLanguage(const std::string &given, const std::string &file) {
  if (!given.empty()) {
    return given;
  }
  if (const std::optional<TNamedLanguage> named = LanguageOfFileName(file)) {
    CliReport().Note(file, "language " + named->code + " (from \"" + named->tag + "\" in its name)");
    return named->code;
  }
  return kUndeterminedLanguage;
}

using TCliTarget = TJobTarget;

// The target options, with what their reading noted said on stderr.
TCliTarget TargetOptions(const TCliOptions &options, std::size_t inputCount) {
  TCliTarget target = ReadJobTarget(options, inputCount);
  for (const std::string &note : target.notes) {
    CliReport().Note({}, note);
  }
  return target;
}

// The subtitle files a folder holds (its subfolders too when recursive), in name order: files
// with a subtitle file's extension whose text a reader takes. Videos and other large files are
// not opened.
std::vector<std::string> SubtitleFilesIn(const fs::path &folder, bool recursive) {
  static const std::vector<std::string> kExtensions = {".srt", ".sub", ".txt", ".mpl", ".vtt", ".ass", ".ssa"};
  std::vector<std::string> found;
  const auto consider = [&](const fs::directory_entry &entry) {
    std::error_code error;
    if (!entry.is_regular_file(error)) {
      return;
    }
    const std::string extension = AsciiLower(entry.path().extension().string());
    if (std::find(kExtensions.begin(), kExtensions.end(), extension) == kExtensions.end() ||
        entry.path().filename().string().front() == '.') {
      return;
    }
    try {
      if (TSubtitle::FormatOfFile(entry.path().string()) != TSubtitleFormat::None) {
        found.push_back(entry.path().lexically_normal().string());
      }
    } catch (const std::exception &) {
      // A file that cannot be read is still one of the folder's: its conversion will say why.
      found.push_back(entry.path().lexically_normal().string());
    }
  };
  std::error_code error;
  if (recursive) {
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, error), end; !error && it != end;
         it.increment(error)) {
      consider(*it);
    }
  } else {
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      consider(*it);
    }
  }
  if (error) {
    throw TFileError("Cannot read the folder " + folder.string() + ": " + error.message());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The inputs as given, each folder replaced by the subtitle files in it.
std::vector<std::string> ExpandFolders(const std::vector<std::string> &given, bool recursive, bool &anyFolder) {
  std::vector<std::string> inputs;
  for (const std::string &input : given) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      inputs.push_back(input);
      continue;
    }
    anyFolder = true;
    const std::vector<std::string> files = SubtitleFilesIn(input, recursive);
    if (files.empty()) {
      CliReport().Error(input, input + ": no subtitle file in this folder" +
                                   (recursive ? " or its subfolders" : " (--recursive searches subfolders)"));
    }
    inputs.insert(inputs.end(), files.begin(), files.end());
  }
  return inputs;
}

// No two inputs may give results of the same name; checked before any work starts. Results named
// after their inputs compare by name, blind to letter case (a USB stick's file system takes
// Film.idx and film.idx for one file); the default Converted.* pairs by the folder their inputs
// lie in, as the file system resolves it.
void CheckResultNames(const std::vector<std::string> &inputs, const TCliTarget &target) {
  std::map<std::string, std::pair<std::string, std::string>> byResult; // key: (input, result)
  for (const std::string &input : inputs) {
    const std::string result = target.namedAfterInput
                                   ? JobResultBase(target, input)
                                   : fs::weakly_canonical(fs::absolute(input)).parent_path().string();
    const auto [it, added] =
        byResult.emplace(target.namedAfterInput ? AsciiLower(result) : result, std::make_pair(input, result));
    if (added) {
      continue;
    }
    if (target.namedAfterInput) {
      const bool sameName = it->second.second == result;
      throw TUsageError(
          it->second.first + " and " + input + " would both be converted to " + result + ".*" +
          (sameName ? "" : " and " + it->second.second + ".*, one file where letter case does not count") +
          "; rename one of them or convert them one at a time");
    }
    throw TUsageError(it->second.first + " and " + input + " lie in the same folder " + result +
                      ", where both would be converted to Converted.*; give --name-after-input to name each result "
                      "after its file, or --out-dir DIR to put them there");
  }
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
    if (equals == std::string::npos && !spec.empty()) {
      tracks.push_back({spec, ""}); // the language comes from the file's name
      continue;
    }
    const std::string lang = spec.substr(0, std::min(equals, spec.size()));
    if (equals == std::string::npos || lang.empty() || equals + 1 == spec.size()) {
      throw TUsageError("option --track takes CODE=FILE (--track en=film.en.srt), not '" + spec + "'");
    }
    tracks.push_back({spec.substr(equals + 1), LanguageCodeOption("--track", lang)});
  }
  if (tracks.size() > kMaxSubpictureStreams) {
    throw TUsageError("a VobSub pair holds at most " + std::to_string(kMaxSubpictureStreams) + " tracks, not " +
                      std::to_string(tracks.size()));
  }
  return tracks;
}

// Fits the document and reports what its load left to tell: every entry that is too wide, and the
// warnings; whether every entry fits.
bool FitAndReportLoad(const std::string &file, const TSubtitle &document, const TCliRenderOptions &render);

// Loads and fits a file read beside the first (a further stream or a second language) on its
// own, reporting what its load left to tell under its own name; null when it is refused.
std::shared_ptr<const TSubtitle> LoadBesideTheFirst(const std::string &file, const TCliRenderOptions &render,
                                                    const std::string &firstFile) {
  // Each file is read in its own text encoding; the frame rate is the first file's.
  TCliRenderOptions trackRender = render;
  if (!trackRender.fpsGiven) {
    trackRender.fpsGiven = true;
    trackRender.fpsGivenBy = "the first file, " + firstFile + ",";
  }
  std::shared_ptr<const TSubtitle> document = LoadSubtitleForCli(file, trackRender);
  if (document && document->Count() > 0 && !FitAndReportLoad(file, *document, trackRender)) {
    return nullptr;
  }
  return document;
}

// Loads and fits the streams after the first, each on its own; nothing when one of them is refused.
std::optional<std::vector<TJobTrack>> LoadExtraTracks(const std::vector<TCliTrack> &tracks,
                                                      const TCliRenderOptions &render, const std::string &firstFile) {
  std::vector<TJobTrack> loaded;
  for (const TCliTrack &track : tracks) {
    const std::string file = fs::absolute(track.file).lexically_normal().string();
    const std::shared_ptr<const TSubtitle> document = LoadBesideTheFirst(file, render, firstFile);
    if (!document) {
      return std::nullopt;
    }
    loaded.push_back({document, file, TrackLanguage(track.lang, file)});
  }
  return loaded;
}

// The results as the line of a conversion names them: relative to the working folder when they
// lie in it ("film.en.idx + film.en.sub").
std::string ResultsText(const std::vector<std::string> &results) {
  std::error_code error;
  const fs::path here = fs::current_path(error);
  std::string text;
  for (const std::string &result : results) {
    const fs::path relative = error ? fs::path() : fs::path(result).lexically_relative(here);
    const bool inside = !relative.empty() && relative.begin()->string() != "..";
    text += (text.empty() ? "" : " + ") + (inside ? relative.string() : result);
  }
  return text;
}

// 1532 as "1,532".
std::string CountText(int count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && digits[at - 1] != '-' && (digits.size() - at) % 3 == 0) {
      text += ',';
    }
    text += digits[at];
  }
  return text;
}

// The film an input is converted for, and what is done with it.
struct TCliVideo {
  TVideoFacts facts;
  bool placeInPicture = false;         // --place picture
  std::string muxInto;                 // --mux-into: the Matroska file to write; empty: none
  bool defaultTrack = false;           // --default-track
  std::vector<std::string> trackNames; // --track-name, in stream order
};

// Muxes the results into the video's copy, reporting it; whether it was done.
bool MuxResults(const std::string &input, const TCliVideo &video, const TJobRequest &request,
                const std::vector<std::string> &results) {
  TMuxRequest mux;
  mux.video = video.facts.file;
  mux.out = video.muxInto;
  for (const std::string &result : results) {
    const std::string extension = fs::path(result).extension().string();
    if (extension == ".idx" || extension == ".sup") {
      mux.subtitles = result;
    }
  }
  for (std::size_t at = 0; at < request.tracks.size(); ++at) {
    mux.tracks.push_back({request.tracks[at].lang, at < video.trackNames.size() ? video.trackNames[at] : "",
                          request.forced, video.defaultTrack && at == 0});
  }
  try {
    for (const std::string &warning : MuxIntoMatroska(mux)) {
      CliReport().Warning(input, 0, "", "mkvmerge: " + warning);
    }
  } catch (const std::exception &error) {
    CliReport().Error(input, input + ": " + CliErrorText(error));
    return false;
  }
  const std::string out = fs::absolute(video.muxInto).lexically_normal().string();
  CliReport().Result("muxed " + ResultsText({out}) + " (the video " + video.facts.file + " with " +
                         std::to_string(mux.tracks.size()) +
                         (mux.tracks.size() == 1 ? " subtitle track)" : " subtitle tracks)"),
                     TJsonObject()
                         .Add("event", "muxed")
                         .Add("file", input)
                         .Add("video", video.facts.file)
                         .Add("result", out)
                         .Add("tracks", mux.tracks.size()));
  return true;
}

// Loads, checks and converts one input. Returns the exit code. lang: the input's language, empty
// for the one its name gives; extraTracks: the streams after the
// input's own (--track), each fitted on its own; progressLabel: before the input on the bar.
int ConvertOne(const std::string &inputAsGiven, const TCliRenderOptions &renderGiven, const std::string &lang,
               const TFixedColourChoice &colours, const TCliTarget &target, const std::vector<TCliTrack> &extraTracks,
               const std::string &progressLabel, const TCliVideo *video) {
  // The whole path, so the results are named in full in every message.
  const std::string input = fs::absolute(inputAsGiven).lexically_normal().string();
  CliReport().FileStarted(input);
  // Each file brings its own text encoding and may declare its own frame rate.
  TCliRenderOptions render = renderGiven;
  // An unsupported file is reported on stderr and leaves no document.
  const std::shared_ptr<const TSubtitle> document = LoadSubtitleForCli(input, render);
  if (!document) {
    return kExitRefused;
  }
  // A whole-file limit comes before any work on the entries.
  if (const std::string tooMany = DocumentSizeRefusal(static_cast<std::size_t>(document->Count()), target.format);
      !tooMany.empty()) {
    CliReport().Error(input, input + ": " + tooMany);
    return kExitRefused;
  }
  if (document->Count() > 0) {
    // Every entry that does not fit is named, not only the first.
    if (!FitAndReportLoad(input, *document, render)) {
      return kExitRefused;
    }
  }
  TJobRequest request;
  request.tracks.push_back({document, input, TrackLanguage(lang, input)});
  if (!extraTracks.empty()) {
    std::optional<std::vector<TJobTrack>> loaded = LoadExtraTracks(extraTracks, render, input);
    if (!loaded) {
      return kExitRefused;
    }
    request.tracks.insert(request.tracks.end(), loaded->begin(), loaded->end());
  }
  if (!target.stackFile.empty()) {
    // The second language is read as a further track is, and shown with the first.
    const std::string file = fs::absolute(target.stackFile).lexically_normal().string();
    const std::shared_ptr<const TSubtitle> second = LoadBesideTheFirst(file, render, input);
    if (!second) {
      return kExitRefused;
    }
    request.stacks.push_back({second, file});
  }
  ApplyJobOptions(render, target, input, request);
  request.colours = colours;
  if (video != nullptr && video->placeInPicture) {
    const TPictureArea area = DetectPictureArea(video->facts);
    CliReport().Note(input, "the picture of " + video->facts.file + " is " + std::to_string(area.width) + "x" +
                                std::to_string(area.height) + " at " + std::to_string(area.x) + "," +
                                std::to_string(area.y) + "; the margins are measured from its edges");
    PlaceInPicture(area, video->facts, request);
  }

  TProgressBar progress(progressLabel + input);
  TCliJobSink sink(progress);
  TJobOutcome outcome;
  try {
    // A signal now lets the job unwind and take its files with it.
    const TStopDeferral cleanUpFirst;
    outcome = RunGenerationJob(request, sink);
  } catch (...) {
    progress.Finish();
    throw;
  }
  progress.Finish();
  // Warnings and refusals on stderr, the result on stdout.
  for (const TJobMessage &message : outcome.messages) {
    const TCliRefusal said = RefusalOf(message.text, message.detail, input);
    if (outcome.IsDone()) {
      CliReport().PlacedWarning(said);
    } else {
      CliReport().Refusal(said);
    }
  }
  std::cerr.flush();
  if (!outcome.IsDone()) {
    return kExitRefused;
  }
  const int pictures = sink.Total();
  std::vector<std::string> languages;
  for (const TJobTrack &track : request.tracks) {
    languages.push_back(track.lang);
  }
  CliReport().Result("wrote " + ResultsText(outcome.results) + " (" + CountText(pictures) +
                         (pictures == 1 ? " picture)" : " pictures)"),
                     TJsonObject()
                         .Add("event", "written")
                         .Add("file", input)
                         .Add("results", outcome.results)
                         .Add("pictures", pictures)
                         .Add("languages", languages));
  std::cout.flush();
  if (video != nullptr && !video->muxInto.empty() && !MuxResults(input, *video, request, outcome.results)) {
    return kExitRefused;
  }
  return kExitOk;
}

bool FitAndReportLoad(const std::string &file, const TSubtitle &document, const TCliRenderOptions &render) {
  const std::vector<TTooWideEntry> tooWide = FindTooWideEntries(document, render.settings);
  PrintTooWideEntries(file, document, render, tooWide);
  PrintLoadWarnings(file, document, render);
  return tooWide.empty();
}

// The options about the film, checked against each other before any work starts.
struct TCliVideoOptions {
  std::string video;    // --video
  std::string videoDir; // --video-dir
  bool placeInPicture = false;
  std::string muxInto;
  bool muxIntoFolder = false; // --mux-into names a folder: each film muxed into it under its own name
  bool defaultTrack = false;
  std::vector<std::string> trackNames;
  bool Any() const { return !video.empty() || !videoDir.empty(); }
};

TCliVideoOptions VideoOptions(const TCliOptions &options, const TCliTarget &target, std::size_t inputCount,
                              std::size_t trackCount) {
  TCliVideoOptions video;
  video.video = options.Value("--video", "");
  video.videoDir = options.Value("--video-dir", "");
  if ((options.Has("--video") && video.video.empty()) || (options.Has("--video-dir") && video.videoDir.empty())) {
    throw TUsageError("options --video and --video-dir take a file and a folder");
  }
  if (!video.video.empty() && !video.videoDir.empty()) {
    throw TUsageError("option --video names the film of one FILE, --video-dir the films of many: give one of them");
  }
  if (!video.videoDir.empty() && !target.namedAfterInput) {
    throw TUsageError("option --video-dir pairs each FILE with its film by name; give --out-dir or "
                      "--name-after-input with it so that each result is named after its FILE");
  }
  std::error_code error;
  if (!video.videoDir.empty() && !fs::is_directory(video.videoDir, error)) {
    throw TFileError("Cannot read the folder " + video.videoDir + ": " +
                     (fs::exists(video.videoDir, error) ? "it is not a folder" : "there is no such folder"));
  }
  if (!video.video.empty() && inputCount > 1) {
    throw TUsageError("option --video names the film of one FILE; for several, give --video-dir");
  }
  for (const char *needsVideo : {"--place", "--mux-into"}) {
    if (options.Has(needsVideo) && !video.Any()) {
      throw TUsageError(std::string("option ") + needsVideo + " works on the film; give --video or --video-dir");
    }
  }
  for (const char *needsMux : {"--default-track", "--track-name"}) {
    if (options.Has(needsMux) && !options.Has("--mux-into")) {
      throw TUsageError(std::string("option ") + needsMux + " labels a track of the Matroska file; give --mux-into");
    }
  }
  video.placeInPicture = options.Checked("--place") == "picture";
  video.muxInto = options.Value("--mux-into", "");
  if (options.Has("--mux-into")) {
    if (video.muxInto.empty()) {
      throw TUsageError("option --mux-into takes the Matroska file to write");
    }
    if (target.format != TOutputFormat::VobSub && target.format != TOutputFormat::Sup) {
      throw TUsageError("option --mux-into puts a VobSub pair or a Blu-ray stream into the film; --format " +
                        options.Value("--format", "vobsub") + " writes neither");
    }
    video.muxIntoFolder = fs::is_directory(video.muxInto, error);
    if (!video.videoDir.empty() && !video.muxIntoFolder) {
      throw TUsageError("with --video-dir, option --mux-into names the folder the films are muxed into; " +
                        video.muxInto + " is no folder");
    }
    if (video.videoDir.empty() && video.muxIntoFolder) {
      throw TUsageError("option --mux-into names the Matroska file to write; " + video.muxInto + " is a folder");
    }
  }
  video.defaultTrack = options.Has("--default-track");
  video.trackNames = options.Values("--track-name");
  if (video.trackNames.size() > trackCount) {
    throw TUsageError("option --track-name is given " + std::to_string(video.trackNames.size()) + " times for " +
                      std::to_string(trackCount) + (trackCount == 1 ? " track" : " tracks"));
  }
  return video;
}

// The film of one input: probed, its values said and turned into the input's own options.
struct TInputOptions {
  TCliRenderOptions render;
  TCliTarget target;
  std::optional<TCliVideo> video;
};

TInputOptions OptionsForVideo(const std::string &input, const std::string &videoFile, const CliArgs &args,
                              const TCliOptions &options, const TCliTarget &given, const TCliVideoOptions &videoOptions,
                              std::size_t inputCount) {
  TCliVideo video;
  video.facts = ProbeVideo(videoFile);
  video.facts.file = fs::absolute(videoFile).lexically_normal().string();
  const TVideoChoice choice = VideoOptionWords(video.facts, options);
  const std::string inputPath = fs::absolute(input).lexically_normal().string();
  if (CliReport().Json()) {
    CliReport().Emit(TJsonObject()
                         .Add("event", "video")
                         .Add("file", inputPath)
                         .Add("video", video.facts.file)
                         .Add("width", video.facts.width)
                         .Add("height", video.facts.height)
                         .Add("rate", video.facts.RateText())
                         .Add("aspect", video.facts.AspectText())
                         .Add("taken", choice.words)
                         .Add("text", choice.taken));
  } else {
    CliReport().Note(inputPath, choice.taken);
  }
  for (const std::string &warning : choice.warnings) {
    CliReport().Warning(inputPath, 0, "", warning);
  }
  // Before the user's words, which may end their options with "--"; none of them is given there.
  CliArgs words = choice.words;
  words.insert(words.end(), args.begin(), args.end());
  const TCliOptions withVideo(TOptionCommand::Convert, words);
  TInputOptions result{ParseRenderOptions(withVideo), ReadJobTarget(withVideo, inputCount), std::nullopt};
  result.target.namedAfterInput = given.namedAfterInput;
  if (choice.dvdFramePal) {
    result.render.settings.isPal = *choice.dvdFramePal;
  }
  if (!options.Has("--fps")) {
    result.render.fpsGiven = true;
    result.render.fpsGivenBy = "the video " + video.facts.file + ",";
  }
  video.placeInPicture = videoOptions.placeInPicture;
  video.muxInto = videoOptions.muxInto;
  if (videoOptions.muxIntoFolder) {
    video.muxInto = (fs::path(videoOptions.muxInto) / fs::path(videoFile).stem()).string() + ".mkv";
  }
  video.defaultTrack = videoOptions.defaultTrack;
  video.trackNames = videoOptions.trackNames;
  result.video = std::move(video);
  return result;
}

} // namespace

int CliConvert(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Convert, args);
  CliReport().Begin(TOptionCommand::Convert, options);
  const std::vector<TCliTrack> tracks = TrackOptions(options);
  if (!tracks.empty() && (!options.Positional().empty() || options.Has("--lang"))) {
    throw TUsageError("with --track, every subtitle file and its language come as --track CODE=FILE; give no FILE "
                      "and no --lang");
  }
  // With --track the first track is the input; the others become the pair's further streams. A
  // folder stands for the subtitle files in it.
  bool anyFolder = false;
  const std::vector<std::string> inputs =
      tracks.empty() ? ExpandFolders(options.Positional(), options.Has("--recursive"), anyFolder)
                     : std::vector{tracks.front().file};
  const std::vector<TCliTrack> extraTracks = tracks.empty() ? tracks : std::vector(tracks.begin() + 1, tracks.end());
  if (inputs.empty()) {
    if (anyFolder) {
      return kExitRefused;
    }
    throw TUsageError("convert needs at least one subtitle FILE");
  }
  const TCliRenderOptions render = ParseRenderOptions(options);
  TCliTarget target = TargetOptions(options, inputs.size());
  // The files of a folder are named after themselves: they would all be Converted otherwise.
  if (anyFolder && target.outBase.empty()) {
    target.namedAfterInput = true;
  }
  if (target.format != TOutputFormat::VobSub && !extraTracks.empty()) {
    throw TUsageError("option --track names several streams of one VobSub pair; --format sup, spumux and bdn write one "
                      "stream, so give them one --track or one FILE");
  }
  const std::string lang = tracks.empty() ? LanguageOption(options) : tracks.front().lang;
  // The RGB palette is what every common player reads; see the README for the other methods.
  const std::optional<ColourMethod> method = ColourMethodFromName(options.Checked("--method"));
  const TFixedColourChoice colours(
      *method, ColourOption(options, "--text-color", *method, ColourRole::Text, target.format),
      ColourOption(options, "--antialias-color", *method, ColourRole::Antialias, target.format),
      ColourOption(options, "--outline-color", *method, ColourRole::Outline, target.format));
  CheckResultNames(inputs, target);
  if (!target.outDir.empty()) {
    std::error_code error;
    fs::create_directories(target.outDir, error);
    if (!fs::is_directory(target.outDir)) {
      throw TFileError("Cannot write into " + target.outDir + ": " +
                       (error ? error.message() : std::string("it is not a folder")));
    }
  }
  const TCliVideoOptions videoOptions = VideoOptions(options, target, inputs.size(), 1 + extraTracks.size());
  TCliQt qt;
  std::vector<std::string> refused;
  // A stop ends the whole run; a batch says first how far it came and what is left.
  const auto sayWhereItStopped = [&](std::size_t index) {
    if (inputs.size() <= 1) {
      return;
    }
    const std::size_t converted = index - refused.size();
    std::string line = "convert: stopped after " + std::to_string(converted) + " of " + std::to_string(inputs.size()) +
                       " files converted; not converted: " + inputs[index];
    if (index + 1 < inputs.size()) {
      line += " and the " + std::to_string(inputs.size() - index - 1) + " after it";
    }
    if (!refused.empty()) {
      line += ", and the " + std::to_string(refused.size()) + " refused before";
    }
    CliReport().Error("", line);
  };
  // In a batch a signal between two files is taken at the next file's start, so that the run can
  // say how far it came.
  std::optional<TStopDeferral> betweenFiles;
  if (inputs.size() > 1) {
    betweenFiles.emplace();
  }
  std::vector<std::string> withoutVideo;
  for (std::size_t index = 0; index < inputs.size(); ++index) {
    const std::string &input = inputs[index];
    const std::string label =
        inputs.size() > 1 ? "(" + std::to_string(index + 1) + " of " + std::to_string(inputs.size()) + ") " : "";
    int status = kExitRefused;
    try {
      ThrowIfStopRequested();
      const std::string videoFile =
          videoOptions.videoDir.empty() ? videoOptions.video : PairedVideo(input, videoOptions.videoDir);
      if (videoOptions.Any() && videoFile.empty()) {
        const std::string path = fs::absolute(input).lexically_normal().string();
        CliReport().Error(path, path + ": no video of the same name in " + videoOptions.videoDir);
        withoutVideo.push_back(path);
      } else if (videoOptions.Any()) {
        const TInputOptions own = OptionsForVideo(input, videoFile, args, options, target, videoOptions, inputs.size());
        status = ConvertOne(input, own.render, lang, colours, own.target, extraTracks, label, &*own.video);
      } else {
        status = ConvertOne(input, render, lang, colours, target, extraTracks, label, nullptr);
      }
    } catch (const TStopRequested &) {
      sayWhereItStopped(index);
      throw; // a signal ends the whole run
    } catch (const std::exception &error) {
      // One input's failure does not stop the others.
      const auto *placed = dynamic_cast<const TQuillcraftError *>(&error);
      const bool named = (placed != nullptr && !placed->Place().file.empty()) ||
                         std::string(error.what()).find(input) != std::string::npos;
      CliReport().Error(input, (named ? "" : input + ": ") + CliErrorText(error));
    }
    if (status != kExitOk) {
      refused.push_back(input);
    }
  }
  const std::size_t converted = inputs.size() - refused.size();
  if (CliReport().Json()) {
    TJsonObject summary;
    summary.Add("event", "summary").Add("files", inputs.size()).Add("converted", converted).Add("refused", [&refused] {
      std::vector<std::string> files;
      for (const std::string &input : refused) {
        files.push_back(fs::absolute(input).lexically_normal().string());
      }
      return files;
    }());
    if (!videoOptions.videoDir.empty()) {
      summary.Add("withoutVideo", withoutVideo);
    }
    CliReport().Emit(summary);
  } else if (inputs.size() > 1) {
    std::string line =
        "convert: " + std::to_string(converted) + " of " + std::to_string(inputs.size()) + " files converted";
    if (!refused.empty()) {
      line += "; not converted:";
      for (const std::string &input : refused) {
        line += " " + input;
      }
      if (!withoutVideo.empty()) {
        line += "; without a video:";
        for (const std::string &input : withoutVideo) {
          line += " " + input;
        }
      }
      std::cerr << EscapeControlCharacters(line) << "\n";
    } else {
      CliReport().Line(EscapeControlCharacters(line));
    }
  }
  return refused.empty() ? kExitOk : kExitRefused;
}
