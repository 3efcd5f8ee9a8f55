// A command-line file that includes a window header.
#include "gui/AboutWindow.h"
#include "core/job/Bad.h"
