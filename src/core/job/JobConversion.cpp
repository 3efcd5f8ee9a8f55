// The job's conversion step: the in-process converter on the job folder's files, then the index
// palette rewrite.
#include "core/job/JobConversion.h"

#include <filesystem>
#include <system_error>

#include "core/common/Errors.h"
#include "core/job/GenerationJob.h"
#include "core/job/IdxPaletteRewrite.h"
#include "core/job/JobHost.h"
#include "core/vobsub/SonToVobSub.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPalHeight = 576;
constexpr int kNtscHeight = 480;

// Removes a file if it is there; TFileError when it is there and cannot be removed.
void RemoveIfPresent(const std::string &path) {
  std::error_code error;
  fs::remove(path, error);
  if (error) {
    throw TFileError("Cannot remove " + path + ": " + error.message());
  }
}

} // namespace

void ConvertJobFolder(IJobHost &host, const std::string &jobFolder, const std::string &resultFolder,
                      std::vector<std::string> &warnings, const TEntryNamer &nameEntry, const TPictureSource &pictures,
                      const TEntryWrittenCallback &entryWritten) {
  const std::string indexPath = resultFolder + "Converted.idx";
  const std::string streamPath = resultFolder + "Converted.sub";
  // An earlier pair must never pass for this job's result.
  RemoveIfPresent(indexPath);
  RemoveIfPresent(streamPath);
  try {
    ConvertSonToVobSub(
        jobFolder + "/" + kSonScriptName, jobFolder + "/" + kSpfPaletteName,
        pictures ? pictures : FolderPictureSource(jobFolder + "/"), indexPath, host.VobSubLang(),
        host.IsPal() ? kPalHeight : kNtscHeight, FrameRateOfText(host.FpsText()),
        [&warnings](const std::string &warning) { warnings.push_back(warning); }, nameEntry, entryWritten);
    RewriteIdxPalette(resultFolder, host.ColourChoice());
  } catch (...) {
    // A half-made or unrewritten pair would look finished: take it away, report the cause.
    std::error_code ignored;
    fs::remove(indexPath, ignored);
    fs::remove(streamPath, ignored);
    throw;
  }
}
