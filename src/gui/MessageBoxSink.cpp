// Message boxes: the program's own messages and questions without an icon, carriage returns as line breaks.
#include "gui/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

#include "core/common/Errors.h"
#include "gui/DialogParent.h"

namespace {

QString BoxText(const std::string &text) {
  QString shown = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QString AppTitle() {
  const QString name = QApplication::applicationDisplayName();
  return name.isEmpty() ? QStringLiteral("Quillcraft") : name;
}

} // namespace

void TMessageBoxSink::ShowMessage(const std::string &text) {
  QMessageBox box(QMessageBox::NoIcon, AppTitle(), BoxText(text), QMessageBox::Ok, DialogParent(m_parent));
  box.exec();
}

void TMessageBoxSink::ShowError(const std::string &caption, const std::string &text) {
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), BoxText(text), QMessageBox::Ok, DialogParent(m_parent));
  box.exec();
}

void TMessageBoxSink::ShowInformation(const std::string &caption, const std::string &text) {
  QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), BoxText(text), QMessageBox::Ok, DialogParent(m_parent));
  box.exec();
}

bool TMessageBoxSink::AskYesNo(const std::string &text) {
  QMessageBox box(QMessageBox::NoIcon, AppTitle(), BoxText(text), QMessageBox::Yes | QMessageBox::No, DialogParent(m_parent));
  return box.exec() == QMessageBox::Yes;
}

void ShowUnforeseenError(QWidget *parent, const std::string &message) {
  QMessageBox box(QMessageBox::Critical, AppTitle(), BoxText(ErrorBoxText(message)), QMessageBox::Ok, parent);
  box.exec();
}
