// The Blu-ray writer of a conversion: every planned entry shown at its start and cleared at its
// end, as display sets of a presentation graphics stream (.sup).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/common/FileWriting.h"
#include "core/job/JobPlan.h"

class IColourChoice;

// The frames a stream may have, largest first: 1920 x 1080, 1280 x 720, 720 x 576, 720 x 480.
std::span<const TSupFrame> SupFrames();
// The frame of a resolution given by its line count (1080, 720, 576, 480); nothing for any other.
std::optional<TSupFrame> SupFrameOfLines(int lines);
constexpr int kDefaultSupLines = 1080;

// Draws and run-length codes the plan's one track on every core and writes the stream to supPath
// under a private name, returned uncommitted. Coloured with the three colours (BT.709 above 576
// lines, BT.601 below); a picture still on screen when the next starts is replaced by it (the plan
// gives entries on screen together one picture per stretch, so this happens only where one ends
// as the next begins).
std::unique_ptr<TOutputFile> WriteSupOfPlan(const TJobPlan &plan, const IColourChoice &colours,
                                            const std::string &supPath, IJobSink &sink);

// "All Done!\rThe generated Blu-ray subtitle file :\r" + supPath.
std::string SupDoneMessage(const std::string &supPath);
