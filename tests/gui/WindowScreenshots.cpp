// Saves pictures of the Colors and About windows (docs/colors-window.png, docs/about-window.png).
// Run under a real X server, e.g. xvfb-run, with the output folder as the argument; a second
// argument "--open-list" also saves the whole screen with the Text colour list open.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>

#include "gui/AboutWindow.h"
#include "gui/ColoursWindow.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  TAboutWindow *about = CreateAboutWindow();
  TColoursWindow *colours = CreateColoursWindow();
  about->BringToFront();
  colours->BringToFront();
  QTimer::singleShot(500, [&] {
    const bool saved = about->grab().save(out.filePath(QStringLiteral("about-window.png"))) &&
                       colours->grab().save(out.filePath(QStringLiteral("colors-window.png")));
    if (!saved || argc < 3 || QString::fromLocal8Bit(argv[2]) != QStringLiteral("--open-list")) {
      app.exit(saved ? 0 : 1);
      return;
    }
    colours->m_textColourList->showPopup();
    QTimer::singleShot(500, [&] {
      const bool listSaved =
          QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath(QStringLiteral("screen-list-open.png")));
      app.exit(listSaved ? 0 : 1);
    });
  });
  return app.exec();
}
