// Running ffprobe, ffmpeg and mkvmerge as child processes.
#include "core/job/ExternalTools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "core/common/Errors.h"
#include "core/common/StopRequest.h"

std::string FindTool(const std::string &program) {
  return QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
}

TToolRun RunTool(const std::string &program, const std::string &package, const std::vector<std::string> &args,
                 const std::string &about) {
  const std::string path = FindTool(program);
  if (path.empty()) {
    throw TFileError(about + ": " + program + " is not installed (it comes with the package " + package +
                     "); install it, or leave out the option that needs it");
  }
  QStringList words;
  for (const std::string &arg : args) {
    words << QString::fromStdString(arg);
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(QString::fromStdString(path), words);
  if (!process.waitForStarted(-1)) {
    throw TFileError(about + ": cannot start " + path + ": " + process.errorString().toStdString());
  }
  process.closeWriteChannel();
  // Waits in steps so that a stop request ends the tool too.
  while (!process.waitForFinished(200)) {
    if (process.state() == QProcess::NotRunning) {
      break;
    }
    if (StopSignal() != 0) {
      process.kill();
      process.waitForFinished(-1);
      ThrowIfStopRequested();
    }
  }
  TToolRun run;
  run.output = process.readAllStandardOutput().toStdString();
  run.errors = process.readAllStandardError().toStdString();
  if (process.exitStatus() != QProcess::NormalExit) {
    throw TFileError(about + ": " + program + " ended abnormally: " + process.errorString().toStdString());
  }
  run.exitCode = process.exitCode();
  return run;
}
