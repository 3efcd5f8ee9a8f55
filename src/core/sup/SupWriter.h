// The Blu-ray writer of a conversion: every planned entry shown at its start and cleared at its
// end, as display sets of a presentation graphics stream (.sup).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/common/FileWriting.h"
#include "core/ass/PictureQuantiser.h"
#include "core/job/JobPlan.h"
#include "core/render/SmoothPicture.h"
#include "core/sup/PgsPalette.h"

class IColourChoice;

// The frames a stream may have, largest first: 1920 x 1080, 1280 x 720, 720 x 576, 720 x 480.
std::span<const TSupFrame> SupFrames();
// The frame of a resolution given by its line count (1080, 720, 576, 480); nothing for any other.
std::optional<TSupFrame> SupFrameOfLines(int lines);
constexpr int kDefaultSupLines = 1080;

// One window of a planned picture: where it lies on the frame and the entries' texts in it.
struct TSupPart {
  TDisplayRect place;
  std::vector<TPlannedBlock> blocks; // each drawn alone and put at its place in the part
};
// The windows of a planned picture: one around everything, or, when its entries lie apart (one
// group above the other with clear lines between them), two: the groups either side of the
// widest gap.
std::vector<TSupPart> SupPartsOf(const TPlannedEntry &entry);

// A part drawn in the look: Format_Indexed8 of palette ids (SmoothShades() ids for Smooth,
// 0 background, 1 text, 2 ring, 3 outline for FourColours).
QImage DrawSupPart(const TSupPart &part, TSupLook look);
// The palette of the look in the three colours of the colour choice; for FourColours with a box,
// the box's entry in boxColour at boxAlpha (SubtitlePgsPalette).
std::vector<TPgsPaletteEntry> SupPalette(TSupLook look, TColor text, TColor antialias, TColor outline,
                                         TColourStandard standard, TBoxMode box = TBoxMode::None,
                                         TColor boxColour = 0, std::uint8_t boxAlpha = 255);

// The colours of the anti-aliased look with a shadow or a box.
struct TSmoothInks {
  TColor text = 0;
  TColor antialias = 0;
  TColor outline = 0;
  TColor shadow = 0; // drawn as opaque as the outline it copies
  TColor box = 0;
  std::uint8_t boxAlpha = 255;
  // Each shade id's colour in the three colours with its alpha, not premultiplied
  // (SmoothShadeColour): the palette of the anti-aliased pictures.
  QList<QRgb> shades;
};
// The inks of the colour choice and the job's looks (the shadow in the outline's colour unless
// chosen, the box opacity in per cent as an alpha).
TSmoothInks SmoothInksOf(const IColourChoice &colours, const TLookColours &looks);
// Whether the entry is drawn with a shadow or a box, which the fixed shades of the anti-aliased
// look cannot show: such a picture is drawn in full colour (DrawSmoothLookedPart) and gets a
// palette of its own.
bool HasShadowOrBox(const TPlannedEntry &entry);
// A part drawn anti-aliased in full colour (QImage::Format_RGBA8888, not premultiplied): each
// block's boxes, then its shadow (the outline's coverage moved down and right by the offset, in
// the shadow colour), then its text, ring and outline, each laid over what is under it.
QImage DrawSmoothLookedPart(const TSupPart &part, const TSmoothInks &inks);
// Full-colour pictures (Format_RGBA8888) reduced to one palette of at most maxColours colours
// with transparency, entry 0 clear: Format_Indexed8 pictures whose colour tables are that palette.
struct TQuantisedParts {
  std::vector<QImage> pictures;
  std::vector<TQuantisedColour> palette;
};
TQuantisedParts QuantiseParts(const std::vector<QImage> &pictures, int maxColours);

// The 90 kHz tick an entry's end is written at: its end frame's time rounded down to the hundredth
// of a second, as the VobSub pair writes it, so that no frame after the entry's end shows it (an
// entry followed at once by the next one ends where the next starts instead).
std::uint32_t SupEndTicks(std::int64_t endFrame, const TFrameRate &rate);

// Draws and run-length codes the plan's one track on every core and writes the stream to supPath
// under a private name, returned uncommitted. Coloured with the three colours (BT.709 above 576
// lines, BT.601 below); a picture still on screen when the next starts is replaced by it (the plan
// gives entries on screen together one picture per stretch, so this happens only where one ends
// as the next begins). Pictures a player could not decode in time are shown late, with one
// warning added to `warnings`; TFormatError when one could not be shown at all.
std::unique_ptr<TOutputFile> WriteSupOfPlan(const TJobPlan &plan, const IColourChoice &colours, TSupLook look,
                                            const std::string &supPath, IJobSink &sink,
                                            std::vector<TJobMessage> &warnings);

// "All Done!\rThe generated Blu-ray subtitle file :\r" + supPath.
std::string SupDoneMessage(const std::string &supPath);
