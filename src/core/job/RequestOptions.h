// The options of a conversion read from a command's words into the request's parts: how the text
// is drawn and what is written where. The command line and the window read them through these
// functions, so the same words give the same request.
#pragma once

#include <string>
#include <vector>

#include "core/job/CommandOptions.h"
#include "core/job/JobRequest.h"
#include "core/render/RenderSettings.h"

struct TRenderOptions {
  TRenderSettings settings; // isPal follows the frame rate
  int fpsThousandths = 25000;
  bool wrap = false;                // entries too wide or of three lines are re-flowed into two lines on loading
  bool fpsGiven = false;            // the frame rate is fixed: a file's declared rate does not change it
  std::string fpsGivenBy = "--fps"; // what fixed it, for the warning when a file declares another
  double Fps() const { return fpsThousandths / 1000.0; }
};

// Reads the render options, each checked against its list or range in the option table
// (TUsageError otherwise) and the table's default when absent.
TRenderOptions ParseRenderOptions(const TCommandOptions &options);

// --fps: one of the frame-rate list's values (frames per second times 1000), the table's default
// when absent.
int FrameRateOption(const TCommandOptions &options);

// What convert writes and where, from --format, its options, --out, --name-after-input, --out-dir,
// --forced, --keep-job-folder and the looks' colours.
struct TJobTarget {
  TOutputFormat format = TOutputFormat::VobSub;
  TSupFrame supFrame{1920, 1080};
  TSupLook supLook = TSupLook::Smooth;
  TDynamicRange dynamicRange = TDynamicRange::Sdr; // --dynamic-range
  int whiteNits = 203;                             // --white-nits
  bool bdnTruecolour = false;
  bool bdnDropFrame = false;
  std::string outBase;          // --out BASE as given; empty: "Converted" beside the input
  bool namedAfterInput = false; // each result named after its input (--name-after-input, --out-dir)
  std::string outDir;           // --out-dir: where results named after their inputs go; empty: beside them
  bool keepJobFolder = false;   // VobSub: every picture written into the job folder, which stays
  bool forced = false;          // every sub-picture shown also to players that show forced ones only
  bool allowMissingGlyphs = false; // characters no installed font has drawn as boxes, not refused
  std::string stackFile;        // --stack: a second language shown above the input's entries
  TStackOptions stack;          // how (--stack-place, --stack-join, --stack-size)
  TLookColours looks;           // the shadow's and the box's colours and the box's opacity
  std::optional<TVerifyProfile> verifyProfile; // --verify-profile; none: the format's default
  // What the reading changed and the user should hear ("--out film.idx is taken as the base film").
  std::vector<std::string> notes;
};

// The shadow's and the box's colours (any RRGGBB) and the box's opacity: --shadow-color,
// --box-color, --box-opacity; TUsageError for a colour that is not six hex digits.
TLookColours ReadLookColours(const TCommandOptions &options);

// Reads the target options for inputCount inputs (the looks' colours among them); TUsageError for options that do not
// go together, TFileError when --out's folder is not there.
TJobTarget ReadJobTarget(const TCommandOptions &options, std::size_t inputCount);

// The result's base path without extension: --out BASE; the input's name without its extension,
// beside it or in --out-dir; or "Converted" in the input's folder.
std::string JobResultBase(const TJobTarget &target, const std::string &input);

// The request's format, frame, look, looks' colours, naming and flags as the target says, for the input whose
// results are to be written (track 0's file); the rendering as `render` says.
void ApplyJobOptions(const TRenderOptions &render, const TJobTarget &target, const std::string &input,
                     TJobRequest &request);
