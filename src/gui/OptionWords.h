// What the More options dialog calls each convert option and its values, in the user's words.
#pragma once

#include <string>
#include <vector>

#include "core/job/OptionTable.h"

// The dialog's pages, in the order of their tabs.
enum class TOptionPage { Result, Text, ShadowAndBox, Languages };

// One value of a list as the dialog offers it: the command line's value and the words shown.
struct TValueWords {
  std::string value{};
  std::string text{};
};

// How the dialog shows one option. An option of the table that this layer does not know yet is
// shown with its own name, help and values, on the page its group suggests.
struct TOptionWords {
  TOptionPage page = TOptionPage::Result;
  std::string label{};               // with its mnemonic: "F&ormat"
  std::string help{};                // plain text, never markup
  std::vector<TValueWords> values{}; // a list's values (a range's, when it reads better as a list)
  std::string suffix{};              // a number's unit: " px", " %"
  std::string zeroText{};            // a number box's words for its smallest value: "No shadow"
};

TOptionWords WordsOf(const TOptionDeclaration &option);
// The words shown for value of the option: "Blu-ray stream (.sup)" for sup; the value itself
// when the option has no words of its own for it.
std::string ValueText(const TOptionDeclaration &option, const std::string &value);
// The tab's caption, with its mnemonic.
std::string PageTitle(TOptionPage page);
