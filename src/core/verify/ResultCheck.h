// A conversion's own result checked by verify's rules before it is put in place.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/verify/BdnVerifier.h"
#include "core/verify/StreamVerifier.h"
#include "core/verify/VerifyProfiles.h"

class TOutputFile;
class TPendingSpumux;
struct TPendingVobSub;

// What a conversion has written under private names and not yet committed.
struct TWrittenResult {
  TVerifiedKind kind = TVerifiedKind::Sup;
  std::string resultPath;     // where it goes: the .sup, the .idx or the BDN script
  std::string streamPath;     // Sup: the stream as written; VobSub: the index as written
  std::string picturePath;    // VobSub: the picture stream as written
  std::string scriptText;     // Bdn: the script
  TBdnPictureFolder pictures; // Bdn: its picture folder and where its pictures are for now
};

// The written files of each kind of pending result; the files are closed (still uncommitted).
TWrittenResult WrittenSup(TOutputFile &stream);
TWrittenResult WrittenVobSub(TPendingVobSub &pending);
TWrittenResult WrittenBdn(const TPendingSpumux &pending);

// The result checked for the profile (none: its kind's default) with the conversion's frame rate
// as the project's. Throws TFileError when a written file cannot be read back.
TVerifyReport VerifyWrittenResult(const TWrittenResult &result, std::optional<TVerifyProfile> profile,
                                  int fpsThousandths);

// The refusal's text when the result fails: what it breaks, that this is the program's fault and
// that nothing was put in place.
std::string WrittenResultRefusal(const TWrittenResult &result, const TVerifyReport &report);

// For tests only: a function that damages every written result before it is checked (its files
// on disk, or the script text), to show that a failing result is refused; empty to stop.
using TResultTampering = std::function<void(TWrittenResult &)>;
void SetResultTamperingForTests(TResultTampering tampering);
