// A core header that includes a window header: the layer check must name it.
#include "gui/MainWindow.h"
