// The conversion job: request, plan, drawing and writing, commit under the result's lock.
#include "core/job/GenerationJob.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "core/ass/ScriptTimeline.h"
#include "core/bdn/BdnWriter.h"
#include "core/common/FileWriting.h"
#include "core/common/ResultLock.h"
#include "core/common/ScratchNames.h"
#include "core/job/IdxPaletteRewrite.h"
#include "core/job/JobFolder.h"
#include "core/job/JobPlan.h"
#include "core/job/TextTimeline.h"
#include "core/spumux/SpumuxWriter.h"
#include "core/subtitle/LanguageCodes.h"
#include "core/subtitle/Subtitle.h"
#include "core/sup/SupWriter.h"
#include "core/verify/ResultCheck.h"
#include "core/vobsub/VobSubWriter.h"

namespace fs = std::filesystem;

namespace {

// The looks options given that an ASS/SSA script does not use ("--shadow, --box"), or "".
std::string LooksAScriptIgnores(const TRenderSettings &settings) {
  std::string names;
  const auto add = [&names](bool given, const char *name) {
    if (given) {
      names += (names.empty() ? "" : ", ") + std::string(name);
    }
  };
  add(settings.shadowOffset > 0, "--shadow");
  add(settings.box != TBoxMode::None, "--box");
  add(settings.alignment != 2, "--align");
  add(settings.marginH != 0, "--margin-h");
  add(settings.exactPixelAspect, "--pixel-aspect exact");
  return names;
}

// The sink of the job, counting the pictures the writer shows on their way into the result.
class TCountingSink : public IJobSink {
public:
  explicit TCountingSink(IJobSink &sink) : m_sink(sink) {}
  void Progress(int done, int total) override { m_sink.Progress(done, total); }
  void PictureDrawn(const TSubtitlePicture &picture) override {
    ++m_pictures;
    m_sink.PictureDrawn(picture);
  }
  int Pictures() const { return m_pictures; }

private:
  IJobSink &m_sink;
  int m_pictures = 0;
};

TJobOutcome Refusal(std::string text, TMessageDetail detail = {}) {
  TJobOutcome outcome;
  outcome.messages.push_back({std::move(text), std::move(detail)});
  return outcome;
}

// The refusal when the result, written but not yet in place, fails verify for the request's
// profile (its format's default when none); nothing when it passes. The pending result, dropped,
// takes its files with it.
std::optional<TJobOutcome> SelfCheckRefusal(const TJobRequest &request, const TWrittenResult &written) {
  // A frame larger than a Blu-ray player's is made for UHD players: checked by their rules.
  std::optional<TVerifyProfile> profile = request.verifyProfile;
  if (!profile && IsBluRayFormat(request.format) && TargetFrameOf(request).height > 1080) {
    profile = TVerifyProfile::Uhd;
  }
  const TVerifyReport report = VerifyWrittenResult(written, profile, request.frameRate.Thousandths());
  if (report.Clean()) {
    return std::nullopt;
  }
  return Refusal(WrittenResultRefusal(written, report));
}

// The files a request puts in place, the first one being the one whose lock decides.
std::vector<std::string> ResultPaths(const TJobRequest &request, const std::string &base) {
  switch (request.format) {
  case TOutputFormat::Sup:
    return {base + ".sup"};
  case TOutputFormat::Spumux:
  case TOutputFormat::Bdn:
    return {base + ".xml", SpumuxPictureFolder(base)};
  case TOutputFormat::VobSub:
    break;
  }
  return {base + ".idx", base + ".sub"};
}

// The first result that is one of the input files itself, with that input; both "" when none.
std::pair<std::string, std::string> InputAResultWouldReplace(const TJobRequest &request,
                                                             const std::vector<std::string> &results) {
  std::vector<std::string> inputs;
  for (const TJobTrack &track : request.tracks) {
    inputs.push_back(track.fileName);
  }
  for (const std::string &result : results) {
    const std::string input = InputAt(result, inputs);
    if (!input.empty()) {
      return {input, result};
    }
  }
  return {};
}

} // namespace

std::string AllDoneMessage(const std::string &resultFolder) {
  return AllDoneMessageForBase(resultFolder + "Converted");
}

std::string AllDoneMessageForBase(const std::string &resultBase) {
  return "All Done!\rThe Generated VobSub  files :\r" + resultBase + ".idx\r" + resultBase + ".sub";
}

std::string ResultBaseOf(const TJobRequest &request) {
  if (!request.outputBase.empty()) {
    return request.outputBase;
  }
  return ResultFolderOf(request.tracks.empty() ? std::string() : request.tracks.front().fileName) + "Converted";
}

// The refusal of a result that would show nothing: no picture at all was written into it.
TJobOutcome NothingToShowRefusal(const TJobRequest &request, std::vector<TJobMessage> warnings) {
  TJobOutcome outcome;
  outcome.messages = std::move(warnings);
  std::string files;
  for (const TJobTrack &track : request.tracks) {
    files += (files.empty() ? "" : ", ") + track.fileName;
  }
  TJobMessage refusal;
  refusal.detail.place = TErrorPlace::File(request.tracks.front().fileName);
  refusal.detail.shortText = std::string("No ") + FormatName(request.format) + " was made";
  refusal.detail.reason = "there is nothing to show: no entry would be on screen";
  refusal.text = refusal.detail.shortText + " of " + files + ": " + refusal.detail.reason;
  outcome.messages.push_back(std::move(refusal));
  return outcome;
}

TJobOutcome RunGenerationJob(const TJobRequest &request, IJobSink &jobSink) {
  const bool everyTrackLoaded =
      std::all_of(request.tracks.begin(), request.tracks.end(), [](const TJobTrack &track) { return track.document; });
  if (request.tracks.empty() || !everyTrackLoaded) {
    return Refusal(kPleaseLoadMessage);
  }
  const std::string base = ResultBaseOf(request);
  const std::vector<std::string> results = ResultPaths(request, base);
  // A result's name must fit the file system's 255 bytes (the scratch and lock names are made to).
  for (const std::string &result : results) {
    const std::size_t nameBytes = fs::path(result).filename().string().size();
    if (nameBytes > 255) {
      TMessageDetail detail;
      detail.reason =
          "its name is " + std::to_string(nameBytes) + " bytes long, more than the 255 a file name can have";
      return Refusal("Cannot write " + result, detail);
    }
  }
  const auto [clobbered, overwritten] = InputAResultWouldReplace(request, results);
  if (!overwritten.empty()) {
    return Refusal(clobbered + " would be overwritten by the result " + overwritten +
                   "; rename it or move it to another folder first");
  }
  if (request.format == TOutputFormat::Spumux) {
    if (const std::string reason = SpumuxFolderNameRefusal(results[1]); !reason.empty()) {
      TMessageDetail detail;
      detail.reason = reason;
      return Refusal("No spumux script was made", detail);
    }
  }
  if (request.format == TOutputFormat::Bdn) {
    if (const std::string reason = BdnFolderNameRefusal(results[1]); !reason.empty()) {
      TMessageDetail detail;
      detail.reason = reason;
      return Refusal("No BDN script was made", detail);
    }
    if (!BdnFrameRateText(request.frameRate)) {
      TMessageDetail detail;
      const int rate = request.frameRate.Thousandths();
      detail.reason = "a BDN script is timed at 23.976, 24, 25 or 29.97 frames a second, not " +
                      std::to_string(rate / 1000) + (rate % 1000 == 0 ? "" : "." + std::to_string(rate % 1000));
      return Refusal("No BDN script was made", detail);
    }
  }
  // Two runs that would write the same result meet here, wherever their inputs lie.
  const TResultLock lock(results.front());
  if (!lock.Held()) {
    TMessageDetail detail;
    detail.reason = "another conversion is writing it now (it holds " + lock.LockPath() + ")";
    return Refusal(ResultBusyMessage(results.front()), detail);
  }
  if (request.format == TOutputFormat::Spumux || request.format == TOutputFormat::Bdn) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(results[1], error))) {
      return Refusal(results[1] + " exists already; remove it or choose another --out BASE");
    }
  }

  // What runs of ours that died left beside the results goes, and is said.
  std::vector<TJobMessage> cleared;
  for (const TRemovedLeftover &leftover : RemoveDeadRunsLeftovers(ResultFolderOf(results.front()))) {
    cleared.push_back({"Removed " + leftover.path + ", left by a conversion that ended without finishing (process " +
                           std::to_string(leftover.pid) + ")",
                       {}});
  }

  TJobPlan plan = PlanJob(request);
  // Every track becomes a timeline: a text's plan, or a script drawn by libass.
  const TSmoothInks inks = SmoothInksOf(request.colours, request.looks);
  const TSupFrame frame = TargetFrameOf(request);
  std::vector<std::unique_ptr<TTimeline>> timelines;
  for (std::size_t index = 0; index < request.tracks.size() && plan.refusals.empty(); ++index) {
    const TJobTrack &track = request.tracks[index];
    if (!track.document->AssScript()) {
      timelines.push_back(std::make_unique<TTextTimeline>(plan, index, inks));
      continue;
    }
    if (const std::string unused = LooksAScriptIgnores(request.render); !unused.empty()) {
      TJobMessage warning;
      warning.detail.shortText = "an ASS/SSA script is drawn in its own styles and places, so " + unused +
                                 " do" + (unused.find(',') == std::string::npos ? "es" : "") + " not apply";
      warning.text = track.fileName + ": " + warning.detail.shortText;
      warning.detail.place = TErrorPlace::File(track.fileName);
      plan.warnings.push_back(std::move(warning));
    }
    const TAssFrame assFrame{frame.width, frame.height,
                             IsBluRayFormat(request.format) ? 1.0
                                                            : DvdPixelAspect(frame.height, request.render.isWidescreen)};
    auto script =
        std::make_unique<TScriptTimeline>(*track.document->AssScript(), track.fileName, track.lang, assFrame, request.forced);
    CheckScriptEvents(script->Events(), track.fileName, request.format, request.allowMissingGlyphs, plan.warnings,
                      plan.refusals);
    timelines.push_back(std::move(script));
  }
  if (!plan.refusals.empty()) {
    TJobOutcome outcome;
    outcome.messages = std::move(cleared);
    outcome.messages.insert(outcome.messages.end(), plan.refusals.begin(), plan.refusals.end());
    return outcome;
  }

  TJobOutcome outcome;
  outcome.messages = std::move(cleared);
  outcome.messages.insert(outcome.messages.end(), plan.warnings.begin(), plan.warnings.end());
  // A text whose every entry is left out is refused before anything is drawn; a script, once it
  // is drawn and shows nothing.
  const bool nothingPlanned = std::all_of(timelines.begin(), timelines.end(), [](const auto &timeline) {
    return timeline->KnownItems() != nullptr && timeline->KnownItems()->empty();
  });
  if (nothingPlanned) {
    return NothingToShowRefusal(request, std::move(outcome.messages));
  }
  TCountingSink sink(jobSink);
  const auto showsNothing = [&sink] { return sink.Pictures() == 0; };
  switch (request.format) {
  case TOutputFormat::VobSub: {
    std::unique_ptr<TJobFolder> jobFolder;
    if (request.keepJobFolder) {
      jobFolder = std::make_unique<TJobFolder>(JobFolderOf(base));
      if (!jobFolder->Made()) {
        TMessageDetail detail;
        detail.reason = "it is kept from an earlier conversion or is the user's; remove or rename it first";
        return Refusal(ResultFolderOf(base) + kJobFolderName + " exists already", detail);
      }
    }
    TVobSubPairOptions options;
    options.idxPath = base + ".idx";
    options.keptFolder = jobFolder ? jobFolder->Path() : std::string();
    options.frameHeight = frame.height;
    options.jobRate = request.frameRate;
    options.keyInks = InksOfBox(request.render.box);
    options.looks = request.looks;
    const TFixedColourChoice &colours = request.colours;
    const TIdxBox box{options.keyInks, request.looks.box};
    options.finishIndex = [&colours, box](std::string idx) {
      return RewriteIdxText(idx, colours.Method(), colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor(),
                            box);
    };
    std::vector<TTimeline *> tracks;
    for (const std::unique_ptr<TTimeline> &timeline : timelines) {
      tracks.push_back(timeline.get());
    }
    TPendingVobSub pending = WriteVobSubOfTimelines(tracks, request.colours, options, sink, outcome.messages);
    if (showsNothing()) {
      return NothingToShowRefusal(request, std::move(outcome.messages));
    }
    if (auto refusal = SelfCheckRefusal(request, WrittenVobSub(pending))) {
      return *refusal;
    }
    CommitVobSubPair(pending);
    if (jobFolder) {
      jobFolder->Keep();
      outcome.results.push_back(jobFolder->Path());
    }
    outcome.doneMessage = AllDoneMessageForBase(base);
    break;
  }
  case TOutputFormat::Sup: {
    std::unique_ptr<TOutputFile> stream =
        WriteSupOfTimeline(*timelines.front(), request.colours, request.looks, request.supLook, frame,
                           StreamColourStandard(frame.height, request.dynamicRange, request.whiteNits), results.front(),
                           sink, outcome.messages);
    if (showsNothing()) {
      return NothingToShowRefusal(request, std::move(outcome.messages));
    }
    if (auto refusal = SelfCheckRefusal(request, WrittenSup(*stream))) {
      return *refusal;
    }
    stream->Commit();
    outcome.doneMessage = SupDoneMessage(results.front());
    break;
  }
  case TOutputFormat::Spumux: {
    std::unique_ptr<TPendingSpumux> pending =
        WriteSpumuxOfTimeline(*timelines.front(), request.colours, request.looks, frame.height, base, sink);
    if (showsNothing()) {
      return NothingToShowRefusal(request, std::move(outcome.messages));
    }
    pending->Commit();
    outcome.doneMessage = SpumuxDoneMessage(pending->XmlPath(), pending->FolderPath());
    break;
  }
  case TOutputFormat::Bdn: {
    TBdnOptions options;
    options.frameRate = request.frameRate;
    options.frameHeight = frame.height;
    options.standard = StreamColourStandard(frame.height, request.dynamicRange, request.whiteNits);
    options.look = request.supLook;
    options.truecolour = request.bdnTruecolour;
    options.dropFrame = request.bdnDropFrame;
    options.language = ThreeLetterLanguageCode(request.tracks.front().lang).value_or("und");
    std::unique_ptr<TPendingSpumux> pending =
        WriteBdnOfTimeline(*timelines.front(), request.colours, request.looks, options, base, sink);
    if (showsNothing()) {
      return NothingToShowRefusal(request, std::move(outcome.messages));
    }
    if (auto refusal = SelfCheckRefusal(request, WrittenBdn(*pending))) {
      return *refusal;
    }
    pending->Commit();
    outcome.doneMessage = BdnDoneMessage(pending->XmlPath(), pending->FolderPath());
    break;
  }
  }
  outcome.kind = TJobOutcome::TKind::Done;
  outcome.results.insert(outcome.results.begin(), results.begin(), results.end());
  return outcome;
}

void ShowJobOutcome(const TJobOutcome &outcome, IMessageSink &messages) {
  if (outcome.IsDone()) {
    // The warnings of a finished job come as one message before the success.
    std::string text;
    for (const TJobMessage &warning : outcome.messages) {
      text += (text.empty() ? "" : "\r") + warning.text;
    }
    if (!text.empty()) {
      messages.ShowMessage(text);
    }
    messages.ShowMessage(outcome.doneMessage);
    return;
  }
  for (const TJobMessage &message : outcome.messages) {
    messages.ShowPlacedMessage(message.text, message.detail);
  }
}
