// A core file that includes a Widgets header.
#include <QWidget>
#include <QImage>
