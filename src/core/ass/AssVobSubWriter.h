// The VobSub writer of an ASS/SSA script: libass's pictures on the DVD frame, one 16-colour
// palette for the file chosen from all of them, each sub-picture showing 4 of those colours with
// its own transparency.
#pragma once

#include <string>

#include "core/ass/AssPictures.h"
#include "core/job/JobRequest.h"
#include "core/vobsub/SonToVobSub.h"

// The 16 colours of the index (opaque RGB as 0xRRGGBB) chosen from every picture's 4 colours,
// weighted by how many pixels show them and how opaque they are.
TRgbPalette ChooseFilePalette(const std::vector<std::uint32_t> &colours, const std::vector<unsigned> &weights);

// One picture of a script on the DVD frame: its time, its place and, per picture colour index
// (0 the clear background, 1 to 3 its inks), its entry of the file's palette and its contrast.
struct TAssDvdPicture {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  TDisplayArea area;
  std::array<std::uint8_t, 4> color{};
  std::array<std::uint8_t, 4> contrast{};
};

struct TAssDvdPlan {
  TRgbPalette palette{};
  std::vector<TAssDvdPicture> pictures;
};

// The first pass of both DVD writers: every picture of the script drawn once on the frame, each
// reduced to 4 colours, the file's 16 chosen from them and each picture's inks mapped to those 16.
TAssDvdPlan PlanAssDvdPictures(const std::string &script, const std::string &fileName, const TAssFrame &frame);
// The picture of a planned stretch drawn again, as colour indices 0..3 (0 clear).
TIndexedPicture AssDvdPicture(TAssScriptPictures &pictures, const TAssDvdPicture &place);

// Draws the script on the DVD frame of frameHeight lines (576 or 480) at the pixel aspect of
// 4:3 or 16:9 and writes the pair for idxPath under private names, not yet in place. Pictures are
// drawn twice (once to choose the palette, once to encode), so that memory does not grow with the
// number of events. fileName names the script in errors; the encoder's warnings (a picture
// longer than a sub-picture may be shown) go to warnings.
TPendingVobSub WriteVobSubOfAssScript(const std::string &script, const std::string &fileName, int frameHeight,
                                      bool widescreen, const std::string &langCode, bool forced,
                                      const std::string &idxPath, IJobSink &sink, std::vector<TJobMessage> &warnings);
