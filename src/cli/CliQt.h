// The Qt application the font-using commands need, on the offscreen platform when no display is set.
#pragma once

#include <memory>

class QGuiApplication;

// Creates the QGuiApplication for the lifetime of the object. Without DISPLAY and WAYLAND_DISPLAY
// (and without an explicit QT_QPA_PLATFORM) the offscreen platform is used, so the commands run
// on a server.
class TCliQt {
public:
  TCliQt();
  ~TCliQt();
  TCliQt(const TCliQt &) = delete;
  TCliQt &operator=(const TCliQt &) = delete;

private:
  std::unique_ptr<QGuiApplication> m_app;
};
