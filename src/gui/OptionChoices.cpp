// The options window's choices and the command-line words they make.
#include "gui/OptionChoices.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace {

constexpr std::string_view kSetElsewhere[] = {"--fps",
                                              "--font",
                                              "--size",
                                              "--charset",
                                              "--style",
                                              "--outline",
                                              "--offset",
                                              "--margin-v",
                                              "--line-gap",
                                              "--lang",
                                              "--method",
                                              "--text-color",
                                              "--antialias-color",
                                              "--outline-color",
                                              "--out",
                                              "--track",
                                              "--name-after-input",
                                              "--out-dir",
                                              "--recursive"};

// The film's options (convert --video and what works on the film): the window's job reads no
// video, so it does not offer them.
constexpr std::string_view kFilmOptions[] = {"--video",    "--video-dir",     "--place",
                                             "--mux-into", "--default-track", "--track-name"};

const TOptionDeclaration *OfferedOption(const std::string &name) {
  if (IsSetElsewhereInTheWindow(name)) {
    return nullptr;
  }
  return FindOption(TOptionCommand::Convert, name);
}

} // namespace

bool IsSetElsewhereInTheWindow(const std::string &name) {
  // How the command line reports (--quiet, --json) is nothing the window offers.
  const TOptionDeclaration *option = FindOption(TOptionCommand::Convert, name);
  return std::find(std::begin(kSetElsewhere), std::end(kSetElsewhere), name) != std::end(kSetElsewhere) ||
         std::find(std::begin(kFilmOptions), std::end(kFilmOptions), name) != std::end(kFilmOptions) ||
         (option != nullptr && option->group == TOptionGroup::Output);
}

std::vector<const TOptionDeclaration *> TOptionChoices::Offered() {
  std::vector<const TOptionDeclaration *> offered;
  for (const TOptionDeclaration *option : OptionsOf(TOptionCommand::Convert)) {
    if (!IsSetElsewhereInTheWindow(option->name)) {
      offered.push_back(option);
    }
  }
  return offered;
}

std::string TOptionChoices::Value(const std::string &name) const {
  if (const auto it = m_values.find(name); it != m_values.end()) {
    return it->second;
  }
  const TOptionDeclaration *option = OfferedOption(name);
  if (option == nullptr || option->values == TOptionValues::None) {
    return {};
  }
  return option->defaultValue;
}

bool TOptionChoices::SetValue(const std::string &name, const std::string &value) {
  const TOptionDeclaration *option = OfferedOption(name);
  if (option == nullptr) {
    return false;
  }
  std::string taken;
  if (option->values == TOptionValues::None) {
    // "1" as written, and the words the settings file takes for true elsewhere; anything else is off.
    std::string word = value;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    taken = word == "1" || word == "TRUE" || word == "YES" || word == "Y" ? "1" : "";
  } else if (value.empty() && option->defaultValue.empty()) {
    taken = ""; // absent, as when the option is not given
  } else if (const std::optional<std::string> allowed = AllowedValue(*option, value)) {
    taken = *allowed;
  } else {
    return false;
  }
  const std::string before = Value(name);
  m_values[name] = taken;
  return before != taken;
}

bool TOptionChoices::Applies(const TOptionDeclaration &option) const {
  if (option.onlyWith.empty()) {
    return true;
  }
  const std::string other = Value(option.onlyWith);
  if (option.onlyWithValues.empty()) {
    return !other.empty();
  }
  return std::find(option.onlyWithValues.begin(), option.onlyWithValues.end(), other) != option.onlyWithValues.end();
}

std::vector<std::string> TOptionChoices::Words() const {
  std::vector<std::string> words;
  for (const TOptionDeclaration *option : Offered()) {
    if (!Applies(*option)) {
      continue;
    }
    const std::string value = Value(option->name);
    if (option->values == TOptionValues::None) {
      if (!value.empty()) {
        words.push_back(option->name);
      }
    } else if (!value.empty() && value != option->defaultValue) {
      words.push_back(option->name);
      words.push_back(value);
    }
  }
  return words;
}

std::string TOptionChoices::SettingsKey(const TOptionDeclaration &option) {
  return option.name.substr(option.name.find_first_not_of('-'));
}

void TOptionChoices::Restore(const std::function<std::optional<std::string>(const std::string &key)> &stored) {
  for (const TOptionDeclaration *option : Offered()) {
    if (const std::optional<std::string> value = stored(SettingsKey(*option))) {
      SetValue(option->name, *value);
    }
  }
}

void TOptionChoices::Save(const std::function<void(const std::string &key, const std::string &value)> &store) const {
  for (const TOptionDeclaration *option : Offered()) {
    const std::string value = Value(option->name);
    store(SettingsKey(*option), option->values == TOptionValues::None ? (value.empty() ? "0" : "1") : value);
  }
}
