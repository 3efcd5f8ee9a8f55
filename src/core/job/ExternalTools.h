// The outside programs a conversion may call (ffprobe, ffmpeg, mkvmerge): each run as a child
// process with its words as they are, never through a shell.
#pragma once

#include <string>
#include <vector>

// What a finished run of a tool gave.
struct TToolRun {
  int exitCode = -1;
  std::string output; // standard output
  std::string errors; // standard error
};

// The program's path found on PATH; empty when it is not there.
std::string FindTool(const std::string &program);

// Runs `program` (looked up on PATH) with `args` and waits for it to end. TFileError naming the
// program and the Debian package that brings it when it is not installed or cannot be started,
// and when it ends by a signal; `about` (the file it works on) goes first in those messages.
TToolRun RunTool(const std::string &program, const std::string &package, const std::vector<std::string> &args,
                 const std::string &about);
