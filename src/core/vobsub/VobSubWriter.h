// The VobSub writer of a conversion: the plan's pictures as the pair's sub-pictures, program
// stream and index with its final palette lines, and on request the son script, palette file and
// BMP pictures of the pair in a folder of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/job/JobPlan.h"
#include "core/vobsub/SonToVobSub.h"

class IColourChoice;

// What the pair is written with besides the plan.
struct TVobSubPairOptions {
  std::string idxPath; // the stream goes to the same name with ".sub"
  // Turns the index text into the one written (its final palette lines); nothing when empty.
  std::function<std::string(std::string)> finishIndex;
  // A folder made for the job's files, kept at the end: the scripts, the palette file and every
  // picture are written into it. Empty: none.
  std::string keptFolder;
};

// Draws every planned entry on every core and writes the pair under private names (not yet in
// place); each warning of the encoder (a long entry written as several sub-pictures) goes to
// warnings. The sink hears of each entry once it is in the stream, in stream order.
TPendingVobSub WriteVobSubOfPlan(const TJobPlan &plan, const IColourChoice &colours, const TVobSubPairOptions &options,
                                 IJobSink &sink, std::vector<TJobMessage> &warnings);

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
