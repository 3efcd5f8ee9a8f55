// A small "--name value" option reader shared by the sub-commands.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CliCommands.h"

// A usage mistake; the command prints it with the usage text and exits 2.
class TUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TCliOptions {
public:
  // valueOptions take one value ("--fps 25000"); flagOptions take none ("--sample").
  TCliOptions(const CliArgs &args, const std::set<std::string> &valueOptions,
              const std::set<std::string> &flagOptions = {});

  const std::vector<std::string> &Positional() const { return m_positional; }
  bool Has(const std::string &name) const;
  // The value of the option's last occurrence.
  std::string Value(const std::string &name, const std::string &fallback) const;
  // The values of every occurrence, in order ("--track en=a.srt --track fr=b.srt").
  std::vector<std::string> Values(const std::string &name) const;
  // The value as a whole number within [min, max], else a usage error naming the option.
  int IntValue(const std::string &name, int fallback, int min, int max) const;

private:
  std::vector<std::string> m_positional;
  std::map<std::string, std::vector<std::string>> m_values;
  std::set<std::string> m_flags;
};

// --out BASE of the commands that write a set of files named BASE + an extension: "" when absent.
// The base must name a file (not end in "/", ".", ".."), and its folder must already exist
// (TFileError naming the folder otherwise: it is not created).
std::string OutputBaseOption(const TCliOptions &options);
