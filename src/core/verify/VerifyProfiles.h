// The targets verify checks for: each profile a named set of rules on top of the format's own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "core/sup/PgsPalette.h"

// The kinds of file verify reads.
enum class TVerifiedKind { Sup, VobSub, Bdn };

// What a file is checked for: a Blu-ray player, a UHD Blu-ray player, an authoring suite's import
// (and the replicator after it), a standalone DVD player, or a software player.
enum class TVerifyProfile { Bluray, Uhd, Authoring, DvdPlayer, Player };


struct TVerifyOptions {
  std::optional<TVerifyProfile> profile; // none: the default profile of the file's kind
  TDynamicRange dynamicRange = TDynamicRange::Sdr; // the range the uhd profile expects of the palettes
  int minGapFrames = 3; // authoring: the fewest frames between two events that do not meet
  // authoring: the project's frame rate in thousandths that a .sup's times fall on; none: any one
  // of the Blu-ray rates
  std::optional<int> fpsThousandths;
};

struct TVerifyProfileRow {
  TVerifyProfile profile;
  const char *name;    // "bluray"
  const char *purpose; // what it checks for, for --help and the README
};

std::span<const TVerifyProfileRow> VerifyProfiles();
const char *ProfileName(TVerifyProfile profile);
std::optional<TVerifyProfile> ProfileNamed(const std::string &name);

// The profile a kind is checked with when none is asked for: bluray for a Blu-ray stream and a
// BDN script, player for a VobSub pair.
TVerifyProfile DefaultProfileOf(TVerifiedKind kind);
// Whether the profile says anything about that kind of file (dvd-player only of VobSub pairs,
// the Blu-ray ones not of them).
bool ProfileTakes(TVerifyProfile profile, TVerifiedKind kind);

// A rule beyond the format's own, and whether the profile holds it. The format's own rules
// (segment syntax, run-length data that decodes...) hold in every profile.
enum class TProfileRule {
  DecoderModel,      // Blu-ray stream: each display set decodable in time by the decoder model
  FrameSize,         // a frame size the target's decoder has (FrameSizeAllowed)
  PaletteRange,      // Blu-ray stream: palette entries in the video range of --dynamic-range
  TimesOnFrames,     // Blu-ray stream: presentation times on the project's frames
  StatedPictureSize, // BDN: every <Graphic> states its Width and Height
  IndexedPngs,       // BDN: 8-bit indexed PNG pictures
  PngNames,          // BDN: picture names authoring suites take
  EventGaps,         // BDN: events that do not meet at least --min-gap frames apart
  EvenAreas,         // VobSub: sub-picture areas of even size at even places
  PaletteEntries,    // VobSub: every sub-picture sets its colours and contrasts
  DecoderBuffer,     // VobSub: every sub-picture within the DVD decoder's buffer
};
bool ProfileHolds(TVerifyProfile profile, TProfileRule rule);
// The rule's name in findings: "decoder-model", "even-areas".
const char *RuleName(TProfileRule rule);

// The frame sizes of the profile's target: Blu-ray's 1920x1080, 1440x1080, 1280x720, 720x576 and
// 720x480, with 3840x2160 for uhd; DVD's 720, 704 and 352 wide at 576, 480, 288 or 240 lines.
bool FrameSizeAllowed(TVerifyProfile profile, int width, int height);
// "1920x1080, 1440x1080, ..." for a finding.
std::string FrameSizesText(TVerifyProfile profile);

// The DVD decoder's sub-picture buffer: the most bytes a sub-picture may have.
inline constexpr std::size_t kDvdMostSpuBytes = 53220;
