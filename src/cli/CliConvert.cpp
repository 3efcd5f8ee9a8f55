// quillcraft-cli convert (not written yet).
#include <iostream>

#include "cli/CliCommands.h"

int CliConvert(const CliArgs &) {
  std::cerr << "quillcraft-cli: 'convert' is not available yet\n";
  return kExitRefused;
}
