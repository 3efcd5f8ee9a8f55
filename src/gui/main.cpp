// Program start: the application, the settings store and the main window, then the event loop.
#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <exception>

#include <sys/socket.h>
#include <unistd.h>

#include "gui/AboutWindow.h"
#include "gui/ColoursWindow.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxSink.h"
#include "gui/SettingsStore.h"

namespace {

// The general error handler: an exception that leaves an event handler is shown, and the program goes on.
class TQuillcraftApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
      ShowUnforeseenError(activeWindow(), error.what());
    }
    return false;
  }
};

// SIGTERM and SIGINT close the main window as the user would, so the settings are kept.
int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

void CloseOnStopSignals(QWidget &mainWindow) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
    return;
  }
  auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &mainWindow);
  QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [&mainWindow] {
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
    mainWindow.close();
  });
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char **argv) {
  TQuillcraftApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillcraft"));
  // The desktop entry's name, so that the desktop shows the window with the entry's icon and name.
  QGuiApplication::setDesktopFileName(QStringLiteral(QUILLCRAFT_APP_ID));
  TSettingsStore settings(SettingsFilePath(QFile::encodeName(QApplication::applicationDirPath()).toStdString()));
  TMainWindowSetup setup;
  setup.settings = &settings;
  TMainWindow form(setup);
  // The About and Colors windows, hidden until their buttons show them; they go with the main window.
  CreateAboutWindow(&form);
  CreateColoursWindow(&form);
  CloseOnStopSignals(form);
  form.show();
  // "quillcraft FILE", as the desktop's "Open with" starts it: the file is loaded once the window shows.
  QTimer::singleShot(0, &form, [&form] { form.LoadStartFile(QApplication::arguments()); });
  return QApplication::exec();
}
