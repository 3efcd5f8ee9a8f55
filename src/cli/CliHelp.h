// The --help texts of quillcraft-cli: the usage of every command, and each command's options with
// their defaults.
#pragma once

#include <string>

#include "cli/CliCommands.h"

// The help of one command ("convert"); empty for a name that is no command.
std::string CommandHelp(const std::string &command);

// Every command's usage and the render options, for quillcraft-cli --help and under a usage error.
std::string UsageText();

// True when the words after the command ask for its help (--help or -h).
bool AsksForHelp(const CliArgs &args);
