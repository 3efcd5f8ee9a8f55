// Writing a conversion for Blu-ray authoring suites: a BDN XML script and its PNG pictures, each
// event's pictures placed on the video frame and timed in timecodes of the video's frame rate.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/timeline/WriterInputs.h"
#include "core/timeline/Timeline.h"
#include "core/spumux/SpumuxWriter.h"
#include "core/sup/PgsPalette.h"

class IColourChoice;

// The frame rates a BDN script names, as the list value of --fps gives them ("23.976" for
// 23976); nothing for a rate the format does not have (30 fps).
std::optional<std::string> BdnFrameRateText(const TFrameRate &rate);
// The video format of a frame of `lines` lines at the rate: 1080p at 23.976 and 24 fps, 1080i at
// 25 and 29.97, 720p, 576i, 480i.
std::string BdnVideoFormat(int lines, const TFrameRate &rate);
// "HH:MM:SS:FF" of a frame counted at the rate's whole number of frames a second (24 for 23.976,
// 30 for 29.97); with dropFrame (29.97 only) the labels 00 and 01 are skipped at the start of
// every minute but each tenth, so that the timecode keeps to the clock.
std::string BdnTimecode(std::int64_t frame, const TFrameRate &rate, bool dropFrame);
// The whole frames a second a timecode counts at the rate: 24, 25 or 30.
int BdnTimecodeBase(const TFrameRate &rate);

// Why the script could not name the pictures of this folder, or "": the folder's own name goes
// into the UTF-8 XML, so it must be UTF-8 without control characters.
std::string BdnFolderNameRefusal(const std::string &folderPath);

struct TBdnOptions {
  TFrameRate frameRate; // the video's: one BdnFrameRateText knows
  int frameHeight = 1080;
  // The pictures' colours: as chosen for standard range, their BT.2020 PQ or HLG signal for HDR.
  TColourStandard standard = TColourStandard::Bt709;
  TSupLook look = TSupLook::Smooth;
  bool truecolour = false; // 32-bit PNG pictures with alpha instead of 8-bit indexed ones
  bool dropFrame = false;
  std::string language; // ISO 639-2, as the script's Language element names it
};

// Draws the timeline on every core (one PNG per window of each picture, "0001.png"..., in
// xmlBase + "-pngs") and makes the BDN script for xmlBase + ".xml", which names each picture
// relative to the script's folder, timed in frames of options.frameRate. Pictures in shades or the
// four keys show the three colours; full-colour ones are quantised to 256 colours (8-bit PNGs) or
// kept (32-bit PNGs).
std::unique_ptr<TPendingSpumux> WriteBdnOfTimeline(TTimeline &timeline, const IColourChoice &colours,
                                                   const TLookColours &looks, const TBdnOptions &options,
                                                   const std::string &xmlBase, IJobSink &sink);

// "All Done!\rThe generated BDN script :\r" + xml path + "\r" + picture folder.
std::string BdnDoneMessage(const std::string &xmlPath, const std::string &pictureFolder);
