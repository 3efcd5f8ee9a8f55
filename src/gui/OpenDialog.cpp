// File-open dialogs of the main window over QFileDialog.
#include "gui/OpenDialog.h"

#include <QFile>
#include <QFileDialog>

std::optional<std::string> TQtFilePicker::PickFileToOpen(const std::string &title, const std::string &filter,
                                                         const std::string &currentFile) {
  const QString chosen = QFileDialog::getOpenFileName(
      m_parent, QString::fromStdString(title), QFile::decodeName(currentFile.c_str()), QString::fromStdString(filter));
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
