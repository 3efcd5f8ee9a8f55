// SIGINT, SIGTERM and SIGHUP on the command line: work that leaves files unwinds and removes them.
#pragma once

// Installs the handlers. A signal that arrives while files of the run exist (scratch files, a
// job folder) asks the work to stop at its next safe point; it then removes them and the command
// exits with 128 + the signal's number. With nothing to clean, or at a second signal, the
// process ends at once with that status. A closed standard output is a write error, not a signal.
void InstallStopHandlers();

