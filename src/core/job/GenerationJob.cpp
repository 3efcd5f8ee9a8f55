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

// The result ("P/Converted.idx" or "P/Converted.sub") that is the loaded file itself, "" when none.
std::string InputAResultWouldReplace(const std::string &loadedFile, const std::string &resultFolder) {
  for (const char *name : {"Converted.idx", "Converted.sub"}) {
    const std::string result = resultFolder + name;
    std::error_code error;
    if (fs::path(loadedFile).lexically_normal() == fs::path(result).lexically_normal() ||
        fs::equivalent(loadedFile, result, error)) {
      return result;
    }
  }
  return "";
}

} // namespace

std::string AllDoneMessage(const std::string &resultFolder) {
  return "All Done!\rThe Generated VobSub  files :\r" + resultFolder + "Converted.idx\r" + resultFolder +
         "Converted.sub";
}

double FrameRateOfText(const std::string &fpsText) {
  return StrToInt(fpsText) / 1000.0;
}

TJobOutcome RunGenerationJob(IJobHost &host) {
  IMessageSink &messages = host.Messages();
  // Held to the end, whatever the front end loads meanwhile.
  const std::shared_ptr<const TSubtitle> document = host.LoadedSubtitle();
  if (!host.SubtitleReady() || !document) {
    messages.ShowMessage(kPleaseLoadMessage);
    return TJobOutcome::Refused;
  }
  // The folders are taken once: a file loaded from elsewhere during the job must not split the
  // job's files between two folders.
  const std::string loadedFile = host.LoadedFileName();
  const std::string resultFolder = ResultFolderOf(loadedFile);
  const std::string jobFolder = JobFolderOf(loadedFile);
  const std::string overwritten = InputAResultWouldReplace(loadedFile, resultFolder);
  if (!overwritten.empty()) {
    messages.ShowMessage(loadedFile + " would be overwritten by the result " + overwritten +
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

  const int count = document->Count();
  host.SetProgressRange(0, count);
  host.SetProgressPosition(0);

  const std::string palettePath = jobFolder + "/" + kSpfPaletteName;
  const std::string scriptPath = jobFolder + "/" + kSonScriptName;
  {
    const IColourChoice &colours = host.ColourChoice();
    WriteSpfPalette(palettePath, colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor());
  }

  // First pass, quick: every entry laid out with the settings as they stand when its turn
  // comes, and its block appended to the script.
  TSonScriptWriter script(scriptPath, host.IsPal());
  std::vector<std::pair<int, TDisplayRect>> unseen; // entries whose pictures miss the frame
  std::vector<TPreparedSubtitle> prepared;
  prepared.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    ThrowIfStopRequested();
    const SubtitleLine entry = document->GetLine(n);
    prepared.push_back(PrepareSubtitle(entry.Text1, entry.Text2, host.RenderSettings()));
    const TDisplayRect &rect = prepared.back().layout.displayRect;
    if (WhollyOutside(rect, host.IsPal())) {
      unseen.emplace_back(n, rect);
      continue;
    }
    const std::string start = EntryTimecode(host, entry.StartFrame, n, loadedFile);
    const std::string end = EntryTimecode(host, entry.EndFrame, n, loadedFile);
    script.AppendEntry(n, rect.left, rect.top, rect.right, rect.bottom, start, end);
  }
  script.Close();
  if (!unseen.empty()) {
    // A result without these entries would pass for a whole one.
    DeleteJobFolder(jobFolder);
    ShowUnseenEntries(messages, loadedFile, *document, unseen, host.IsPal(), FrameRateOfText(host.FpsText()));
    return TJobOutcome::Refused;
  }

  // Second pass: the converter has every entry drawn and encoded on all cores and writes the
  // stream in order; the pictures reach it in memory, and the job folder gets them as files
  // only when the host keeps the folder for inspection. Each entry's picture waits in its slot
  // until the host, on its own thread, has shown it.
  const bool keepPictures = host.KeepJobFolder();
  std::vector<std::optional<TSubtitlePicture>> drawn(prepared.size());
  const TPictureSource pictures = [&](const TSonEntry &, std::size_t entryIndex) {
    TSubtitlePicture picture = DrawPreparedSubtitle(prepared.at(entryIndex));
    TSourcedPicture sourced;
    sourced.name = jobFolder + "/" + SonPictureName(static_cast<int>(entryIndex) + 1);
    if (keepPictures) {
      WriteBmp8(picture.picture, sourced.name, TFileWriteMode::Direct);
    }
    sourced.picture = IndexedPictureOf(picture.picture);
    drawn[entryIndex] = std::move(picture);
    return sourced;
  };
  int done = 0;
  const TEntryWrittenCallback entryWritten = [&](std::size_t entryIndex) {
    host.ProcessPendingEvents();
    host.SetProgressPosition(++done);
    host.ShowRenderedPicture(*drawn[entryIndex]);
    drawn[entryIndex].reset();
  };
  std::vector<std::string> warnings;
  const double fps = FrameRateOfText(host.FpsText());
  ConvertJobFolder(
      host, jobFolder, resultFolder, warnings,
      [&](const TSonEntry &sonEntry) { return InputEntryName(loadedFile, *document, sonEntry, fps); }, pictures,
      entryWritten);
  if (done < count) {
    host.SetProgressPosition(count); // entries the converter left out (wholly off the frame)
  }
  if (!warnings.empty()) {
    std::string text;
    for (const std::string &warning : warnings) {
      text += (text.empty() ? "" : "\r") + warning;
    }
    messages.ShowMessage(text);
  }

  messages.ShowMessage(AllDoneMessage(resultFolder));
  host.JobFinished();
  if (!keepPictures) {
    DeleteJobFolder(jobFolder);
  }
  return TJobOutcome::Done;
}
