// The self-check of a conversion: its written files read back and checked before the commit.
#include "core/verify/ResultCheck.h"

#include <filesystem>
#include <utility>

#include "core/common/FileReading.h"
#include "core/common/FileWriting.h"
#include "core/spumux/SpumuxWriter.h"
#include "core/vobsub/SonToVobSub.h"

namespace fs = std::filesystem;

namespace {

// The shift is done in std::size_t because 4 << 30 does not fit a 32-bit int. The same limit of
// 4294967296 bytes holds for the mapped streams and for the index.
constexpr std::size_t kMostResultBytes = std::size_t{4} << 30;
// The findings a refusal lists; the rest are counted.
constexpr std::size_t kFindingsTold = 3;

// A function-local static is built at the first call, so it does not depend on the start-up order
// of other source files. The reference lets SetResultTamperingForTests replace what
// VerifyWrittenResult later reads; no lock guards it, so it must not change while a result is
// being verified.
TResultTampering &Tampering() {
  static TResultTampering tampering;
  return tampering;
}

} // namespace

// The stream is closed before its paths are taken, because VerifyWrittenResult opens the file
// again by name and must find all its bytes there.
TWrittenResult WrittenSup(TOutputFile &stream) {
  stream.Close();
  TWrittenResult result;
  result.kind = TVerifiedKind::Sup;
  result.resultPath = stream.Path();
  result.streamPath = stream.WritePath();
  return result;
}

TWrittenResult WrittenVobSub(TPendingVobSub &pending) {
  pending.idx->Close();
  pending.sub->Close();
  TWrittenResult result;
  result.kind = TVerifiedKind::VobSub;
  result.resultPath = pending.idxPath;
  result.streamPath = pending.idx->WritePath();
  result.picturePath = pending.sub->WritePath();
  return result;
}

// The script travels as text and not as a path. Its picture folder is a pair: the last part of the
// final folder's path, and the scratch folder where the pictures lie until the commit.
TWrittenResult WrittenBdn(const TPendingSpumux &pending) {
  TWrittenResult result;
  result.kind = TVerifiedKind::Bdn;
  result.resultPath = pending.XmlPath();
  result.scriptText = pending.Script();
  result.pictures = {fs::path(pending.FolderPath()).filename().string(), pending.ScratchFolder()};
  return result;
}

TVerifyReport VerifyWrittenResult(const TWrittenResult &written, std::optional<TVerifyProfile> profile,
                                  int fpsThousandths) {
  // The tampering function gets a copy, so paths or script text it changes do not reach the
  // caller's result.
  TWrittenResult result = written;
  if (Tampering()) {
    Tampering()(result);
  }
  TVerifyOptions options;
  options.profile = profile;
  options.fpsThousandths = fpsThousandths;
  TVerifyReport report;
  switch (result.kind) {
  // The streams are mapped from the page cache the writing filled, not read into memory again.
  case TVerifiedKind::Sup: {
    // The mapping lives to the end of this case and so outlasts the verifier's views into it.
    const TMappedFile stream(result.streamPath, kMostResultBytes, "Blu-ray subtitle stream");
    report = VerifySupStream(stream.Bytes(), options);
    break;
  }
  case TVerifiedKind::VobSub: {
    const TMappedFile pictures(result.picturePath, kMostResultBytes, "VobSub picture stream");
    report = VerifyVobSubPair(ReadRegularFile(result.streamPath, kMostResultBytes, "VobSub index"), pictures.Bytes(),
                              options);
    break;
  }
  case TVerifiedKind::Bdn:
    // The folder is the parent of the final path, where the script will stand; result.pictures
    // redirects the pictures of the pending folder to where they are now.
    report = VerifyBdnScript(result.scriptText, fs::path(result.resultPath).parent_path().string(), options,
                             result.pictures);
    break;
  }
  // Subtitles without an entry make a result that shows nothing; that is what was asked for.
  std::erase_if(report.errors, [](const TVerifyFinding &finding) { return finding.rule == kEmptyRule; });
  return report;
}

std::string WrittenResultRefusal(const TWrittenResult &result, const TVerifyReport &report) {
  std::string text = "Nothing was written: the result made for " + result.resultPath +
                     " fails its own check (verify --profile " + ProfileName(report.profile) + ")";
  // A profile counts as chosen when it differs from the kind's default, so naming the default one
  // outright still leads to the second closing text.
  const bool chosen = report.profile != DefaultProfileOf(result.kind);
  for (std::size_t i = 0; i < report.errors.size() && i < kFindingsTold; ++i) {
    const TVerifyFinding &finding = report.errors[i];
    text += "\r" + finding.rule + ": " + (finding.where.empty() ? "" : finding.where + ": ") + finding.text;
  }
  // With five findings the loop tells three and this adds the count of two.
  if (report.errors.size() > kFindingsTold) {
    text += "\rand " + std::to_string(report.errors.size() - kFindingsTold) + " more findings";
  }
  if (chosen) {
    // A target beyond the format's own: the writer does not aim at every rule of it.
    return text + "\rThe subtitles and options chosen do not make a result for " + ProfileName(report.profile) +
           "; change what the findings name, or choose another --verify-profile";
  }
  return text + "\rThis is a fault of Quillcraft, not of your subtitles: please report it with the input file and "
                "the options you chose";
}

void SetResultTamperingForTests(TResultTampering tampering) {
  Tampering() = std::move(tampering);
}
