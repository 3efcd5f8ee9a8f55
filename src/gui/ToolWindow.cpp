// The main window's tool windows.
#include "gui/ToolWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

// An unmodified Escape and a close request both end in hide(), so the window object and its
// contents survive and BringToFront can show the same window again.
TToolWindow::TToolWindow(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {}

void TToolWindow::BringToFront() {
  show();
  raise();
  activateWindow();
}

void TToolWindow::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TToolWindow::closeEvent(QCloseEvent *event) {
  event->ignore();
  hide();
}
