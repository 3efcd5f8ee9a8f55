// SIGINT, SIGTERM and SIGHUP on the command line: work that leaves files unwinds and removes them.
#include "cli/CliSignals.h"

#include <csignal>

#include <unistd.h>

#include "core/common/StopRequest.h"

namespace {

void OnStopSignal(int signalNumber) {
  if (StopSignal() != 0 || !StopIsDeferred()) {
    ::_exit(128 + signalNumber);
  }
  RequestStop(signalNumber);
}

// A reader that stops early (`dump | head`) closes the pipe: the write then fails, and the run ends
// with status 1 like any other lost output instead of being killed by SIGPIPE. A handler, not
// SIG_IGN, so the programs we start (ffprobe, mkvmerge) get the default back at exec.
void OnClosedPipe(int) {}

} // namespace

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    ::sigaction(signalNumber, &action, nullptr);
  }
  struct sigaction pipeAction {};
  pipeAction.sa_handler = OnClosedPipe;
  sigemptyset(&pipeAction.sa_mask);
  pipeAction.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &pipeAction, nullptr);
}
