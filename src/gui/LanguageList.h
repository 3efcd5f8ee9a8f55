// The VobSub language list of the main window and the two-letter code taken from an item.
#pragma once

#include <string>
#include <vector>

// The 136 items in list order: code, one space, name in capitals (three carry a TAB and the code again).
const std::vector<std::string> &VobSubLanguageItems();

// The language code of an item: its first two characters (fewer when the text is shorter).
std::string VobSubLanguageCode(const std::string &item);

// Index of "el GREEK", the default language.
inline constexpr int kDefaultLanguageIndex = 41;
