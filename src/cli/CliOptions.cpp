// Option parsing for quillcraft-cli.
#include "cli/CliOptions.h"

#include <charconv>

TCliOptions::TCliOptions(const CliArgs &args, const std::set<std::string> &valueOptions,
                         const std::set<std::string> &flagOptions) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &word = args[i];
    if (word.size() > 2 && word.rfind("--", 0) == 0) {
      if (valueOptions.count(word)) {
        if (i + 1 >= args.size()) {
          throw TUsageError("option " + word + " needs a value");
        }
        m_values[word] = args[++i];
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

bool TCliOptions::Has(const std::string &name) const { return m_values.count(name) || m_flags.count(name); }

std::string TCliOptions::Value(const std::string &name, const std::string &fallback) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second;
}

int TCliOptions::IntValue(const std::string &name, int fallback, int min, int max) const {
  auto it = m_values.find(name);
  if (it == m_values.end()) {
    return fallback;
  }
  const std::string &text = it->second;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    throw TUsageError("option " + name + " takes a whole number from " + std::to_string(min) + " to " +
                      std::to_string(max) + ", not '" + text + "'");
  }
  return value;
}
