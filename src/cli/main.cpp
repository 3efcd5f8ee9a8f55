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

const char *const kUsage =
    "usage:\n"
    "  quillcraft-cli dump FILE [--fps 25000]\n"
    "  quillcraft-cli check FILE [render options]\n"
    "  quillcraft-cli render FILE --entry N --out PICTURE.bmp [render options]\n"
    "  quillcraft-cli preview (FILE --entry N | --sample) --out FRAME.png [render options] [--frame-picture IMAGE]\n"
    "  quillcraft-cli convert (FILE... | --track CODE=FILE...) [render options] [--out BASE] [--lang CODE]\n"
    "                 [--forced]\n"
    "                 [--method pc|dvd|two-palettes|safe (pc)]\n"
    "                 [--text-color RRGGBB] [--antialias-color RRGGBB] [--outline-color RRGGBB]\n"
    "                 [--format vobsub|sup|spumux] [--resolution 1080|720|576|480 (sup: 1080)]\n"
    "                 [--keep-job-folder]\n"
    "  quillcraft-cli son2vobsub SCRIPT --palette SPF --pictures DIR --idx OUT.idx --lang CODE\n"
    "                 --height 576|480 --fps RATE\n"
    "render options: --fps 23976|24000|25000|29970|30000 (25000)  --font NAME (Arial)  --size N (22)\n"
    "                --charset NAME (DEFAULT)  --style NAME (Normal)  --outline 2|3|4 (2)\n"
    "                --offset 0..500 (30)  --line-gap -14..10 (-4)  --aspect 4:3|16:9 (4:3)  --wrap\n"
    "                --markup strip|keep|honour (strip)\n"
    "quillcraft-cli COMMAND --help lists every option of a command with its default.\n";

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
    std::cerr << kUsage;
    return kExitUsage;
  }
  InstallStopHandlers();
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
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
      std::cerr << "quillcraft-cli " << command << ": " << error.what() << "\n" << kUsage;
      return kExitUsage;
    } catch (const std::exception &error) {
      std::cerr << CliErrorText(error) << "\n";
      return kExitRefused;
    }
  }
  std::cerr << "quillcraft-cli: unknown command '" << command << "'\n" << kUsage;
  return kExitUsage;
}
