// The Qt application the font-using commands need, always on the offscreen platform.
#pragma once

#include <memory>

class QGuiApplication;

// Creates the QGuiApplication for the lifetime of the object, on the offscreen platform whatever
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM say, so the commands never need a display.
class TCliQt {
public:
  TCliQt();
  ~TCliQt();
  TCliQt(const TCliQt &) = delete;
  TCliQt &operator=(const TCliQt &) = delete;

private:
  std::unique_ptr<QGuiApplication> m_app;
};
