// A drawing header that includes the job, which comes later on the road: the folder check must name it.
#include "core/job/Bad.h"
