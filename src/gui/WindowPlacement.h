// Placing a window in the middle of the desktop.
#pragma once

class QWidget;

// Moves the window so that its centre is the centre of the primary screen's free area.
void CentreOnDesktop(QWidget &window);
