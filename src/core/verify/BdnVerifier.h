// Checks a BDN XML script, whoever wrote it, against the format and against its PNG pictures.
#pragma once

#include <string>

#include "core/verify/StreamVerifier.h"

// True when the text is XML whose first element is <BDN>.
bool LooksLikeBdnScript(const std::string &text);

// The checks of a script whose pictures lie in (or under) folder: well-formed XML with a BDN root;
// a known video format, frame rate and drop-frame flag (drop-frame only at 29.97 and 59.94);
// timecodes that exist at the frame rate; every event's in before its out, after the previous
// event's out; the event count and first and last times the description states; one or two
// pictures an event, inside the frame and apart; each picture a PNG file in the folder of the
// stated size (a picture without Width and Height taken at its own). The profile adds its rules:
// the frame size; with authoring, stated sizes, 8-bit indexed PNGs, plain picture names, the
// project's frame rate and the gaps between events.
//
// A result not yet in place has its pictures under a private name: pictures the script names in
// the folder `pictureFolder.name` are then read from `pictureFolder.standIn`.
struct TBdnPictureFolder {
  std::string name;    // "film-pngs"
  std::string standIn; // the folder that holds them for now; empty: the folder itself
};
TVerifyReport VerifyBdnScript(const std::string &xmlText, const std::string &folder, const TVerifyOptions &options = {},
                              const TBdnPictureFolder &pictureFolder = {});
