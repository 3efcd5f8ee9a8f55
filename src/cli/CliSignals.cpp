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

} // namespace

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}
