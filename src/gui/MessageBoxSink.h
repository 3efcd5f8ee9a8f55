// The window's message sink: modal boxes titled with the application's title.
#pragma once

#include "core/common/MessageSink.h"

class QWidget;

class TMessageBoxSink : public IMessageSink {
public:
  explicit TMessageBoxSink(QWidget *parent = nullptr) : m_parent(parent) {}
  void ShowMessage(const std::string &text) override;
  void ShowError(const std::string &caption, const std::string &text) override;
  void ShowInformation(const std::string &caption, const std::string &text) override;
  bool AskYesNo(const std::string &text) override;

private:
  QWidget *m_parent;
};

// The application's general error handler: an error box titled "Quillcraft" with "." appended
// to the message as ErrorBoxText says.
void ShowUnforeseenError(QWidget *parent, const std::string &message);
