// The parent of a dialog: the window the user works in.
#include "gui/DialogParent.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

QWidget *DialogParent(QWidget *fallback) {
  // The window with the keyboard focus: a tool window counts too, which QApplication's active
  // window leaves to the window it belongs to.
  if (const QWindow *focused = QGuiApplication::focusWindow()) {
    for (QWidget *window : QApplication::topLevelWidgets()) {
      if (window->windowHandle() == focused && window->isVisible()) {
        return window;
      }
    }
  }
  QWidget *active = QApplication::activeWindow();
  return active != nullptr && active->isVisible() ? active : fallback;
}
