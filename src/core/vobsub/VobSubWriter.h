// The VobSub writer of a conversion: a timeline's pictures as the pair's sub-pictures, program
// stream and index with its final palette lines, and on request the son script, palette file and
// BMP pictures of the pair in a folder of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/timeline/WriterInputs.h"
#include "core/render/SubtitleRenderer.h"
#include "core/timeline/Timeline.h"
#include "core/vobsub/SonToVobSub.h"

class IColourChoice;

// What the pair is written with besides its timelines and colours.
struct TVobSubPairOptions {
  int frameHeight = 576;  // 576 (PAL) or 480 (NTSC)
  TFrameRate jobRate;     // the job's frame rate: the kept son scripts count in its frames
  TPictureInks keyInks;   // what the indices of text's key pictures show (the box, InksOfBox)
  TLookColours looks;     // the box's colour and opacity
  std::string idxPath; // the stream goes to the same name with ".sub"
  // Turns the index text into the one written (its final palette lines); nothing when empty.
  std::function<std::string(std::string)> finishIndex;
  // A folder made for the job's files, kept at the end: the scripts, the palette file and every
  // picture are written into it. Empty: none.
  std::string keptFolder;
};

// Writes every timeline as a stream of the pair (track n sub-stream 0x20 + n) under private names
// (not yet in place); each warning of the encoder (a long entry written as several sub-pictures)
// goes to warnings. Pictures in the four keys show the three colours (and the box) in fixed
// palette entries, and are drawn on every core while the pair is encoded; full-colour pictures
// are drawn first, once, each reduced to three inks, and the index's other entries (all sixteen
// when no text shares the pair) are chosen from them all, so the index's palette is then not
// rewritten by finishIndex. The sink hears of each entry once it is in the stream.
TPendingVobSub WriteVobSubOfTimelines(const std::vector<TTimeline *> &timelines, const IColourChoice &colours,
                                      const TVobSubPairOptions &options, IJobSink &sink,
                                      std::vector<TJobMessage> &warnings);

// The son script's entry colours (picture index 0 antialias -> palette entry 1, 1 outline -> 2,
// 2 text -> 0, 3 background -> 3) and contrast (ink opaque, background transparent).
inline constexpr std::array<std::uint8_t, 4> kSonEntryColor = {1, 2, 0, 3};
inline constexpr std::array<std::uint8_t, 4> kSonEntryContrast = {15, 15, 15, 0};

// The palette entry and contrast of each picture index for the picture's inks: text, antialias
// and outline as above; a box shows palette entry 3 (the box's colour) at boxContrast, clear
// pixels show it at 0.
struct TSonInks {
  std::array<std::uint8_t, 4> color{};
  std::array<std::uint8_t, 4> contrast{};
};
TSonInks SonInksOf(const TPictureInks &inks, int boxContrast);
