// The option table: what every parser, help text and options window relies on it to hold.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "core/colour/ColourModel.h"
#include "core/job/OptionTable.h"
#include "core/render/MarkupMode.h"
#include "core/render/NameTables.h"
#include "core/sup/SupWriter.h"

namespace {

// The words of a help text, split at spaces and at the "|" of a value list.
std::set<std::string> HelpWords(const TOptionDeclaration &option) {
  // Synopsis and description are joined, so a value counts as documented when either of them shows
  // it.
  std::string text = OptionSynopsis(option) + " " + OptionDescription(option);
  for (char &c : text) {
    // Only the bar becomes a space: "4:3|16:9" yields the words "4:3" and "16:9". Other
    // punctuation stays attached, so a value followed by a comma in the text is a different word
    // from the bare value.
    c = c == '|' ? ' ' : c;
  }
  std::set<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) {
    words.insert(word);
  }
  return words;
}

// The first loop checks each declaration on its own, the second checks the table as one command
// sees it. Names need to be unique only within a command: --fps has one declaration for convert
// and another for verify, with different lists.
TEST(OptionTable, EachCommandTakesEveryNameOnceAndTheHelpCanWriteEveryOption) {
  for (const TOptionDeclaration &option : OptionTable()) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(option.name.rfind("--", 0), 0u) << option.name;
    EXPECT_FALSE(option.help.empty()) << option.name;
    EXPECT_FALSE(OptionDefaultText(option).empty()) << option.name << ": says neither its default nor required";
    if (option.values == TOptionValues::None) {
      EXPECT_TRUE(option.placeholder.empty() && option.allowed.empty() && option.defaultValue.empty())
          << option.name << ": a flag takes no value";
    } else {
      EXPECT_FALSE(OptionValueText(option).empty()) << option.name << ": the help would show no value";
    }
    // Comparing the two conditions checks both directions: a list option must offer values, and an
    // option of another kind must not carry any.
    EXPECT_EQ(option.values == TOptionValues::List, !option.allowed.empty()) << option.name;
    if (option.values == TOptionValues::Range) {
      EXPECT_LT(option.min, option.max) << option.name;
    }
  }
  for (const TOptionCommand command : kOptionCommands) {
    std::set<std::string> names;
    for (const TOptionDeclaration *option : OptionsOf(command)) {
      EXPECT_TRUE(names.insert(option->name).second)
          << option->name << " twice for command " << static_cast<int>(command);
      // This compares addresses, not contents: the lookup by name must lead to the very
      // declaration that the command's listing holds.
      EXPECT_EQ(FindOption(command, option->name), option);
    }
    // Without this check a command with no options would pass, since the loop above would have
    // nothing to test.
    EXPECT_FALSE(names.empty()) << "command " << static_cast<int>(command);
  }
}

TEST(OptionTable, EveryDefaultIsOneOfTheOptionsValues) {
  for (const TOptionDeclaration &option : OptionTable()) {
    // An empty default means that there is none, as with flags and required options.
    if (option.defaultValue.empty()) {
      continue;
    }
    EXPECT_FALSE(option.required) << option.name << ": a required option has no default";
    // AllowedValue returns the stored form of a text, or nothing when it refuses it. A default
    // must therefore be allowed and already be in that form: a frame rate default of "25" would
    // fail, because it comes back as "25000".
    EXPECT_EQ(AllowedValue(option, option.defaultValue), option.defaultValue) << option.name;
  }
}

TEST(OptionTable, EveryValueOfAListIsWrittenInTheHelp) {
  for (const TOptionDeclaration &option : OptionTable()) {
    const std::set<std::string> words = HelpWords(option);
    for (const std::string &value : option.allowed) {
      // As people write it: frame rates as frames per second ("29.97" for "29970").
      EXPECT_TRUE(words.count(ShownValue(option, value))) << option.name << " " << value << " is not in its help";
      // Each listed value must come back unchanged, so checking a value a second time cannot alter
      // it.
      EXPECT_EQ(AllowedValue(option, value), value) << option.name << " " << value;
    }
  }
}

// A command takes either the whole render group or none of it. A render option added for just some
// of the drawing commands fails here.
TEST(OptionTable, RenderOptionsAreTakenByTheSameCommands) {
  std::set<std::string> renderNames;
  for (const TOptionDeclaration &option : OptionTable()) {
    if (option.group == TOptionGroup::Render) {
      renderNames.insert(option.name);
    }
  }
  for (const TOptionCommand command : kOptionCommands) {
    std::set<std::string> taken;
    for (const TOptionDeclaration *option : OptionsOf(command)) {
      if (option->group == TOptionGroup::Render) {
        taken.insert(option->name);
      }
    }
    EXPECT_TRUE(taken.empty() || taken == renderNames) << "command " << static_cast<int>(command);
  }
}

// The commands hand a checked value straight to the core, so every value a list offers must be
// one the core knows.
TEST(OptionTable, ListValuesAreTheOnesTheCoreUnderstands) {
  // The core's lookups differ in signature and result, so each row wraps its own as a yes or no
  // question about one text.
  const struct {
    TOptionCommand command;
    const char *name;
    std::function<bool(const std::string &)> known;
  } lists[] = {
      {TOptionCommand::Check, "--charset", IsCharsetName},
      {TOptionCommand::Check, "--style", IsStyleName},
      {TOptionCommand::Check, "--markup",
       [](const std::string &name) {
         // The lookup needs somewhere to write the mode, but only its return value counts here.
         TMarkupMode mode{};
         return MarkupModeFromName(name, mode);
       }},
      {TOptionCommand::Convert, "--method",
       [](const std::string &name) { return ColourMethodFromName(name).has_value(); }},
      {TOptionCommand::Convert, "--resolution",
       [](const std::string &lines) { return SupFrameOfLines(std::stoi(lines)).has_value(); }},
  };
  for (const auto &list : lists) {
    const TOptionDeclaration *option = FindOption(list.command, list.name);
    ASSERT_NE(option, nullptr) << list.name;
    // An empty list would let the loop below pass without asking the core anything.
    ASSERT_FALSE(option->allowed.empty()) << list.name;
    for (const std::string &value : option->allowed) {
      // The check runs one way: the core may know names that the list does not offer.
      EXPECT_TRUE(list.known(value)) << list.name << " " << value;
    }
  }
}

// Each row gives a typed text and the stored form expected back. Ranges include their ends (500
// passes, 501 does not) and numbers lose leading zeros ("022" gives "22"). Frame rates become
// thousandths of a frame per second: 24000/1001 is about 23.976, so it gives "23976", as does the
// rounded "23.98". Charset names ignore case, and aliases such as "CP1253" turn into the list's
// own name.
TEST(OptionTable, AllowedValueTakesTheListsAndRangesValuesOnly) {
  const struct {
    TOptionCommand command;
    const char *name;
    const char *text;
    const char *expected; // nullptr: refused
  } cases[] = {
      {TOptionCommand::Check, "--size", "22", "22"},
      {TOptionCommand::Check, "--size", "022", "22"},
      {TOptionCommand::Check, "--size", "30", nullptr},
      {TOptionCommand::Check, "--size", "22x", nullptr},
      {TOptionCommand::Check, "--size", "", nullptr},
      {TOptionCommand::Check, "--style", "Bold+Italic", "Bold+Italic"},
      {TOptionCommand::Check, "--style", "bold", nullptr},
      {TOptionCommand::Check, "--aspect", "16:9", "16:9"},
      {TOptionCommand::Check, "--aspect", "21:9", nullptr},
      {TOptionCommand::Check, "--offset", "0", "0"},
      {TOptionCommand::Check, "--offset", "500", "500"},
      {TOptionCommand::Check, "--offset", "501", nullptr},
      {TOptionCommand::Check, "--line-gap", "-14", "-14"},
      {TOptionCommand::Check, "--line-gap", "-15", nullptr},
      {TOptionCommand::Check, "--line-gap", "+3", nullptr},
      {TOptionCommand::Check, "--wrap", "", nullptr},
      {TOptionCommand::Convert, "--lang", "anything", "anything"},
      {TOptionCommand::Dump, "--fps", "29970", "29970"},
      {TOptionCommand::Dump, "--fps", "25", "25000"},
      {TOptionCommand::Check, "--fps", "23.976", "23976"},
      {TOptionCommand::Check, "--fps", "23.98", "23976"},
      {TOptionCommand::Check, "--fps", "24000/1001", "23976"},
      {TOptionCommand::Check, "--fps", "23976", "23976"},
      {TOptionCommand::Check, "--fps", "24", "24000"},
      {TOptionCommand::Check, "--fps", "29.97", "29970"},
      {TOptionCommand::Check, "--fps", "30000/1001", "29970"},
      {TOptionCommand::Check, "--fps", "30", "30000"},
      {TOptionCommand::Check, "--fps", "50", nullptr}, // no DVD frame rate
      {TOptionCommand::Check, "--fps", "25/0", nullptr},
      {TOptionCommand::Check, "--fps", "-25", nullptr},
      {TOptionCommand::Check, "--fps", "25fps", nullptr},
      {TOptionCommand::Verify, "--fps", "50", "50000"},
      {TOptionCommand::Verify, "--fps", "59.94", "59940"},
      {TOptionCommand::Verify, "--fps", "60000/1001", "59940"},
      {TOptionCommand::Son2VobSub, "--fps", "29.97", "29970"},
      {TOptionCommand::Check, "--charset", "GREEK", "GREEK"},
      {TOptionCommand::Check, "--charset", "greek", "GREEK"},
      {TOptionCommand::Check, "--charset", "windows-1253", "GREEK"},
      {TOptionCommand::Check, "--charset", "CP1253", "GREEK"},
      {TOptionCommand::Check, "--charset", "shift_jis", "SHIFTJIS"},
      {TOptionCommand::Check, "--charset", "latin1", "ANSI"},
      // Encodings the list has no charset of are read in themselves.
      {TOptionCommand::Check, "--charset", "iso-8859-7", "ISO-8859-7"},
      {TOptionCommand::Check, "--charset", "koi8-r", "KOI8-R"},
      {TOptionCommand::Check, "--charset", "utf-16", nullptr},
      {TOptionCommand::Check, "--charset", "klingon", nullptr},
      {TOptionCommand::Son2VobSub, "--height", "480", "480"},
      {TOptionCommand::Son2VobSub, "--height", "500", nullptr},
  };
  for (const auto &c : cases) {
    // The command is part of the lookup because the answer can depend on it: a frame rate of "50"
    // is refused for check but gives "50000" for verify.
    const TOptionDeclaration *option = FindOption(c.command, c.name);
    ASSERT_NE(option, nullptr) << c.name;
    const std::optional<std::string> value = AllowedValue(*option, c.text);
    // Refusals are handled first, since a std::string must not be built from a null pointer.
    if (c.expected == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.name << " '" << c.text << "' gave '" << value.value_or("") << "'";
    } else {
      // The optionals are compared whole, so an unexpected refusal fails this row and the loop
      // goes on, without reading an empty optional.
      EXPECT_EQ(value, std::optional<std::string>(c.expected)) << c.name << " '" << c.text << "'";
    }
  }
}

TEST(OptionTable, OneNameMeansWhatItsCommandSays) {
  // --fps is the DVD rates for the drawing commands and the encoder, the Blu-ray ones for verify.
  EXPECT_EQ(FindOption(TOptionCommand::Convert, "--fps")->allowed,
            FindOption(TOptionCommand::Son2VobSub, "--fps")->allowed);
  // The sizes are fixed as well, because the comparison above would still hold if both lists lost
  // the same rate.
  EXPECT_EQ(FindOption(TOptionCommand::Convert, "--fps")->allowed.size(), 5u);
  EXPECT_EQ(FindOption(TOptionCommand::Verify, "--fps")->allowed.size(), 6u);
  // A name that exists for other commands is still not found for a command that does not take it.
  EXPECT_EQ(FindOption(TOptionCommand::Dump, "--size"), nullptr);
  EXPECT_EQ(FindOption(TOptionCommand::Check, "--method"), nullptr);
}

} // namespace
