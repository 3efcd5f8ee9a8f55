// Placing a window: in the middle of the desktop, or at a stored place kept inside a screen.
#pragma once

#include <QRect>

class QWidget;

// Moves the window so that its centre is the centre of the primary screen's free area.
void CentreOnDesktop(QWidget &window);

// The outer rectangle moved (and, when larger, shrunk) to lie inside the free area of the screen
// it overlaps most, or of the primary screen when it overlaps none.
QRect KeptOnScreen(const QRect &frame);

// Before the window is first shown: puts its frame at frame's top-left (kept on a screen) with a
// client area of client, less whatever the frame had to shrink by. frame's size is the client
// size plus the frame's width and height as last seen.
void PlaceFrame(QWidget &window, const QRect &frame, const QSize &client);
