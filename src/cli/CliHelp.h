// The --help text of each quillcraft-cli command: every option with its default.
#pragma once

#include <string>

#include "cli/CliCommands.h"

// The help of one command ("convert"); empty for a name that is no command.
std::string CommandHelp(const std::string &command);

// True when the words after the command ask for its help (--help or -h).
bool AsksForHelp(const CliArgs &args);
