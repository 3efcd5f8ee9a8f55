// The words of one command read against the option table: the command line's arguments, or the
// words a window builds from its controls, so that both take every option the same way.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/job/OptionTable.h"

// A usage mistake: an option the command does not take, a value outside its list or range, or two
// options that do not go together. The command line prints it with the usage text and exits 2;
// the window shows it.
class TUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The words of one command: its options, as the option table declares them for the command, and
// the other words in order.
class TCommandOptions {
public:
  TCommandOptions(TOptionCommand command, const std::vector<std::string> &args);

  const std::vector<std::string> &Positional() const { return m_positional; }
  bool Has(const std::string &name) const;
  // The value of the option's last occurrence.
  std::string Value(const std::string &name, const std::string &fallback) const;
  // The values of every occurrence, in order ("--track en=a.srt --track fr=b.srt").
  std::vector<std::string> Values(const std::string &name) const;
  // The value of the option's last occurrence, or the table's default when absent, checked
  // against the option's list or range: a usage error naming the option and what it takes
  // otherwise. A number comes back as the list writes it ("25000" for "025000").
  std::string Checked(const std::string &name) const;
  // Checked as a whole number, for an option of numbers.
  int CheckedNumber(const std::string &name) const;

private:
  const TOptionDeclaration &Declaration(const std::string &name) const;

  TOptionCommand m_command;
  std::vector<std::string> m_positional;
  std::map<std::string, std::vector<std::string>> m_values;
  std::set<std::string> m_flags;
};

// --out BASE of the commands that write a set of files named BASE + an extension: "" when absent.
// The base must name a file (not end in "/", ".", ".."), and its folder must already exist
// (TFileError naming the folder otherwise: it is not created).
std::string OutputBaseOption(const TCommandOptions &options);
