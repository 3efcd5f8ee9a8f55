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
// Foreseen refusals are shown on the host's message sink and give Refused: no document, a
// loaded file that a result would overwrite, a job folder already there (one atomic mkdir
// decides, so of two jobs started at once exactly one runs) or one that cannot be made. A file
// that cannot be written or read, a frame number or frame-rate text that is not a number, a
// conversion error, and a stop asked for (TStopRequested, checked once per entry) raise
// TQuillcraftError naming the file and the cause; the job then ends without "All Done!",
// leaves the earlier "Converted.idx"/"Converted.sub" pair (or the host's output pair, every
// stream of it) as it was (never a new stream under an old index) and leaves the job folder,
// marked as this process's, for the front end.
TJobOutcome RunGenerationJob(IJobHost &host);

// "All Done!\rThe Generated VobSub  files :\r" + P + "Converted.idx\r" + P + "Converted.sub".
std::string AllDoneMessage(const std::string &resultFolder);
// The same message for the pair resultBase + ".idx" and resultBase + ".sub".
std::string AllDoneMessageForBase(const std::string &resultBase);

// The pair's path without its extension: the host's output base, or P + "Converted".
std::string ResultBaseOf(const IJobHost &host, const std::string &loadedFile);

// The frame rate of a frame-rate text in thousandths ("23976" gives 23.976); TConvertError
// when the text is not a whole number.
double FrameRateOfText(const std::string &fpsText);

constexpr const char *kPleaseLoadMessage = "Please load an Srt/Sub/Txt file.";
// The job folder's script and palette file.
constexpr const char *kSonScriptName = "CONVERTED.SON";
constexpr const char *kSpfPaletteName = "CONVERTED.SPF";
