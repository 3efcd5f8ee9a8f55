// The fixed item lists of the main window.
#include "app/WindowLists.h"

// Holds the choices of the main window's pick-only lists, each built once on first call and handed
// out by reference. Position carries the meaning: the default indices in the header and the NTSC
// test below count from 0 into these lists, so inserting, removing or reordering an item means
// updating them too.
const std::vector<std::string> &FrameRateItems() {
  static const std::vector<std::string> items = {"23976", "24000", "25000", "29970", "30000"};
  return items;
}

const std::vector<std::string> &FontSizeItems() {
  // Default index 8 lands on "22"; a size added before it would shift the default to "21" or
  // lower.
  static const std::vector<std::string> items = {"10", "12", "14", "16", "18", "19", "20", "21", "22", "23", "24",
                                                 "25", "26", "28", "32", "36", "38", "40", "42", "44", "48"};
  return items;
}

const std::vector<std::string> &CharsetItems() {
  static const std::vector<std::string> items = {
      "ANSI",   "ARABIC", "BALTIC", "CHINESEBIG5", "DEFAULT", "EASTEUROPE", "GB2312", "GREEK", "HANGEUL",
      "HEBREW", "JOHAB",  "MAC",    "OEM",         "RUSSIAN", "SHIFTJIS",   "SYMBOL", "THAI",  "TURKISH"};
  return items;
}

const std::vector<std::string> &StyleItems() {
  static const std::vector<std::string> items = {
      "Normal", "Bold", "Italic", "Underline", "Bold+Italic", "Bold+Under", "Bold+It+Und", "Italic+Under", "StrikeOut"};
  return items;
}

const std::vector<std::string> &OutlineWidthItems() {
  static const std::vector<std::string> items = {"2", "3", "4"};
  return items;
}

// Tied to the order of FrameRateItems: 0, 3 and 4 are "23976", "29970" and "30000". Any other
// index, including -1, gives false.
bool IsNtscFrameRateIndex(int index) {
  return index == 0 || index == 3 || index == 4;
}
