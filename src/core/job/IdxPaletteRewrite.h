// The palette rewrite of a produced VobSub index for the chosen colour method.
#pragma once

#include <string>

#include "core/colour/ColourModel.h"

// "palette: " + the YCrCb hex of text, antialias, outline + thirteen ", 000000".
std::string YCrCbPaletteLine(TColor text, TColor antialias, TColor outline);
// "custom colors: ON, tridx: 0001, colors: " + RGB hex of outline, antialias, text + ", 0000FF".
std::string CustomColoursLine(TColor text, TColor antialias, TColor outline);

// The index rewritten line by line: lines whose first eight characters are exactly "palette:"
// or "custom c" are replaced as the method says, every other line is copied; every line comes
// out ended by CR LF. DVD only replaces the palette lines, two palettes also the custom-colour
// lines, PC only and the safe palette copy everything.
std::string RewriteIdxText(const std::string &idx, ColourMethod method, TColor text, TColor antialias, TColor outline);

// Rewrites resultFolder + "Converted.idx" through a private scratch name beside it, which then
// replaces the index in one rename. The choice is read once, now. Throws TFileError naming the
// file; on a failure the index stays as it was and no scratch file is left.
void RewriteIdxPalette(const std::string &resultFolder, const IColourChoice &choice);
