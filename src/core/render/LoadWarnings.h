// What a loaded file holds that would be lost without a word: lines the reader left out or read
// in another code page, third lines, a font that is not installed, characters the font has no
// glyph for.
#pragma once

#include "core/subtitle/FrameTime.h"

#include <string>
#include <vector>

#include "core/render/RenderSettings.h"

class TSubtitle;

struct TLoadWarning {
  int entry = 0;    // the entry it is about; 0 for the whole file (the font)
  std::string when; // the entry's times
  std::string text; // plain words; after "Entry N " when entry is not 0 ("has a third line...")
};

// The warnings for a document read from a SubRip file (subRip) or a frame-based one: the font
// first, then what the reader did not take as it stood, then the entries' own in entry order.
// fps turns frame numbers into the times shown with each entry.
std::vector<TLoadWarning> CollectLoadWarnings(const TSubtitle &subtitle, const TRenderSettings &settings, bool subRip,
                                              double fps);

// The warnings as one message for the window, lines separated by a bare "\r"; after
// kMostWarningsShown lines the rest are counted.
std::string LoadWarningsMessage(const std::vector<TLoadWarning> &warnings);
inline constexpr int kMostWarningsShown = 20;
