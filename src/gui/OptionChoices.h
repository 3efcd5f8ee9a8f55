// The window's choices of the convert options that its own controls do not set, kept as the
// values the command line would be given, and the words they make.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/job/OptionTable.h"

// Convert's options that the main window sets with controls of its own (frame rate, font, size,
// charset, style, outline, offsets, language, colours), that the options window sets with a row
// of its own (the result's name, the extra tracks), or that only name results of several inputs
// (a batch names each result after its input), and the film's options (--video, --mux-into...),
// which the window's job does not read.
bool IsSetElsewhereInTheWindow(const std::string &name);

class TOptionChoices {
public:
  // Every option the options window offers, in the table's order: each option convert takes
  // but those set elsewhere in the window.
  static std::vector<const TOptionDeclaration *> Offered();

  // The value chosen: "1" for a flag that is set and "" for one that is not; for the others the
  // table's default unless another value was chosen ("" for an option without a default: absent).
  std::string Value(const std::string &name) const;
  // Sets a value; one the option's list or range does not hold (a settings file of another
  // version) is ignored. A flag is set by "1" (or TRUE, YES, Y), any other value clears it.
  // Returns true when the value changed.
  bool SetValue(const std::string &name, const std::string &value);
  // True when the option counts with the other choices (onlyWith of the table).
  bool Applies(const TOptionDeclaration &option) const;
  // Back to every option's default.
  void Reset() { m_values.clear(); }

  // The words of the options that count and differ from their defaults, as the command line is
  // given them: "--format sup --resolution 720 --wrap".
  std::vector<std::string> Words() const;

  // The settings file's keys: the option's name without its dashes ("format", "wrap").
  static std::string SettingsKey(const TOptionDeclaration &option);
  void Restore(const std::function<std::optional<std::string>(const std::string &key)> &stored);
  void Save(const std::function<void(const std::string &key, const std::string &value)> &store) const;

private:
  std::map<std::string, std::string> m_values; // only the options whose value was chosen
};
