// Opens web addresses in the user's default browser through the desktop.
#include "gui/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

void TDesktopUrlOpener::OpenUrl(const std::string &url) {
  // The desktop's opener gets the address exactly as built, as one argument and without a shell.
  // A QUrl would not do: it writes escapes of plain characters ("%2e", "%2d") back as the
  // characters themselves.
  if (QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)})) {
    return;
  }
  // A desktop without that program: the toolkit's own way, which still opens the same page.
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode));
}
