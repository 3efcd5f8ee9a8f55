// Placing a window in the middle of the desktop, or at a stored place kept inside a screen.
#include "gui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

// Works out window positions from the screens' available geometry. PlaceFrame sends the stored
// frame through KeptOnScreen, then takes from the client size whatever the frame lost there, so
// the decorations keep their share.
void CentreOnDesktop(QWidget &window) {
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->availableGeometry();
    window.move(desktop.center() - QPoint(window.width() / 2, window.height() / 2));
  }
}

QRect KeptOnScreen(const QRect &frame) {
  const QScreen *best = QGuiApplication::primaryScreen();
  long long bestArea = 0;
  for (const QScreen *screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(frame);
    const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
    // Strictly greater: on a tie the earlier screen wins, and without overlap the primary screen
    // stays.
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  if (best == nullptr) {
    return frame;
  }
  const QRect free = best->availableGeometry();
  QRect kept(frame.topLeft(), frame.size().boundedTo(free.size()));
  // The size was bounded first, so the upper limit cannot fall below the lower one. QRect::right()
  // is the last pixel inside, hence the + 1.
  kept.moveLeft(std::clamp(kept.left(), free.left(), free.right() + 1 - kept.width()));
  kept.moveTop(std::clamp(kept.top(), free.top(), free.bottom() + 1 - kept.height()));
  return kept;
}

void PlaceFrame(QWidget &window, const QRect &frame, const QSize &client) {
  const QRect kept = KeptOnScreen(frame);
  const QSize shrunk = frame.size() - kept.size();
  window.resize((client - shrunk).expandedTo(window.minimumSize()));
  // Not yet shown, a window's position is its frame's.
  window.move(kept.topLeft());
}
