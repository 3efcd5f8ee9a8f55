// The job's conversion step: the in-process converter on the job folder's files, then the index
// palette rewrite.
#include "core/job/JobConversion.h"

#include "core/job/GenerationJob.h"
#include "core/job/IdxPaletteRewrite.h"
#include "core/job/JobHost.h"
#include "core/vobsub/SonToVobSub.h"

namespace {

constexpr int kPalHeight = 576;
constexpr int kNtscHeight = 480;

} // namespace

void ConvertJobFolder(IJobHost &host, const std::string &jobFolder, const std::string &resultFolder,
                      std::vector<std::string> &warnings, const TEntryNamer &nameEntry, const TPictureSource &pictures,
                      const TEntryWrittenCallback &entryWritten) {
  // Both results are made under private names, the index gets its final palette, and only then
  // is the pair put in place: a failure leaves the earlier pair as it was.
  TPendingVobSub pending = PrepareVobSub(
      jobFolder + "/" + kSonScriptName, jobFolder + "/" + kSpfPaletteName,
      pictures ? pictures : FolderPictureSource(jobFolder + "/"), resultFolder + "Converted.idx", host.VobSubLang(),
      host.IsPal() ? kPalHeight : kNtscHeight, FrameRateOfText(host.FpsText()),
      [&warnings](const std::string &warning) { warnings.push_back(warning); }, nameEntry, entryWritten);
  RewriteIdxPalette(pending, host.ColourChoice());
  CommitVobSubPair(pending);
}
