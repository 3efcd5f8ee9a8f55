// Option parsing for quillcraft-cli.
#include "cli/CliOptions.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "core/common/Errors.h"

TCliOptions::TCliOptions(const CliArgs &args, const std::set<std::string> &valueOptions,
                         const std::set<std::string> &flagOptions) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &word = args[i];
    if (word.size() > 2 && word.rfind("--", 0) == 0) {
      if (valueOptions.count(word)) {
        if (i + 1 >= args.size()) {
          throw TUsageError("option " + word + " needs a value");
        }
        m_values[word].push_back(args[++i]);
      } else if (flagOptions.count(word)) {
        m_flags.insert(word);
      } else {
        throw TUsageError("unknown option " + word);
      }
    } else {
      m_positional.push_back(word);
    }
  }
}

bool TCliOptions::Has(const std::string &name) const {
  return m_values.count(name) || m_flags.count(name);
}

std::string TCliOptions::Value(const std::string &name, const std::string &fallback) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second.back();
}

std::vector<std::string> TCliOptions::Values(const std::string &name) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? std::vector<std::string>() : it->second;
}

int TCliOptions::IntValue(const std::string &name, int fallback, int min, int max) const {
  auto it = m_values.find(name);
  if (it == m_values.end()) {
    return fallback;
  }
  const std::string &text = it->second.back();
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    throw TUsageError("option " + name + " takes a whole number from " + std::to_string(min) + " to " +
                      std::to_string(max) + ", not '" + text + "'");
  }
  return value;
}

std::string OutputBaseOption(const TCliOptions &options) {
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
