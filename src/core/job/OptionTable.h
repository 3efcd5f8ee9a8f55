// Every option of the command line, declared once: name, values, default, help and the commands
// that take it. The command line's parser, value checks and --help read it; so can an options window.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The commands of the command line. The window does what convert does.
enum class TOptionCommand : unsigned char { Dump, Check, Render, Preview, Convert, Son2VobSub, Verify };

inline constexpr TOptionCommand kOptionCommands[] = {
    TOptionCommand::Dump,    TOptionCommand::Check,      TOptionCommand::Render, TOptionCommand::Preview,
    TOptionCommand::Convert, TOptionCommand::Son2VobSub, TOptionCommand::Verify};

// The commands that take an option.
class TOptionCommands {
public:
  constexpr TOptionCommands(std::initializer_list<TOptionCommand> commands) {
    for (const TOptionCommand command : commands) {
      m_bits |= Bit(command);
    }
  }
  constexpr bool Has(TOptionCommand command) const { return (m_bits & Bit(command)) != 0; }

private:
  static constexpr unsigned Bit(TOptionCommand command) { return 1u << static_cast<unsigned>(command); }
  unsigned m_bits = 0;
};

// Where the help lists an option: with the render options that every drawing command shares
// (font, size, frame rate...), with the command's own, or with the options of how a command
// reports (--quiet, --json), which belong to the command line alone.
enum class TOptionGroup { Render, Command, Output };

// What an option's value may be.
enum class TOptionValues {
  None,  // a flag: the option alone
  List,  // one of allowed, compared as written (or as the same whole number: "025000"), or as readValue reads it
  Range, // a whole number from min to max
  Text,  // any text; the command checks it (a file name, a colour of the method's list)
};

// Reads a value as people write it into the form the option's list holds ("29.97" and
// "30000/1001" give "29970", "cp1253" gives "GREEK"); nothing when the text names no value.
using TOptionValueReader = std::optional<std::string> (*)(std::string_view text);
// How the help writes one of the list's values ("29.97" for "29970").
using TOptionValueShower = std::string (*)(const std::string &value);

struct TOptionDeclaration {
  std::string name{};        // "--size"
  char shortName = 0;        // 'q' for "-q"; 0: none
  std::string placeholder{}; // "N", "NAME", "RRGGBB": what the help writes for the value; empty for a
                             // flag, and for a list or range that the help writes out ("2|3|4", "0..500")
  TOptionValues values = TOptionValues::None;
  std::vector<std::string> allowed{}; // List: the values in the order offered
  int min = 0;                        // Range: the smallest value
  int max = 0;                        // Range: the largest value
  std::string defaultValue{};         // taken when the option is absent; empty: no value is taken
  // Words the help adds to the default: after the value ("safe: FFE614"), instead of it ("off",
  // "Converted beside FILE"), or after "required" ("without --sample").
  std::string defaultNote{};
  bool required = false;
  TOptionCommands commands{};
  TOptionGroup group = TOptionGroup::Command;
  std::string help{}; // what the option does, without its values or default
  // The option counts only together with another one: a flag (onlyWith "--wrap") or one of the
  // values of a list (onlyWith "--format", onlyWithValues {"sup", "bdn"}); empty: always. An
  // options window offers it only then.
  std::string onlyWith{};
  std::vector<std::string> onlyWithValues{};
  TOptionValueReader readValue = nullptr; // List: absent, the value is compared as written
  TOptionValueShower showValue = nullptr; // List: absent, the help writes the values as held
  // List with readValue: what the reader takes beyond the list is taken too (an iconv encoding
  // besides the charset list's names).
  bool openList = false;
};

// Every option, in the order the help lists them. A name may have one row per set of commands
// ("--out" of render names a picture, of convert a base name); within a command names are unique.
const std::vector<TOptionDeclaration> &OptionTable();

// The options a command takes, in table order.
std::vector<const TOptionDeclaration *> OptionsOf(TOptionCommand command);
// The row of an option that the command takes; nullptr when it takes none of that name.
const TOptionDeclaration *FindOption(TOptionCommand command, std::string_view name);
// The row of a short option ('q' for -q) that the command takes; nullptr when it takes none.
const TOptionDeclaration *FindShortOption(TOptionCommand command, char shortName);
// The command's option whose name is nearest to a misspelt one ("--ouput" gives "--out"), when
// one is near enough to be meant; nullptr otherwise.
const TOptionDeclaration *NearestOption(TOptionCommand command, std::string_view name);
// The commands' names as the command line writes them ("dump", "son2vobsub").
const char *CommandName(TOptionCommand command);

// A value as the help writes it ("25" for the frame rate "25000").
std::string ShownValue(const TOptionDeclaration &option, const std::string &value);
// A list's values as the help writes them ("23.976", "24"... for the frame rates).
std::vector<std::string> ShownValues(const TOptionDeclaration &option);
// The value as the help writes it: the placeholder, else "2|3|4" or "0..500"; empty for a flag.
std::string OptionValueText(const TOptionDeclaration &option);
// The name with its value text: "--size N", "--outline 2|3|4", "--wrap".
std::string OptionSynopsis(const TOptionDeclaration &option);
// The help with the values a placeholder stands for: "font size in points: 10 12 ... 48".
std::string OptionDescription(const TOptionDeclaration &option);
// What the help says of the option's absence: "(default 22)", "(default FFFFFF; safe: FFE614)",
// "(default: off)", "(required)", "(required without --sample)"; empty when it says nothing.
std::string OptionDefaultText(const TOptionDeclaration &option);

// The value as the option's list or range holds it ("25000" for "025000"); nothing when the
// option does not take it. A text option takes any text, a flag none.
std::optional<std::string> AllowedValue(const TOptionDeclaration &option, const std::string &text);
