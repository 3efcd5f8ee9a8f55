// quillcraft-cli preview (not written yet).
#include <iostream>

#include "cli/CliCommands.h"

int CliPreview(const CliArgs &) {
  std::cerr << "quillcraft-cli: 'preview' is not available yet\n";
  return kExitRefused;
}
