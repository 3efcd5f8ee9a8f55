// The VobSub writer of an ASS/SSA script: libass's pictures on the DVD frame, one 16-colour
// palette for the file chosen from all of them, each sub-picture showing 4 of those colours with
// its own transparency.
#pragma once

#include <string>

#include "core/job/JobRequest.h"
#include "core/vobsub/SonToVobSub.h"

// The 16 colours of the index (opaque RGB as 0xRRGGBB) chosen from every picture's 4 colours,
// weighted by how many pixels show them and how opaque they are.
TRgbPalette ChooseFilePalette(const std::vector<std::uint32_t> &colours, const std::vector<unsigned> &weights);

// Draws the script on the DVD frame of frameHeight lines (576 or 480) at the pixel aspect of
// 4:3 or 16:9 and writes the pair for idxPath under private names, not yet in place. Pictures are
// drawn twice (once to choose the palette, once to encode), so that memory does not grow with the
// number of events. fileName names the script in errors; the encoder's warnings (a picture
// longer than a sub-picture may be shown) go to warnings.
TPendingVobSub WriteVobSubOfAssScript(const std::string &script, const std::string &fileName, int frameHeight,
                                      bool widescreen, const std::string &langCode, bool forced,
                                      const std::string &idxPath, IJobSink &sink, std::vector<TJobMessage> &warnings);
