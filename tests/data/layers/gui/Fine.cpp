// Window files may include anything of the core.
#include <QWidget>
#include "core/job/Bad.h"
