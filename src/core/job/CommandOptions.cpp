// Reading a command's words against the option table.
#include "core/job/CommandOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/common/Errors.h"

TCommandOptions::TCommandOptions(TOptionCommand command, const std::vector<std::string> &args) : m_command(command) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &word = args[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true; // every word after it is a file, whatever it looks like
      continue;
    }
    if (!optionsEnded && word.size() > 2 && word.rfind("--", 0) == 0) {
      const TOptionDeclaration *option = FindOption(command, word);
      if (option == nullptr) {
        throw TUsageError("unknown option " + word);
      }
      if (option->values == TOptionValues::None) {
        m_flags.insert(word);
      } else {
        if (i + 1 >= args.size()) {
          throw TUsageError("option " + word + " needs a value");
        }
        m_values[word].push_back(args[++i]);
      }
    } else {
      m_positional.push_back(word);
    }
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
  std::string refusal = "option " + name + " takes one of ";
  for (std::size_t i = 0; i < option.allowed.size(); ++i) {
    refusal += (i == 0 ? "" : ", ") + option.allowed[i];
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
