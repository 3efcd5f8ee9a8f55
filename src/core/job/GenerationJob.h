// The "Generate VobSub" job: pictures, son script and palette, conversion, index rewrite.
#pragma once

#include <string>

class IJobHost;

enum class TJobOutcome {
  Done,    // "All Done!" was shown; the pair lies beside the loaded file
  Refused, // stopped with one of its messages and left no result (no document, job folder, entries
           // whose pictures would lie wholly outside the frame)
};

// Runs one job for the host's loaded document. The converter's warnings (pictures cut at the
// frame's edge and the like), when there are any, are shown as one message before "All Done!".
// Foreseen refusals are shown on the host's
// message sink and give Refused. A file that cannot be written or read, a frame number or
// frame-rate text that is not a number, and a conversion error raise TQuillcraftError
// (TFileError, TConvertError, TFormatError) naming the file and the cause; the job then ends
// without "All Done!", leaves no "Converted.idx"/"Converted.sub" in the result folder and leaves
// the job folder for the front end to remove.
TJobOutcome RunGenerationJob(IJobHost &host);

// "All Done!\rThe Generated VobSub  files :\r" + P + "Converted.idx\r" + P + "Converted.sub".
std::string AllDoneMessage(const std::string &resultFolder);

// The frame rate of a frame-rate text in thousandths ("23976" gives 23.976); TConvertError
// when the text is not a whole number.
double FrameRateOfText(const std::string &fpsText);

constexpr const char *kPleaseLoadMessage = "Please load an Srt/Sub/Txt file.";
// The job folder's script and palette file.
constexpr const char *kSonScriptName = "CONVERTED.SON";
constexpr const char *kSpfPaletteName = "CONVERTED.SPF";
