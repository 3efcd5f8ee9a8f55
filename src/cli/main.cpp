// quillcraft-cli: the command-line front end; dispatches to one sub-command.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliHelp.h"
#include "cli/CliOptions.h"
#include "cli/CliRenderOptions.h"
#include "cli/CliSignals.h"
#include "core/common/Errors.h"
#include "core/common/StopRequest.h"
#include "generated_version.h"

namespace {

struct CommandEntry {
  const char *name;
  int (*run)(const CliArgs &);
};

const CommandEntry kCommands[] = {
    {"dump", CliDump},       {"check", CliCheck},     {"render", CliRender},
    {"preview", CliPreview}, {"convert", CliConvert}, {"son2vobsub", CliSon2VobSub},
};

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::cerr << UsageText();
    return kExitUsage;
  }
  InstallStopHandlers();
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << UsageText();
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "quillcraft-cli " << kQuillcraftVersion << "\n";
    return kExitOk;
  }
  for (const CommandEntry &entry : kCommands) {
    if (command != entry.name) {
      continue;
    }
    const CliArgs args(argv + 2, argv + argc);
    if (AsksForHelp(args)) {
      std::cout << CommandHelp(command);
      return kExitOk;
    }
    try {
      const int status = entry.run(args);
      // A stop that came too late to cut the work short still ends the run as stopped.
      return StopExitStatus() != 0 ? StopExitStatus() : status;
    } catch (const TStopRequested &error) {
      std::cerr << "quillcraft-cli " << command << ": stopped by "
                << (error.SignalNumber() == SIGINT ? "SIGINT" : "SIGTERM")
                << "; the files of the unfinished work were removed\n";
      return 128 + error.SignalNumber();
    } catch (const TUsageError &error) {
      std::cerr << "quillcraft-cli " << command << ": " << error.what() << "\n" << UsageText();
      return kExitUsage;
    } catch (const std::exception &error) {
      std::cerr << CliErrorText(error) << "\n";
      return kExitRefused;
    }
  }
  std::cerr << "quillcraft-cli: unknown command '" << command << "'\n" << UsageText();
  return kExitUsage;
}
