// The Blu-ray writer of an ASS/SSA script: libass's pictures, each display set with a palette
// of its own quantised from the full-colour picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/common/FileWriting.h"
#include "core/job/JobRequest.h"

// Draws the script on the frame and writes the stream to supPath under a private name, returned
// uncommitted. Each picture is shown at its start and cleared at its end (replaced when the
// next starts as it ends); its palette holds up to 255 colours with transparency (BT.709 above
// 576 lines, BT.601 below). fileName names the script in errors. Pictures a player could not
// decode in time are shown late, with one warning added to `warnings`.
std::unique_ptr<TOutputFile> WriteSupOfAssScript(const std::string &script, const std::string &fileName,
                                                 const TSupFrame &frame, bool forced, const std::string &supPath,
                                                 IJobSink &sink, std::vector<TJobMessage> &warnings);
