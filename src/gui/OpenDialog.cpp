// File dialogs of the main window over QFileDialog.
#include "gui/OpenDialog.h"

#include <QFile>
#include <QFileDialog>

#include "gui/DialogParent.h"

std::optional<std::string> TQtFilePicker::PickFileToOpen(const std::string &title, const std::string &filter,
                                                         const std::string &currentFile) {
  const QString chosen = QFileDialog::getOpenFileName(
      DialogParent(m_parent), QString::fromStdString(title), QFile::decodeName(currentFile.c_str()), QString::fromStdString(filter));
  if (chosen.isEmpty()) {
    return std::nullopt;
  }
  return QFile::encodeName(chosen).toStdString();
}

std::optional<std::string> TQtFilePicker::PickFileToSave(const std::string &title, const std::string &filter,
                                                         const std::string &currentFile) {
  const QString chosen = QFileDialog::getSaveFileName(
      DialogParent(m_parent), QString::fromStdString(title), QFile::decodeName(currentFile.c_str()), QString::fromStdString(filter));
  if (chosen.isEmpty()) {
    return std::nullopt;
  }
  return QFile::encodeName(chosen).toStdString();
}

std::vector<std::string> TQtFilePicker::PickFilesToOpen(const std::string &title, const std::string &filter) {
  std::vector<std::string> files;
  for (const QString &chosen : QFileDialog::getOpenFileNames(DialogParent(m_parent), QString::fromStdString(title), QString(),
                                                             QString::fromStdString(filter))) {
    files.push_back(QFile::encodeName(chosen).toStdString());
  }
  return files;
}

std::optional<std::string> TQtFilePicker::PickFolder(const std::string &title, const std::string &currentFolder) {
  const QString chosen = QFileDialog::getExistingDirectory(DialogParent(m_parent), QString::fromStdString(title),
                                                           QFile::decodeName(currentFolder.c_str()));
  if (chosen.isEmpty()) {
    return std::nullopt;
  }
  return QFile::encodeName(chosen).toStdString();
}

bool TOpenDialog::Execute(IFilePicker &picker) {
  const auto chosen = picker.PickFileToOpen(m_title, m_filter, m_fileName);
  if (!chosen) {
    return false;
  }
  m_fileName = *chosen;
  return true;
}
