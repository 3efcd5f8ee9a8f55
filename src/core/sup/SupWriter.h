// The Blu-ray writer of a conversion: every planned entry shown at its start and cleared at its
// end, as display sets of a presentation graphics stream (.sup).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/common/FileWriting.h"
#include "core/colour/PictureQuantiser.h"
#include "core/timeline/WriterInputs.h"
#include "core/render/SmoothPicture.h"
#include "core/sup/PgsPalette.h"
#include "core/timeline/Timeline.h"

class IColourChoice;

// The frames a stream may have, largest first: 3840 x 2160 (UHD), 1920 x 1080, 1280 x 720,
// 720 x 576, 720 x 480.
std::span<const TSupFrame> SupFrames();
// The frame of a resolution given by its line count (1080, 720, 576, 480); nothing for any other.
std::optional<TSupFrame> SupFrameOfLines(int lines);
constexpr int kDefaultSupLines = 1080;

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

// What a Blu-ray stream shows of a box drawn in the four keys: the keys' inks tell.
TBoxMode BoxOfInks(const TPictureInks &inks);

// Draws and run-length codes the timeline's pictures on every core and writes the stream to
// supPath under a private name, returned uncommitted. Each picture's colours are reduced by its
// kind: shades and the four keys in fixed palettes of the three colours (in the standard: BT.709
// above 576 lines and BT.601 below for standard range, BT.2020 PQ or HLG for HDR), full-colour pictures in a palette of their own quantised from their colours. A
// picture still on screen when the next starts is replaced by it. Pictures a player could not
// decode in time are shown late, with one warning added to `warnings`; TFormatError when one
// could not be shown at all.
std::unique_ptr<TOutputFile> WriteSupOfTimeline(TTimeline &timeline, const IColourChoice &colours,
                                                const TLookColours &looks, TSupLook look, const TSupFrame &frame,
                                                const TColourStandard &standard, const std::string &supPath,
                                                IJobSink &sink, std::vector<TJobMessage> &warnings);

// "All Done!\rThe generated Blu-ray subtitle file :\r" + supPath.
std::string SupDoneMessage(const std::string &supPath);
