// The palette rewrite of a produced VobSub index for the chosen colour method.
#pragma once

#include <string>

#include "core/colour/ColourModel.h"
#include "core/render/SubtitleRenderer.h"

// A box of the pictures: what their indices show (TPictureInks) and the box's colour, palette
// entry 3. The default: no box.
struct TIdxBox {
  TPictureInks inks;
  TColor colour = 0;
};

// "palette: " + the YCrCb hex of text, antialias, outline, then the box's (or 000000) + twelve
// ", 000000".
std::string YCrCbPaletteLine(TColor text, TColor antialias, TColor outline, const TIdxBox &box = {});
// "custom colors: ON, tridx: 0001, colors: " + RGB hex of outline, antialias, text + ", 0000FF":
// one colour per sub-picture pixel value, the tridx digit 1 where it is clear. With a box the
// fourth is the box's colour, and clear pixels drawn in the antialias slot (line boxes) make that
// one transparent instead ("tridx: 0100").
std::string CustomColoursLine(TColor text, TColor antialias, TColor outline, const TIdxBox &box = {});

// The index rewritten line by line: lines whose first eight characters are exactly "palette:"
// or "custom c" are replaced as the method says, every other line is copied; every line comes
// out ended by CR LF. DVD only replaces the palette lines, two palettes also the custom-colour
// lines, PC only and the safe palette copy everything.
std::string RewriteIdxText(const std::string &idx, ColourMethod method, TColor text, TColor antialias, TColor outline,
                           const TIdxBox &box = {});

// Rewrites resultFolder + "Converted.idx" through a private scratch name beside it, which then
// replaces the index in one rename. The choice is read once, now. Throws TFileError naming the
// file; on a failure the index stays as it was and no scratch file is left.
void RewriteIdxPalette(const std::string &resultFolder, const IColourChoice &choice);
