// quillcraft-cli: the command-line front end; dispatches to one sub-command.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <malloc.h>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliHelp.h"
#include "cli/CliOptions.h"
#include "cli/CliRenderOptions.h"
#include "cli/CliReport.h"
#include "cli/CliSignals.h"
#include "core/common/Errors.h"
#include "core/common/StopRequest.h"
#include "generated_version.h"

namespace {

// A name compared whole with argv[1], and the function that gets the arguments after it. What the
// function returns becomes the exit status unless writing the output failed or a stop was asked
// for.
struct CommandEntry {
  const char *name;
  int (*run)(const CliArgs &);
};

const CommandEntry kCommands[] = {
    {"dump", CliDump},       {"check", CliCheck},           {"render", CliRender}, {"preview", CliPreview},
    {"convert", CliConvert}, {"son2vobsub", CliSon2VobSub}, {"verify", CliVerify},
};

// Flushes standard output; false when what a command printed there could not all be written
// (a full disk, a closed pipe), errno then saying why.
bool StandardOutputWritten() {
  // The C++ stream goes first because it may hand its text on to stdout's buffer, which fflush
  // then empties. Clearing errno in between keeps an older error from being reported as the cause.
  std::cout.flush();
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  // ferror also catches a write that failed earlier, when the last flush had nothing left to
  // write. errno may then be 0, and main prints "the output was closed".
  return flushed && std::ferror(stdout) == 0 && std::cout.good();
}

// One run of the command line converts a few files and ends: the memory the pictures take and
// give back is kept for the next ones instead of being returned to the system and asked for again
// page by page (the largest run keeps its peak; everything goes at exit).
void KeepFreedMemoryForTheRun() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
}

// GCC and clang each say in their own way that the address sanitizer is on.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLCRAFT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLCRAFT_ADDRESS_SANITIZER 1
#endif
#endif

// Ends a command whose work is done and whose output is written: the process goes at once,
// without taking apart, object by object, what the system takes back whole (the sanitizer builds
// end as usual, so that their checks at exit run).
int EndRun(int status) {
#if !defined(QUILLCRAFT_ADDRESS_SANITIZER)
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
#endif
  return status;
}

} // namespace

int main(int argc, char **argv) {
  KeepFreedMemoryForTheRun();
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
  if (command == "--help-json") {
    std::cout << HelpJson();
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
      if (!StandardOutputWritten()) {
        const int error = errno;
        std::cerr << "quillcraft-cli " << command << ": cannot write to standard output: "
                  << (error != 0 ? std::strerror(error) : "it was closed or is full") << "\n";
        return kExitRefused;
      }
      // A stop that came too late to cut the work short: the work is done and its results are in
      // place, so the run ends as done, and says so.
      if (const int stopped = StopSignal(); stopped != 0) {
        std::cerr << "quillcraft-cli " << command << ": "
                  << (stopped == SIGINT ? "SIGINT" : stopped == SIGHUP ? "SIGHUP" : "SIGTERM")
                  << " came after the results were written; they are complete\n";
      }
      return EndRun(status);
    } catch (const TStopRequested &error) {
      const int signalNumber = error.SignalNumber();
      std::cerr << "quillcraft-cli " << command << ": stopped by "
                << (signalNumber == SIGINT   ? "SIGINT"
                    : signalNumber == SIGHUP ? "SIGHUP"
                                             : "SIGTERM")
                << "; the files of the unfinished work were removed\n";
      return 128 + error.SignalNumber();
    } catch (const TUsageError &error) {
      std::cerr << "quillcraft-cli " << command << ": " << EscapeControlCharacters(error.what()) << "\n"
                << "see quillcraft-cli " << command << " --help\n";
      return kExitUsage;
    } catch (const std::exception &error) {
      CliReport().Error({}, CliErrorText(error));
      return kExitRefused;
    }
  }
  std::cerr << "quillcraft-cli: unknown command '" << EscapeControlCharacters(command) << "'"
            << NearestCommandText(command) << "\n"
            << "see quillcraft-cli --help\n";
  return kExitUsage;
}
