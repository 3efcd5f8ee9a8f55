// quillcraft-cli dump (not written yet).
#include <iostream>

#include "cli/CliCommands.h"

int CliDump(const CliArgs &) {
  std::cerr << "quillcraft-cli: 'dump' is not available yet\n";
  return kExitRefused;
}
