// How many threads the ordered work runs on.
#include "core/common/OrderedWork.h"

#include <sched.h>

unsigned WorkerThreadCount() {
  // The cores this process may run on (taskset and container limits count), not every core of
  // the machine.
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}
