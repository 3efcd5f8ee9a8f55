// quillcraft-cli render (not written yet).
#include <iostream>

#include "cli/CliCommands.h"

int CliRender(const CliArgs &) {
  std::cerr << "quillcraft-cli: 'render' is not available yet\n";
  return kExitRefused;
}
