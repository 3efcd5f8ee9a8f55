// The item texts of the main window's pick-only lists, taken from the render settings' tables.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string> &FrameRateItems();    // "23976" ... "30000"
const std::vector<std::string> &FontSizeItems();     // the 21 sizes in points
const std::vector<std::string> &CharsetItems();      // the 18 charset names
const std::vector<std::string> &StyleItems();        // the 9 style names
const std::vector<std::string> &OutlineWidthItems(); // "2", "3", "4"

// Where each list's default stands ("25000", "22", "DEFAULT", "Normal", "2").
int DefaultFrameRateIndex();
int DefaultFontSizeIndex();
int DefaultCharsetIndex();
int DefaultStyleIndex();
int DefaultOutlineWidthIndex();

// True for the frame-rate items shown on the 720 x 480 frame (23976, 29970, 30000).
bool IsNtscFrameRateIndex(int index);
