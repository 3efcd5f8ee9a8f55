// Reading a command's words against the option table.
#include "core/job/CommandOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/common/Errors.h"

namespace {

// The refusal of an option the command does not take, with the option meant when one is near.
TUsageError UnknownOption(TOptionCommand command, const std::string &word) {
  std::string text = "unknown option " + word;
  const std::string name = word.substr(0, word.find('='));
  const TOptionDeclaration *nearest = nullptr;
  if (name.size() == 2) {
    // A short option the command lacks: the shortest long name of that letter ("-o": "--out").
    for (const TOptionDeclaration *option : OptionsOf(command)) {
      if (option->name.size() > 2 && option->name[2] == name[1] &&
          (nearest == nullptr || option->name.size() < nearest->name.size())) {
        nearest = option;
      }
    }
  } else if (name.rfind("--", 0) == 0) {
    nearest = NearestOption(command, name);
  } else {
    nearest = NearestOption(command, "-" + name); // "-out" for "--out"
  }
  if (nearest != nullptr) {
    text += "; did you mean " + nearest->name + "?";
  }
  return TUsageError(text);
}

} // namespace

TCommandOptions::TCommandOptions(TOptionCommand command, const std::vector<std::string> &args) : m_command(command) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &word = args[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true; // every word after it is a file, whatever it looks like
      continue;
    }
    // "-" alone is a word like a file's name; so is any word after "--".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      m_positional.push_back(word);
      continue;
    }
    const TOptionDeclaration *option = nullptr;
    std::optional<std::string> attached; // --name=VALUE
    if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      option = FindOption(command, std::string_view(word).substr(0, equals));
      if (equals != std::string::npos) {
        attached = word.substr(equals + 1);
      }
    } else if (word.size() == 2) {
      option = FindShortOption(command, word[1]);
    }
    if (option == nullptr) {
      throw UnknownOption(command, word);
    }
    if (option->values == TOptionValues::None) {
      if (attached) {
        throw TUsageError("option " + option->name + " takes no value, not '" + *attached + "'");
      }
      m_flags.insert(option->name);
      continue;
    }
    if (!attached) {
      if (i + 1 >= args.size()) {
        throw TUsageError("option " + option->name + " needs a value (" + option->name + " " +
                          OptionValueText(*option) + " or " + option->name + "=" + OptionValueText(*option) + ")");
      }
      attached = args[++i];
    }
    m_values[option->name].push_back(*attached);
  }
}

bool TCommandOptions::Has(const std::string &name) const {
  return m_values.count(name) || m_flags.count(name);
}

std::string TCommandOptions::Value(const std::string &name, const std::string &fallback) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second.back();
}

std::vector<std::string> TCommandOptions::Values(const std::string &name) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? std::vector<std::string>() : it->second;
}

const TOptionDeclaration &TCommandOptions::Declaration(const std::string &name) const {
  const TOptionDeclaration *option = FindOption(m_command, name);
  if (option == nullptr) {
    throw TQuillcraftError("the command takes no option " + name);
  }
  return *option;
}

std::string TCommandOptions::Checked(const std::string &name) const {
  const TOptionDeclaration &option = Declaration(name);
  const auto it = m_values.find(name);
  if (it == m_values.end()) {
    return option.defaultValue;
  }
  const std::string &text = it->second.back();
  if (std::optional<std::string> value = AllowedValue(option, text)) {
    return *value;
  }
  if (option.values == TOptionValues::Range) {
    throw TUsageError("option " + name + " takes a whole number from " + std::to_string(option.min) + " to " +
                      std::to_string(option.max) + ", not '" + text + "'");
  }
  const std::vector<std::string> shown = ShownValues(option);
  std::string refusal = "option " + name + " takes one of ";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    refusal += (i == 0 ? "" : ", ") + shown[i];
  }
  if (option.openList) {
    refusal += " or an encoding iconv reads";
  }
  refusal += ", not '" + text + "'";
  // Names are compared as written; say so when only the case is wrong.
  const auto sameLetters = [&text](const std::string &value) {
    return value.size() == text.size() && std::equal(value.begin(), value.end(), text.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  const auto written = std::find_if(option.allowed.begin(), option.allowed.end(), sameLetters);
  if (written != option.allowed.end()) {
    refusal += " (write " + *written + ")";
  }
  throw TUsageError(refusal);
}

int TCommandOptions::CheckedNumber(const std::string &name) const {
  const std::string value = Checked(name);
  int number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
    throw TQuillcraftError("option " + name + " has no number to take: '" + value + "'");
  }
  return number;
}

std::string OutputBaseOption(const TCommandOptions &options) {
  if (!options.Has("--out")) {
    return {};
  }
  const std::string base = options.Value("--out", "");
  const std::filesystem::path path(base);
  const std::string name = path.filename().string();
  if (base.empty() || name.empty() || name == "." || name == "..") {
    throw TUsageError("option --out takes a path and a file name without extension (--out films/film), not '" + base +
                      "'");
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw TFileError("Cannot write " + base + ": the folder " + folder.string() +
                     (std::filesystem::exists(folder, error) ? " is not a folder" : " does not exist"));
  }
  return base;
}
