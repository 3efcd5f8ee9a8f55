// quillcraft-cli check (not written yet).
#include <iostream>

#include "cli/CliCommands.h"

int CliCheck(const CliArgs &) {
  std::cerr << "quillcraft-cli: 'check' is not available yet\n";
  return kExitRefused;
}
