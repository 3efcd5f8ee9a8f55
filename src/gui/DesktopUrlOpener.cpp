// Opens web addresses in the user's default browser through the desktop.
#include "gui/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

void TDesktopUrlOpener::OpenUrl(const std::string &url) {
  // The address is already percent-encoded; keep it exactly as built.
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode));
}
