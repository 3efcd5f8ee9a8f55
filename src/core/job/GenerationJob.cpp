// The "Generate VobSub" job: pictures, son script and palette, conversion, index rewrite.
#include "core/job/GenerationJob.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/colour/ColourModel.h"
#include "core/common/Errors.h"
#include "core/common/FileWriting.h"
#include "core/common/MessageSink.h"
#include "core/common/StopRequest.h"
#include "core/job/JobConversion.h"
#include "core/job/JobFolder.h"
#include "core/job/JobHost.h"
#include "core/job/SonWriter.h"
#include "core/render/BmpWriter.h"
#include "core/render/LoadWarnings.h"
#include "core/render/RenderSettings.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"
#include "core/vobsub/SonScript.h"
#include "core/vobsub/SonToVobSub.h"

namespace fs = std::filesystem;

namespace {

// The colour indices of a key-colour picture, row by row.
TIndexedPicture IndexedPictureOf(const QImage &picture) {
  TIndexedPicture indexed;
  indexed.width = picture.width();
  indexed.height = picture.height();
  indexed.pixels.resize(static_cast<std::size_t>(indexed.width) * static_cast<std::size_t>(indexed.height));
  for (int y = 0; y < indexed.height; ++y) {
    std::copy_n(picture.constScanLine(y), indexed.width,
                indexed.pixels.begin() + static_cast<std::ptrdiff_t>(y) * indexed.width);
  }
  return indexed;
}

// Streams after the first get scripts and pictures of their own names in the same job folder.
std::string TrackScriptName(std::size_t stream) {
  return "TRACK" + std::to_string(stream + 1) + ".SON";
}
std::string TrackPictureStem(std::size_t stream) {
  return "Track" + std::to_string(stream + 1) + "_";
}

// The entry's timecode with the frame rate read from the host for this very timecode.
std::string EntryTimecode(IJobHost &host, const std::string &frames, int n, const std::string &loadedFile) {
  try {
    return FramesToTimecode(frames, FrameRateOfText(host.FpsText()), &host.Messages());
  } catch (const TConvertError &error) {
    throw TConvertError("Entry " + std::to_string(n) + " of " + loadedFile + ": " + error.what(),
                        TErrorPlace::Entry(loadedFile, n), "its frame numbers must be whole numbers",
                        error.ShortText());
  }
}

// A script entry named as the user knows it: the input file, the entry number and its times.
std::string InputEntryName(const std::string &loadedFile, const TSubtitle &document, const TSonEntry &sonEntry,
                           double fps) {
  int n = 0;
  try {
    n = StrToInt(sonEntry.number);
  } catch (const TConvertError &) {
    return loadedFile + ": entry " + sonEntry.number;
  }
  const SubtitleLine entry = document.GetLine(n);
  return loadedFile + ": entry " + std::to_string(n) + " (" + EntryTimesText(entry.StartFrame, entry.EndFrame, fps) +
         ")";
}

bool WhollyOutside(const TDisplayRect &rect, bool isPal) {
  return rect.right < 0 || rect.bottom < 0 || rect.left >= kFrameWidth || rect.top >= FrameHeight(isPal);
}

// The job's failure when some entries would not be seen at all: no result is made.
void ShowUnseenEntries(IMessageSink &messages, const std::string &loadedFile, const TSubtitle &document,
                       const std::vector<std::pair<int, TDisplayRect>> &unseen, bool isPal, double fps) {
  constexpr std::size_t kNamed = 3;
  const std::size_t named = std::min(unseen.size(), kNamed);
  std::string numbers;
  for (std::size_t i = 0; i < named; ++i) {
    const bool last = i + 1 == named && unseen.size() <= kNamed;
    numbers += (i == 0 ? "" : last ? " and " : ", ") + std::to_string(unseen[i].first);
  }
  if (unseen.size() > kNamed) {
    numbers += " and " + std::to_string(unseen.size() - kNamed) + " more";
  }
  const std::string text = std::string("No VobSub was made: ") + (unseen.size() == 1 ? "entry " : "entries ") +
                           numbers + " would not be seen at all";
  const TDisplayRect &rect = unseen.front().second;
  const std::string frame = std::to_string(kFrameWidth) + " x " + std::to_string(FrameHeight(isPal));
  const std::string reason = "the picture of entry " + std::to_string(unseen.front().first) + " lies at (" +
                             std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " +
                             std::to_string(rect.right) + ", " + std::to_string(rect.bottom) +
                             "), wholly outside the " + frame + " frame; a smaller bottom offset brings it back";
  const SubtitleLine first = document.GetLine(unseen.front().first);
  TMessageDetail detail;
  detail.place =
      TErrorPlace::Entry(loadedFile, unseen.front().first, EntryTimesText(first.StartFrame, first.EndFrame, fps));
  detail.reason = reason;
  detail.shortText = text;
  // The window has no other place for the reason: it follows the text on a line of its own.
  messages.ShowPlacedMessage(text + ".\rThe" + reason.substr(3) + ".", detail);
}

// The result (resultBase + ".idx" or ".sub") that is one of the input files itself, with that
// input; both "" when none.
std::pair<std::string, std::string> InputAResultWouldReplace(const std::vector<std::string> &inputs,
                                                             const std::string &resultBase) {
  for (const char *extension : {".idx", ".sub"}) {
    const std::string result = resultBase + extension;
    const std::string input = InputAt(result, inputs);
    if (!input.empty()) {
      return {input, result};
    }
  }
  return {};
}

// One subtitle stream of the job's pair: the document, the file it came from, its language, its
// script in the job folder and what its pictures are called; then, from the layout pass, each
// entry laid out, and each picture drawn until the host has shown it.
struct TJobStream {
  std::shared_ptr<const TSubtitle> document;
  std::string fileName;
  std::string lang;
  std::string scriptPath;
  std::string pictureStem;
  std::vector<TPreparedSubtitle> prepared;
  std::vector<std::optional<TSubtitlePicture>> drawn;
};

// The layout pass of one stream: every entry laid out with the settings as they stand when its
// turn comes, and its block appended to the stream's script. Entries whose pictures miss the
// frame are collected in unseen and left out of the script.
void LayOutStream(IJobHost &host, TJobStream &stream, std::vector<std::pair<int, TDisplayRect>> &unseen) {
  TSonScriptWriter script(stream.scriptPath, host.IsPal(), host.ForcedDisplay(), stream.pictureStem);
  const int count = stream.document->Count();
  stream.prepared.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    ThrowIfStopRequested();
    const SubtitleLine entry = stream.document->GetLine(n);
    // Each stream's file is decoded in its own text encoding.
    stream.prepared.push_back(PrepareSubtitle(
        entry.Text1, entry.Text2, host.RenderSettings().ForTextEncoding(stream.document->Encoding().textEncoding)));
    const TDisplayRect &rect = stream.prepared.back().layout.displayRect;
    if (WhollyOutside(rect, host.IsPal())) {
      unseen.emplace_back(n, rect);
      continue;
    }
    const std::string start = EntryTimecode(host, entry.StartFrame, n, stream.fileName);
    const std::string end = EntryTimecode(host, entry.EndFrame, n, stream.fileName);
    script.AppendEntry(n, rect.left, rect.top, rect.right, rect.bottom, start, end);
  }
  script.Close();
  stream.drawn.resize(stream.prepared.size());
}

} // namespace

std::string AllDoneMessage(const std::string &resultFolder) {
  return AllDoneMessageForBase(resultFolder + "Converted");
}

std::string AllDoneMessageForBase(const std::string &resultBase) {
  return "All Done!\rThe Generated VobSub  files :\r" + resultBase + ".idx\r" + resultBase + ".sub";
}

std::string ResultBaseOf(const IJobHost &host, const std::string &loadedFile) {
  const std::string base = host.OutputBase();
  return base.empty() ? ResultFolderOf(loadedFile) + "Converted" : base;
}

double FrameRateOfText(const std::string &fpsText) {
  return StrToInt(fpsText) / 1000.0;
}

TJobOutcome RunGenerationJob(IJobHost &host) {
  IMessageSink &messages = host.Messages();
  // Held to the end, whatever the front end loads meanwhile.
  const std::shared_ptr<const TSubtitle> document = host.LoadedSubtitle();
  const std::vector<TJobTrack> extraTracks = host.ExtraTracks();
  const bool everyTrackLoaded =
      std::all_of(extraTracks.begin(), extraTracks.end(), [](const TJobTrack &track) { return track.document; });
  if (!host.SubtitleReady() || !document || !everyTrackLoaded) {
    messages.ShowMessage(kPleaseLoadMessage);
    return TJobOutcome::Refused;
  }
  // The folders are taken once: a file loaded from elsewhere during the job must not split the
  // job's files between two folders.
  const std::string loadedFile = host.LoadedFileName();
  const std::string resultFolder = ResultFolderOf(loadedFile);
  const std::string jobFolder = JobFolderOf(loadedFile);
  const std::string resultBase = ResultBaseOf(host, loadedFile);
  std::vector<std::string> inputFiles = {loadedFile};
  for (const TJobTrack &track : extraTracks) {
    inputFiles.push_back(track.fileName);
  }
  const auto [clobbered, overwritten] = InputAResultWouldReplace(inputFiles, resultBase);
  if (!overwritten.empty()) {
    messages.ShowMessage(clobbered + " would be overwritten by the result " + overwritten +
                         "; rename it or move it to another folder first");
    return TJobOutcome::Refused;
  }
  std::string claimFailure;
  switch (ClaimJobFolder(jobFolder, claimFailure)) {
  case TJobFolderClaim::Created:
    break;
  case TJobFolderClaim::ExistsAlready: {
    TMessageDetail detail;
    detail.reason = "another job is working there, or an earlier one stopped; remove the folder when no job runs";
    messages.ShowPlacedMessage(resultFolder + "TempQuillcraft exists already", detail);
    return TJobOutcome::Refused;
  }
  case TJobFolderClaim::Failed: {
    TMessageDetail detail;
    detail.reason = claimFailure.empty() ? "a file of that name is in the way" : claimFailure;
    messages.ShowPlacedMessage("Could not create " + jobFolder, detail);
    return TJobOutcome::Refused;
  }
  }

  // Stream 0 is the loaded document in the host's language; the extra tracks follow, each with a
  // script and pictures of its own names in the same job folder.
  std::vector<TJobStream> streams;
  streams.push_back(
      {document, loadedFile, host.VobSubLang(), jobFolder + "/" + kSonScriptName, kSonPictureStem, {}, {}});
  for (std::size_t index = 0; index < extraTracks.size(); ++index) {
    const TJobTrack &track = extraTracks[index];
    const std::size_t stream = index + 1;
    streams.push_back({track.document,
                       track.fileName,
                       track.lang,
                       jobFolder + "/" + TrackScriptName(stream),
                       TrackPictureStem(stream),
                       {},
                       {}});
  }
  int total = 0;
  for (const TJobStream &stream : streams) {
    total += stream.document->Count();
  }
  host.SetProgressRange(0, total);
  host.SetProgressPosition(0);

  {
    const IColourChoice &colours = host.ColourChoice();
    WriteSpfPalette(jobFolder + "/" + kSpfPaletteName, colours.TextColor(), colours.AntialiasColor(),
                    colours.OutlineColor());
  }

  // First pass, quick: every entry of every stream laid out, and the scripts written.
  std::vector<std::vector<std::pair<int, TDisplayRect>>> unseen(streams.size()); // pictures missing the frame
  for (std::size_t index = 0; index < streams.size(); ++index) {
    LayOutStream(host, streams[index], unseen[index]);
  }
  const double fps = FrameRateOfText(host.FpsText());
  if (std::any_of(unseen.begin(), unseen.end(), [](const auto &entries) { return !entries.empty(); })) {
    // A result without these entries would pass for a whole one.
    DeleteJobFolder(jobFolder);
    for (std::size_t index = 0; index < streams.size(); ++index) {
      if (!unseen[index].empty()) {
        ShowUnseenEntries(messages, streams[index].fileName, *streams[index].document, unseen[index], host.IsPal(),
                          fps);
      }
    }
    return TJobOutcome::Refused;
  }

  // Second pass: the converter has every entry drawn and encoded on all cores and writes the
  // stream in order; the pictures reach it in memory, and the job folder gets them as files
  // only when the host keeps the folder for inspection. Each entry's picture waits in its slot
  // until the host, on its own thread, has shown it.
  const bool keepPictures = host.KeepJobFolder();
  std::vector<TSonTrackInput> streamInputs;
  for (TJobStream &stream : streams) {
    TSonTrackInput input;
    input.sonPath = stream.scriptPath;
    input.langCode = stream.lang;
    input.pictures = [&stream, &jobFolder, keepPictures](const TSonEntry &, std::size_t entryIndex) {
      TSubtitlePicture picture = DrawPreparedSubtitle(stream.prepared.at(entryIndex));
      TSourcedPicture sourced;
      sourced.name = jobFolder + "/" + SonPictureName(static_cast<int>(entryIndex) + 1, stream.pictureStem);
      if (keepPictures) {
        WriteBmp8(picture.picture, sourced.name, TFileWriteMode::Direct);
      }
      sourced.picture = IndexedPictureOf(picture.picture);
      stream.drawn[entryIndex] = std::move(picture);
      return sourced;
    };
    input.nameEntry = [&stream, fps](const TSonEntry &sonEntry) {
      return InputEntryName(stream.fileName, *stream.document, sonEntry, fps);
    };
    streamInputs.push_back(std::move(input));
  }
  int done = 0;
  const TTrackEntryWrittenCallback entryWritten = [&](std::size_t track, std::size_t entryIndex) {
    host.ProcessPendingEvents();
    host.SetProgressPosition(++done);
    std::optional<TSubtitlePicture> &drawn = streams[track].drawn[entryIndex];
    host.ShowRenderedPicture(*drawn);
    drawn.reset();
  };
  std::vector<std::string> warnings;
  ConvertJobFolder(host, jobFolder, resultBase, warnings, std::move(streamInputs), entryWritten);
  if (done < total) {
    host.SetProgressPosition(total); // entries the converter left out (wholly off the frame)
  }
  if (!warnings.empty()) {
    std::string text;
    for (const std::string &warning : warnings) {
      text += (text.empty() ? "" : "\r") + warning;
    }
    messages.ShowMessage(text);
  }

  messages.ShowMessage(AllDoneMessageForBase(resultBase));
  host.JobFinished();
  if (!keepPictures) {
    DeleteJobFolder(jobFolder);
  }
  return TJobOutcome::Done;
}
