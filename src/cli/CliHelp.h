// The --help texts of quillcraft-cli: the usage of every command, and each command's options with
// their defaults.
#pragma once

#include <string>

#include "cli/CliCommands.h"

// The help of one command ("convert"); empty for a name that is no command.
std::string CommandHelp(const std::string &command);

// Every command's usage and the render options, for quillcraft-cli --help and under a usage error.
std::string UsageText();

// Every command and its options as one JSON document, from the option table, for programs
// that drive the command line (quillcraft-cli --help-json).
std::string HelpJson();

// "; did you mean convert?" for a word near one command's name; empty otherwise.
std::string NearestCommandText(const std::string &word);

// The exit statuses, as every help text ends.
extern const char *const kExitStatusText;

// True when the words after the command ask for its help (--help or -h).
bool AsksForHelp(const CliArgs &args);
