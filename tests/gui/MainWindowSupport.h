// Helpers for the main window tests: a scripted file picker, user choices, a window with recorders.
#pragma once

#include <QComboBox>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/MainWindow.h"
#include "gui/OpenDialog.h"
#include "support/TestSupport.h"

namespace qctest {

// Answers the file dialogs from a queue (nothing queued: cancel) and records what was asked; a
// dialog of several files takes the answers up to the next empty one.
class TRecordingPicker : public IFilePicker {
public:
  struct TRequest {
    std::string title;
    std::string filter;
  };
  std::optional<std::string> PickFileToOpen(const std::string &title, const std::string &filter,
                                            const std::string &currentFile) override;
  std::optional<std::string> PickFileToSave(const std::string &title, const std::string &filter,
                                            const std::string &currentFile) override;
  std::vector<std::string> PickFilesToOpen(const std::string &title, const std::string &filter) override;
  std::optional<std::string> PickFolder(const std::string &title, const std::string &currentFolder) override;
  std::deque<std::optional<std::string>> m_answers;
  std::vector<TRequest> m_requests;
};

// Records each message together with the window's caption at that moment.
class TCaptionRecordingSink : public TRecordingSink {
public:
  void ShowMessage(const std::string &text) override;
  QWidget *m_window = nullptr;
  std::vector<std::string> m_captions;
};

// A main window whose messages, errors and dialogs go to recorders.
struct TWindowUnderTest {
  explicit TWindowUnderTest(TSettingsStore *settings = nullptr);
  TCaptionRecordingSink m_sink;
  TRecordingPicker m_picker;
  std::vector<std::string> m_unforeseenErrors;
  std::unique_ptr<TMainWindow> m_form;
  TMainWindow &Form() { return *m_form; }
};

// The user picks item index of a pick-only list: the selection changes and its change handler runs.
void Pick(QComboBox *list, int index);
// The user picks the item with this text.
void Pick(QComboBox *list, const QString &text);

} // namespace qctest
