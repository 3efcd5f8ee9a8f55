// The "Generate VobSub" job: pictures, son script and palette, conversion, index rewrite.
#include "core/job/GenerationJob.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "core/colour/ColourModel.h"
#include "core/common/Errors.h"
#include "core/common/MessageSink.h"
#include "core/job/JobConversion.h"
#include "core/job/JobFolder.h"
#include "core/job/JobHost.h"
#include "core/job/SonWriter.h"
#include "core/render/RenderSettings.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"

namespace fs = std::filesystem;

namespace {

// The entry's timecode with the frame rate read from the host for this very timecode.
std::string EntryTimecode(IJobHost &host, const std::string &frames, int n, const std::string &loadedFile) {
  try {
    return FramesToTimecode(frames, FrameRateOfText(host.FpsText()), &host.Messages());
  } catch (const TConvertError &error) {
    throw TConvertError("Entry " + std::to_string(n) + " of " + loadedFile + ": " + error.what());
  }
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
  std::error_code error;
  if (fs::is_directory(jobFolder, error)) {
    messages.ShowMessage(resultFolder + "TempQuillcraft exists already");
    return TJobOutcome::Refused;
  }
  if (!fs::create_directory(jobFolder, error) || error) {
    messages.ShowMessage("Could not create " + jobFolder);
    return TJobOutcome::Refused;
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

  TSonScriptWriter script(scriptPath, host.IsPal());
  for (int n = 1; n <= count; ++n) {
    host.ProcessPendingEvents();
    host.SetProgressPosition(n);
    const SubtitleLine entry = document->GetLine(n);
    // The job folder is the job's own, made just now: the pictures go straight in.
    const TSubtitlePicture rendered = RenderSubtitleBitmap(entry.Text1, entry.Text2, host.RenderSettings(),
                                                           jobFolder + "/" + SonPictureName(n), TFileWriteMode::Direct);
    host.ShowRenderedPicture(rendered);
    const TDisplayRect &rect = rendered.displayRect;
    const std::string start = EntryTimecode(host, entry.StartFrame, n, loadedFile);
    const std::string end = EntryTimecode(host, entry.EndFrame, n, loadedFile);
    script.AppendEntry(n, rect.left, rect.top, rect.right, rect.bottom, start, end);
  }
  script.Close();

  std::vector<std::string> warnings;
  ConvertJobFolder(host, jobFolder, resultFolder, warnings);
  if (!warnings.empty()) {
    std::string text;
    for (const std::string &warning : warnings) {
      text += (text.empty() ? "" : "\r") + warning;
    }
    messages.ShowMessage(text);
  }

  messages.ShowMessage(AllDoneMessage(resultFolder));
  host.JobFinished();
  DeleteJobFolder(jobFolder);
  return TJobOutcome::Done;
}
