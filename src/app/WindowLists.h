// The fixed item lists of the main window's pick-only lists and their default indices.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string> &FrameRateItems();    // "23976" ... "30000"
const std::vector<std::string> &FontSizeItems();     // the 21 sizes in points
const std::vector<std::string> &CharsetItems();      // the 18 charset names
const std::vector<std::string> &StyleItems();        // the 9 style names
const std::vector<std::string> &OutlineWidthItems(); // "2", "3", "4"

inline constexpr int kDefaultFrameRateIndex = 2;    // "25000"
inline constexpr int kDefaultFontSizeIndex = 8;     // "22"
inline constexpr int kDefaultCharsetIndex = 4;      // "DEFAULT"
inline constexpr int kDefaultStyleIndex = 0;        // "Normal"
inline constexpr int kDefaultOutlineWidthIndex = 0; // "2"
inline constexpr int kDefaultBottomOffset = 30;
inline constexpr int kDefaultLineGap = -4;

// True for the frame-rate items of NTSC video (23976, 29970, 30000).
bool IsNtscFrameRateIndex(int index);
