// The conversion job: a request in, the plan, the pictures drawn on every core, one writer per
// format, the results put in place under a lock on the result, and an outcome back.
#pragma once

#include <string>

#include "core/job/JobRequest.h"

// Runs the request. Foreseen refusals come back as a Refused outcome with their messages, and
// nothing is written: no document ("Please load an Srt/Sub/Txt file."), an input that a result
// would replace, a result another run is writing (the lock on the result), a spumux picture
// folder or a kept job folder already there, and every refusal of the plan's rules. A file that
// cannot be read or written and a stop asked for (TStopRequested) raise TQuillcraftError naming
// the file and the cause; the earlier results are then left as they were.
TJobOutcome RunGenerationJob(const TJobRequest &request, IJobSink &sink);

// The results' path without extension: the request's output base, or P + "Converted" of
// track 0's file.
std::string ResultBaseOf(const TJobRequest &request);

// "All Done!\rThe Generated VobSub  files :\r" + P + "Converted.idx\r" + P + "Converted.sub".
std::string AllDoneMessage(const std::string &resultFolder);
// The same message for the pair resultBase + ".idx" and resultBase + ".sub".
std::string AllDoneMessageForBase(const std::string &resultBase);

constexpr const char *kPleaseLoadMessage = "Please load an Srt/Sub/Txt file.";
