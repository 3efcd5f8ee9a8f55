// The command line reads its words as every front end does (core/job/CommandOptions.h).
#pragma once

#include "cli/CliCommands.h"
#include "core/job/CommandOptions.h"

using TCliOptions = TCommandOptions;
