// The --help texts of quillcraft-cli, made from the option table: every command's usage, and each
// command's options with their values and defaults.
#include "cli/CliHelp.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/CliJson.h"
#include "cli/CliReport.h"
#include "core/job/OptionTable.h"
#include "generated_version.h"

namespace {

constexpr std::size_t kLineWidth = 95;     // no help line is longer, unless a single word is
constexpr std::size_t kRenderColumn = 39;  // where the descriptions of the render options start
constexpr std::size_t kCommandColumn = 25; // where the descriptions of a command's own options start
constexpr std::size_t kUsageIndent = 17;   // continuation lines of a command in the usage of all

// What the option table does not say about a command: its name, what it works on and what it does.
struct TCommandText {
  TOptionCommand command;
  const char *name;
  // The ways to call it: its input words and the options that choose between the ways; the
  // required options it does not name follow. The second may be nullptr.
  const char *forms[2];
  const char *description; // whole lines
};

const TCommandText kCommandTexts[] = {
    {TOptionCommand::Dump,
     "dump",
     {"FILE", nullptr},
     "Prints one line per entry: number, start frame, end frame and the three text lines, TAB-separated.\n"},
    {TOptionCommand::Check,
     "check",
     {"FILE", nullptr},
     "Checks that every line of FILE is narrower than 680 pixels in the chosen font.\n"},
    {TOptionCommand::Render,
     "render",
     {"FILE", nullptr},
     "Writes the 8-bit picture of one entry and prints its Display_Area.\n"},
    {TOptionCommand::Preview,
     "preview",
     {"(FILE --entry N | --sample)", nullptr},
     "Draws a subtitle over the frame picture in the key colours the window shows.\n"},
    {TOptionCommand::Convert,
     "convert",
     {"FILE...", "--track CODE=FILE --track CODE=FILE..."},
     "Converts each FILE into a VobSub pair, Converted.idx + Converted.sub beside it; with --track,\n"
     "several files into one pair with one subtitle stream per language.\n"},
    {TOptionCommand::Son2VobSub,
     "son2vobsub",
     {"SCRIPT", nullptr},
     "Runs the encoder alone: a son script, its palette file and its BMP pictures become OUT.idx\n"
     "and OUT.sub.\n"},
    {TOptionCommand::Verify,
     "verify",
     {"FILE...", nullptr},
     "Checks each Blu-ray subtitle stream (.sup), VobSub pair (.idx with its .sub) or BDN XML script\n"
     "(.xml with its pictures) against its format's rules and a profile's, whoever wrote it; prints\n"
     "every finding with its time, rule and profile. Decoding times that are all zero or all equal to\n"
     "the presentation times (as muxers write them) are derived by the decoder model, with a note.\n"
     "Exit 0: clean, 1: findings (or a file that cannot be read).\n"},
};

// Whether a form names the option ("--entry" in "(FILE --entry N | --sample)").
bool Names(std::string_view form, const std::string &name) {
  for (std::size_t at = form.find(name); at != std::string_view::npos; at = form.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if (end == form.size() || form[end] == ' ' || form[end] == ')' || form[end] == ']') {
      return true;
    }
  }
  return false;
}

bool NamedByAForm(const TCommandText &text, const TOptionDeclaration &option) {
  return std::any_of(std::begin(text.forms), std::end(text.forms),
                     [&option](const char *form) { return form != nullptr && Names(form, option.name); });
}

bool TakesRenderOptions(TOptionCommand command) {
  const std::vector<const TOptionDeclaration *> options = OptionsOf(command);
  return std::any_of(options.begin(), options.end(),
                     [](const TOptionDeclaration *option) { return option->group == TOptionGroup::Render; });
}

// The command's own options that a call may leave out and its forms do not name.
std::vector<const TOptionDeclaration *> OptionalOwnOptions(const TCommandText &text) {
  std::vector<const TOptionDeclaration *> optional;
  for (const TOptionDeclaration *option : OptionsOf(text.command)) {
    if (option->group == TOptionGroup::Command && !option->required && !NamedByAForm(text, *option)) {
      optional.push_back(option);
    }
  }
  return optional;
}

// The required options that the forms leave unnamed, as the usage writes them.
std::vector<std::string> RequiredOptionWords(const TCommandText &text) {
  std::vector<std::string> words;
  for (const TOptionDeclaration *option : OptionsOf(text.command)) {
    if (option->required && !NamedByAForm(text, *option)) {
      words.push_back(OptionSynopsis(*option));
    }
  }
  return words;
}

// The items after the line's start, separated as given and broken into lines of at most
// kLineWidth; continuation lines start with indent spaces. An item is never broken.
std::string Wrapped(std::string line, const std::vector<std::string> &items, std::string_view separator,
                    std::size_t indent) {
  std::string text;
  bool lineHasItem = false;
  for (const std::string &item : items) {
    if (lineHasItem && line.size() + separator.size() + item.size() > kLineWidth) {
      text += line + "\n";
      line = std::string(indent, ' ');
      lineHasItem = false;
    }
    line += (lineHasItem ? std::string(separator) : std::string()) + item;
    lineHasItem = true;
  }
  return text + line + "\n";
}

std::vector<std::string> Words(const std::string &text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) {
      words.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return words;
}

// One entry of an option list: the option and its value at the left, its description from the
// column on; a left side too long for the column stands on a line of its own.
std::string OptionEntry(const TOptionDeclaration &option, std::size_t column) {
  std::string left = std::string(option.shortName != 0 ? "  -" + std::string(1, option.shortName) + ", " : "  ") +
                     OptionSynopsis(option);
  std::string text;
  if (left.size() + 1 > column) {
    text = left + "\n";
    left.clear();
  }
  left.resize(column, ' ');
  std::vector<std::string> words = Words(OptionDescription(option));
  // The default stays on one line: "(default Normal)", not "(default" and "Normal)".
  if (std::string defaultText = OptionDefaultText(option); !defaultText.empty()) {
    words.push_back(std::move(defaultText));
  }
  return text + Wrapped(left, words, " ", column);
}

std::string OptionList(TOptionCommand command, TOptionGroup group, std::size_t column) {
  std::string text;
  for (const TOptionDeclaration *option : OptionsOf(command)) {
    if (option->group == group) {
      text += OptionEntry(*option, column);
    }
  }
  return text;
}

// A usage entry of an option that may be left out: "[--method pc|dvd (pc)]"; the default is
// shown when it is one plain value.
std::string OptionalItem(const TOptionDeclaration &option) {
  const bool plainDefault = !option.defaultValue.empty() && option.defaultNote.empty();
  return "[" + OptionSynopsis(option) + (plainDefault ? " (" + ShownValue(option, option.defaultValue) + ")" : "") +
         "]";
}

} // namespace

std::string CommandHelp(const std::string &command) {
  const auto *text = std::find_if(std::begin(kCommandTexts), std::end(kCommandTexts),
                                  [&command](const TCommandText &entry) { return command == entry.name; });
  if (text == std::end(kCommandTexts)) {
    return {};
  }
  const bool takesRenderOptions = TakesRenderOptions(text->command);
  const bool hasOptionalOwn = !OptionalOwnOptions(*text).empty();
  std::string help;
  for (const char *form : text->forms) {
    if (form == nullptr) {
      continue;
    }
    std::vector<std::string> items{form};
    for (std::string &word : RequiredOptionWords(*text)) {
      items.push_back(std::move(word));
    }
    if (hasOptionalOwn) {
      items.emplace_back("[options]");
    }
    if (takesRenderOptions) {
      items.emplace_back("[render options]");
    }
    const std::string lead = std::string(help.empty() ? "usage: " : "       ") + "quillcraft-cli " + text->name + " ";
    help += Wrapped(lead, items, " ", lead.size());
  }
  help += text->description;
  const std::string own = OptionList(text->command, TOptionGroup::Command, kCommandColumn);
  if (!own.empty()) {
    help += "options:\n" + own;
  }
  if (takesRenderOptions) {
    help += "render options:\n" + OptionList(text->command, TOptionGroup::Render, kRenderColumn);
  }
  help += "output options:\n" + OptionList(text->command, TOptionGroup::Output, kCommandColumn);
  help += "  -h, --help             this help\n";
  help += "An option's value follows it or an = (--fps 25, --fps=25); -- ends the options.\n";
  help += kExitStatusText;
  return help;
}

std::string UsageText() {
  std::string usage = "usage:\n";
  std::vector<std::string> renderItems;
  for (const TCommandText &text : kCommandTexts) {
    std::string forms;
    for (const char *form : text.forms) {
      if (form != nullptr) {
        forms += (forms.empty() ? "" : " | ") + std::string(form);
      }
    }
    if (text.forms[1] != nullptr) {
      forms = "(" + forms + ")";
    }
    std::vector<std::string> items{forms};
    for (std::string &word : RequiredOptionWords(text)) {
      items.push_back(std::move(word));
    }
    if (TakesRenderOptions(text.command)) {
      items.emplace_back("[render options]");
    }
    for (const TOptionDeclaration *option : OptionalOwnOptions(text)) {
      items.push_back(OptionalItem(*option));
    }
    usage += Wrapped("  quillcraft-cli " + std::string(text.name) + " ", items, " ", kUsageIndent);
  }
  // The render options are the same for every command that takes them; the first one's are shown.
  const auto *drawing = std::find_if(std::begin(kCommandTexts), std::end(kCommandTexts),
                                     [](const TCommandText &text) { return TakesRenderOptions(text.command); });
  for (const TOptionDeclaration *option : OptionsOf(drawing->command)) {
    if (option->group == TOptionGroup::Render) {
      const bool hasDefault = !option->defaultValue.empty();
      renderItems.push_back(OptionSynopsis(*option) +
                            (hasDefault ? " (" + ShownValue(*option, option->defaultValue) + ")" : ""));
    }
  }
  const std::string renderLead = "render options: ";
  usage += Wrapped(renderLead, renderItems, "  ", renderLead.size());
  usage += "Every command takes -q/--quiet; convert, check, verify and dump take --json (JSON lines).\n";
  usage += "quillcraft-cli COMMAND --help lists every option of a command with its default;\n";
  usage += "quillcraft-cli --help-json describes every command and option as JSON.\n";
  usage += kExitStatusText;
  return usage;
}

const char *const kExitStatusText =
    "Exit status: 0 done (verify: clean), 1 refused or unreadable input (verify: findings), 2 usage\n"
    "error, 128+N stopped by signal N (130 for SIGINT, 143 for SIGTERM).\n";

namespace {

const char *ValuesKind(TOptionValues values) {
  switch (values) {
  case TOptionValues::None:
    return "flag";
  case TOptionValues::List:
    return "list";
  case TOptionValues::Range:
    return "range";
  case TOptionValues::Text:
    return "text";
  }
  return "";
}

const char *GroupName(TOptionGroup group) {
  switch (group) {
  case TOptionGroup::Render:
    return "render";
  case TOptionGroup::Command:
    return "command";
  case TOptionGroup::Output:
    return "output";
  }
  return "";
}

std::string OptionJson(const TOptionDeclaration &option) {
  TJsonObject json;
  json.Add("name", option.name)
      .AddTextOrNull("short", option.shortName != 0 ? "-" + std::string(1, option.shortName) : std::string())
      .Add("values", ValuesKind(option.values))
      .AddTextOrNull("placeholder", option.placeholder);
  if (option.values == TOptionValues::List) {
    json.Add("allowed", option.allowed).Add("shown", ShownValues(option)).Add("open", option.openList);
  }
  if (option.values == TOptionValues::Range) {
    json.Add("min", option.min).Add("max", option.max);
  }
  json.AddTextOrNull("default", option.defaultValue)
      .AddTextOrNull("defaultNote", option.defaultNote)
      .Add("required", option.required)
      .Add("group", GroupName(option.group))
      .Add("help", OptionDescription(option))
      .AddTextOrNull("onlyWith", option.onlyWith)
      .Add("onlyWithValues", option.onlyWithValues);
  return json.Text();
}

} // namespace

std::string HelpJson() {
  std::string commands;
  for (const TCommandText &text : kCommandTexts) {
    std::vector<std::string> forms;
    for (const char *form : text.forms) {
      if (form != nullptr) {
        forms.emplace_back(form);
      }
    }
    std::string options;
    for (const TOptionDeclaration *option : OptionsOf(text.command)) {
      options += (options.empty() ? "" : ",") + OptionJson(*option);
    }
    TJsonObject command;
    command.Add("name", text.name)
        .Add("forms", forms)
        .Add("description", std::string(text.description))
        .Add("json", FindOption(text.command, "--json") != nullptr)
        .AddJson("options", "[" + options + "]");
    commands += (commands.empty() ? "" : ",") + command.Text();
  }
  return TJsonObject()
             .Add("schema", "quillcraft-cli-help")
             .Add("version", kJsonSchemaVersion)
             .Add("program", kQuillcraftVersion)
             .AddJson("commands", "[" + commands + "]")
             .AddJson("exitStatuses", TJsonObject()
                                          .Add("0", "done; verify: every file clean")
                                          .Add("1", "an input refused or unreadable; verify: findings")
                                          .Add("2", "a usage error: an unknown option, a value outside its list")
                                          .Add("128+N", "stopped by signal N; unfinished files removed")
                                          .Text())
             .Text() +
         "\n";
}

std::string NearestCommandText(const std::string &word) {
  for (const TCommandText &text : kCommandTexts) {
    const std::string name = text.name;
    // A slip of a letter or two, or the start of the name.
    std::size_t same = 0;
    while (same < word.size() && same < name.size() && word[same] == name[same]) {
      ++same;
    }
    const bool near = (word.size() >= 3 && name.rfind(word, 0) == 0) ||
                      (same >= 2 && word.size() + 2 >= name.size() && word.size() <= name.size() + 2);
    if (near) {
      return std::string("; did you mean ") + text.name + "?";
    }
  }
  return {};
}

bool AsksForHelp(const CliArgs &args) {
  // After "--" every word is a file, "--help" too.
  return std::any_of(args.begin(), std::find(args.begin(), args.end(), std::string("--")),
                     [](const std::string &word) { return word == "--help" || word == "-h"; });
}
