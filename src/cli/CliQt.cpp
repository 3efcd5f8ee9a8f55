// Qt start-up for the command line.
#include "cli/CliQt.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

int g_argc = 1;
char g_programName[] = "quillcraft-cli";
char *g_argv[] = {g_programName, nullptr};

// Qt's notes about the runtime folder of a headless session are not the user's business.
void QuietMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QStringLiteral("QStandardPaths:"))) {
    return;
  }
  fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

TCliQt::TCliQt() {
  // The command line draws into pictures only. A stale DISPLAY (ssh, tmux, cron) or a
  // WAYLAND_DISPLAY without its plugin would make Qt abort at start-up, so whatever the
  // environment names, the offscreen platform is used.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessageHandler);
  m_app = std::make_unique<QGuiApplication>(g_argc, g_argv);
}

TCliQt::~TCliQt() = default;
