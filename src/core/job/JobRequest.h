// What a conversion is asked to do, as one value built by a front end before the job starts,
// and the small sink through which the job reports while it runs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/colour/ColourModel.h"
#include "core/common/MessageSink.h"
#include "core/render/RenderSettings.h"
#include "core/subtitle/FrameTime.h"
#include "core/sup/PgsPalette.h"
#include "core/timeline/WriterInputs.h"
#include "core/verify/VerifyProfiles.h"

class TSubtitle;

// A second language shown with a track's own, one file's entries above the other's.
struct TJobStack {
  std::shared_ptr<const TSubtitle> document; // none: the track is one language
  std::string fileName;
};

// Where the second language goes: right above the first's entries, or at the frame's top.
enum class TStackPlace { Above, Top };

// How the second language is shown.
struct TStackOptions {
  TStackPlace place = TStackPlace::Above;
  // Starts and ends of the second file this near to one of the first's become that one, so that
  // translators' slightly different times give one picture per line pair; below 0: two frames.
  int joinMs = -1;
  int fontSize = 0; // points; 0: the first language's size
};

// One subtitle stream: its document (loaded and fitted), the file it came from and its
// two-letter language code.
struct TJobTrack {
  std::shared_ptr<const TSubtitle> document;
  std::string fileName;
  std::string lang;
};

enum class TOutputFormat {
  VobSub, // BASE.idx + BASE.sub, every track a stream of its own
  Sup,    // BASE.sup, a Blu-ray presentation graphics stream (one track)
  Spumux, // BASE.xml and the pictures BASE-pngs/0001.png... for DVD authoring (one track)
  Bdn,    // BASE.xml, a BDN script, and its PNG pictures BASE-pngs/0001.png... for Blu-ray authoring
};

// The formats drawn on a Blu-ray frame (TJobRequest::supFrame).
inline bool IsBluRayFormat(TOutputFormat format) {
  return format == TOutputFormat::Sup || format == TOutputFormat::Bdn;
}

struct TJobRequest {
  // Track 0 first; a VobSub pair holds up to 32, the other formats one.
  std::vector<TJobTrack> tracks;
  // The settings as chosen; isPal picks the DVD frame (720 x 576 or 720 x 480).
  TRenderSettings render;
  TFrameRate frameRate = TFrameRate::FromThousandths(25000);
  TFixedColourChoice colours;
  TLookColours looks;
  TOutputFormat format = TOutputFormat::VobSub;
  TSupFrame supFrame;                  // Sup and Bdn
  TSupLook supLook = TSupLook::Smooth; // Sup and Bdn
  // Sup and Bdn: the range the colours are made for, and the level of white for HDR.
  TDynamicRange dynamicRange = TDynamicRange::Sdr;
  int whiteNits = 203;
  bool bdnTruecolour = false;          // Bdn: 32-bit PNG pictures with alpha instead of 8-bit ones
  bool bdnDropFrame = false;           // Bdn at 29.97 fps: drop-frame timecodes
  // The results' path without extension; "Converted" beside track 0's file when empty.
  std::string outputBase;
  // Every sub-picture shown also by players that show forced subtitles only.
  bool forced = false;
  // A character that no installed font can draw is drawn as a box instead of refusing the job.
  bool allowMissingGlyphs = false;
  // The second language of track n shown with it, when stacks[n] has a document; and how.
  std::vector<TJobStack> stacks;
  TStackOptions stack;
  // VobSub only: the son script, palette file and BMP pictures of the pair are also written into
  // the folder TempQuillcraft beside the results and left there.
  bool keepJobFolder = false;
  // What the result is checked for before it is put in place; none: its format's default profile.
  std::optional<TVerifyProfile> verifyProfile;
};

struct TJobOutcome {
  enum class TKind {
    Done,    // the results are in place; `messages` holds the warnings, `doneMessage` the success
    Refused, // nothing was written; `messages` says why
  };
  TKind kind = TKind::Refused;
  std::vector<TJobMessage> messages;
  std::string doneMessage;
  std::vector<std::string> results; // the files and folders put in place
  bool IsDone() const { return kind == TKind::Done; }
};

// Shows the outcome's messages on a sink in order (warnings or refusals, then the success).
void ShowJobOutcome(const TJobOutcome &outcome, IMessageSink &messages);
