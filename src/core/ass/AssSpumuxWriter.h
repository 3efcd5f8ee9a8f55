// The spumux writer of an ASS/SSA script: 4-colour PNGs of libass's pictures, their colours
// chosen as for the VobSub pair, and the script that places and times them.
#pragma once

#include <memory>
#include <string>

#include "core/job/JobRequest.h"
#include "core/spumux/SpumuxWriter.h"

// Draws the script on the DVD frame of frameHeight lines at the pixel aspect of 4:3 or 16:9 and
// makes xmlBase + ".xml" and its picture folder, not yet in place. Each picture is an indexed PNG
// of the clear background and 3 colours of the file's 16 (PlanAssDvdPictures), each ink's alpha
// its contrast (0..15 as 0..255).
std::unique_ptr<TPendingSpumux> WriteSpumuxOfAssScript(const std::string &script, const std::string &fileName,
                                                       int frameHeight, bool widescreen, bool forced,
                                                       const std::string &xmlBase, IJobSink &sink);
