// quillcraft-cli son2vobsub (not written yet).
#include <iostream>

#include "cli/CliCommands.h"

int CliSon2VobSub(const CliArgs &) {
  std::cerr << "quillcraft-cli: 'son2vobsub' is not available yet\n";
  return kExitRefused;
}
