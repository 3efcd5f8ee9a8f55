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

void ConvertJobFolder(IJobHost &host, const std::string &jobFolder, const std::string &resultBase,
                      std::vector<std::string> &warnings, std::vector<TSonTrackInput> streams,
                      const TTrackEntryWrittenCallback &entryWritten) {
  if (streams.empty()) {
    streams.push_back({jobFolder + "/" + kSonScriptName, host.VobSubLang()});
  }
  // Both results are made under private names, the index gets its final palette, and only then
  // is the pair put in place: a failure leaves the earlier pair as it was.
  TPendingVobSub pending = PrepareVobSubTracks(
      streams, jobFolder + "/" + kSpfPaletteName, jobFolder + "/", resultBase + ".idx",
      host.IsPal() ? kPalHeight : kNtscHeight, FrameRateOfText(host.FpsText()),
      [&warnings](const std::string &warning) { warnings.push_back(warning); }, entryWritten);
  RewriteIdxPalette(pending, host.ColourChoice());
  CommitVobSubPair(pending);
}
