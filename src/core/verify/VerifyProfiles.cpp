// The profiles' names, the rules each holds, and the frame sizes of their targets.
#include "core/verify/VerifyProfiles.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Facts about each profile in one place, for the functions below: a linear search turns a profile
// into its name or a name into its profile, and VerifyProfiles hands the rows out in this order.
// What a profile demands sits apart, in kRules, which ProfileHolds consults and FrameSizeAllowed
// asks through it before comparing sizes. A new profile therefore needs a row here, a place in the
// lists of the rules it holds, and a case in ProfileTakes.
constexpr TVerifyProfileRow kProfiles[] = {
    {TVerifyProfile::Bluray, "bluray",
     "a Blu-ray player: the format's rules, each display set decodable in time by the decoder model, a frame of "
     "1080 lines at most (the default for .sup and BDN)"},
    {TVerifyProfile::Uhd, "uhd",
     "a UHD Blu-ray player: as bluray, 2160-line frames allowed, palette entries in the video range "
     "(--dynamic-range)"},
    {TVerifyProfile::Authoring, "authoring",
     "an authoring suite's import and the replicator after it: as bluray, and times on the project's frames "
     "(--fps), every BDN picture with its Width and Height, 8-bit indexed PNGs with plain names, events that do "
     "not meet at least --min-gap frames apart"},
    {TVerifyProfile::DvdPlayer, "dvd-player",
     "a standalone DVD player (VobSub pairs): a DVD frame, sub-pictures of even size at even places that set "
     "their colours and contrasts, each within the decoder's 53220-byte buffer"},
    {TVerifyProfile::Player, "player",
     "a software player: the format's rules alone, the most lenient (the default for VobSub pairs)"},
};

// The list does not own its elements. Their array lives as long as the row braced in kRules, so a
// row built inside a function must not be returned from it.
struct TRuleRow {
  TProfileRule rule;
  const char *name;
  std::initializer_list<TVerifyProfile> profiles;
};

// Each TProfileRule needs a row, because RowOf dereferences its search result without comparing it
// with the end. Player stands in no list, which is how it holds none of these rules.
const TRuleRow kRules[] = {
    {TProfileRule::DecoderModel,
     "decoder-model",
     {TVerifyProfile::Bluray, TVerifyProfile::Uhd, TVerifyProfile::Authoring}},
    {TProfileRule::FrameSize,
     "frame-size",
     {TVerifyProfile::Bluray, TVerifyProfile::Uhd, TVerifyProfile::Authoring, TVerifyProfile::DvdPlayer}},
    {TProfileRule::PaletteRange, "palette-range", {TVerifyProfile::Uhd}},
    {TProfileRule::TimesOnFrames, "times-on-frames", {TVerifyProfile::Authoring}},
    {TProfileRule::StatedPictureSize, "stated-picture-size", {TVerifyProfile::Authoring}},
    {TProfileRule::IndexedPngs, "indexed-pngs", {TVerifyProfile::Authoring}},
    {TProfileRule::PngNames, "png-names", {TVerifyProfile::Authoring}},
    {TProfileRule::EventGaps, "event-gaps", {TVerifyProfile::Authoring}},
    {TProfileRule::EvenAreas, "even-areas", {TVerifyProfile::DvdPlayer}},
    {TProfileRule::PaletteEntries, "palette-entries", {TVerifyProfile::DvdPlayer}},
    {TProfileRule::DecoderBuffer, "decoder-buffer", {TVerifyProfile::DvdPlayer}},
};

const TRuleRow &RowOf(TProfileRule rule) {
  return *std::find_if(std::begin(kRules), std::end(kRules), [rule](const TRuleRow &row) { return row.rule == rule; });
}

struct TSize {
  int width;
  int height;
};
// Matched as whole pairs, so 1280x1080 is refused although both numbers occur. FrameSizesText
// prints them in this order.
constexpr TSize kHdFrames[] = {{1920, 1080}, {1440, 1080}, {1280, 720}, {720, 576}, {720, 480}};
constexpr TSize kUhdFrame{3840, 2160};
// Widths and heights combine freely, unlike the pairs above: 352x576 and 720x240 both pass.
constexpr int kDvdWidths[] = {720, 704, 352};
constexpr int kDvdHeights[] = {576, 480, 288, 240};

} // namespace

std::span<const TVerifyProfileRow> VerifyProfiles() {
  return kProfiles;
}

const char *ProfileName(TVerifyProfile profile) {
  for (const TVerifyProfileRow &row : kProfiles) {
    if (row.profile == profile) {
      return row.name;
    }
  }
  return "";
}

// The comparison is exact, letter case included: "uhd" is found, "UHD" gives nullopt.
std::optional<TVerifyProfile> ProfileNamed(const std::string &name) {
  for (const TVerifyProfileRow &row : kProfiles) {
    if (name == row.name) {
      return row.profile;
    }
  }
  return std::nullopt;
}

TVerifyProfile DefaultProfileOf(TVerifiedKind kind) {
  return kind == TVerifiedKind::VobSub ? TVerifyProfile::Player : TVerifyProfile::Bluray;
}

// DvdPlayer takes VobSub alone and Player takes every kind; the three Blu-ray profiles break out
// to the shared return, which takes Sup and Bdn.
bool ProfileTakes(TVerifyProfile profile, TVerifiedKind kind) {
  switch (profile) {
  case TVerifyProfile::DvdPlayer:
    return kind == TVerifiedKind::VobSub;
  case TVerifyProfile::Player:
    return true;
  case TVerifyProfile::Bluray:
  case TVerifyProfile::Uhd:
  case TVerifyProfile::Authoring:
    break;
  }
  return kind != TVerifiedKind::VobSub;
}

bool ProfileHolds(TVerifyProfile profile, TProfileRule rule) {
  const TRuleRow &row = RowOf(rule);
  return std::find(row.profiles.begin(), row.profiles.end(), profile) != row.profiles.end();
}

const char *RuleName(TProfileRule rule) {
  return RowOf(rule).name;
}

// A profile without the FrameSize rule accepts any numbers, zero included. Uhd adds its one frame
// to the HD list instead of replacing it, so 1920x1080 passes there too.
bool FrameSizeAllowed(TVerifyProfile profile, int width, int height) {
  if (!ProfileHolds(profile, TProfileRule::FrameSize)) {
    return true;
  }
  if (profile == TVerifyProfile::DvdPlayer) {
    return std::find(std::begin(kDvdWidths), std::end(kDvdWidths), width) != std::end(kDvdWidths) &&
           std::find(std::begin(kDvdHeights), std::end(kDvdHeights), height) != std::end(kDvdHeights);
  }
  if (profile == TVerifyProfile::Uhd && width == kUhdFrame.width && height == kUhdFrame.height) {
    return true;
  }
  return std::any_of(std::begin(kHdFrames), std::end(kHdFrames),
                     [&](const TSize &size) { return size.width == width && size.height == height; });
}

std::string FrameSizesText(TVerifyProfile profile) {
  std::string text;
  const auto add = [&text](int width, int height) {
    text += (text.empty() ? "" : ", ") + std::to_string(width) + "x" + std::to_string(height);
  };
  if (profile == TVerifyProfile::DvdPlayer) {
    for (const int width : kDvdWidths) {
      text += (text.empty() ? "" : ", ") + std::to_string(width);
    }
    text += " wide at ";
    // The heights are joined in a string of their own: text is no longer empty here, so the
    // separator test on it would put a comma before 576.
    std::string heights;
    for (const int height : kDvdHeights) {
      heights += (heights.empty() ? "" : ", ") + std::to_string(height);
    }
    return text + heights + " lines";
  }
  for (const TSize &size : kHdFrames) {
    add(size.width, size.height);
  }
  if (profile == TVerifyProfile::Uhd) {
    add(kUhdFrame.width, kUhdFrame.height);
  }
  return text;
}
