// The main window's tool windows (Colors, About): on top of it, hidden rather than closed.
#pragma once

#include <QObject>
#include <QWidget>

#include "gui/WindowPlacement.h"

class QCloseEvent;
class QKeyEvent;

class TToolWindow : public QWidget {
  Q_OBJECT
public:
  // Hidden, a tool window that stays on top.
  explicit TToolWindow(QWidget *parent = nullptr);
  // Shows the window (or brings it to the front when already shown), without making it modal.
  void BringToFront();

protected:
  // The title-bar close and Escape only hide the window.
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
};

// The program's one window of its kind in `window`, made (centred, hidden) the first time, with
// the main window as its parent so that it stays with it and goes with it.
template <typename TWindow> TWindow *CreateToolWindowOnce(TWindow *&window, QWidget *mainWindow) {
  if (window == nullptr) {
    window = new TWindow(mainWindow);
    CentreOnDesktop(*window);
    QObject::connect(window, &QObject::destroyed, [&window] { window = nullptr; });
  }
  return window;
}
