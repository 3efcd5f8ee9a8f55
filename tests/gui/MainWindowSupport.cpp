// Helpers for the main window tests.
#include "MainWindowSupport.h"

namespace qctest {

std::optional<std::string> TRecordingPicker::PickFileToOpen(const std::string &title, const std::string &filter,
                                                            const std::string &) {
  m_requests.push_back({title, filter});
  if (m_answers.empty()) {
    return std::nullopt;
  }
  auto answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

std::optional<std::string> TRecordingPicker::PickFileToSave(const std::string &title, const std::string &filter,
                                                            const std::string &currentFile) {
  return PickFileToOpen(title, filter, currentFile);
}

std::optional<std::string> TRecordingPicker::PickFolder(const std::string &title, const std::string &currentFolder) {
  return PickFileToOpen(title, {}, currentFolder);
}

std::vector<std::string> TRecordingPicker::PickFilesToOpen(const std::string &title, const std::string &filter) {
  m_requests.push_back({title, filter});
  std::vector<std::string> files;
  while (!m_answers.empty()) {
    const std::optional<std::string> answer = m_answers.front();
    m_answers.pop_front();
    if (!answer) {
      break;
    }
    files.push_back(*answer);
  }
  return files;
}

void TCaptionRecordingSink::ShowMessage(const std::string &text) {
  TRecordingSink::ShowMessage(text);
  m_captions.push_back(m_window != nullptr ? m_window->windowTitle().toStdString() : std::string());
}

TWindowUnderTest::TWindowUnderTest(TSettingsStore *settings) {
  TMainWindowSetup setup;
  setup.messages = &m_sink;
  setup.files = &m_picker;
  setup.unforeseenError = [this](const std::string &message) { m_unforeseenErrors.push_back(message); };
  setup.settings = settings;
  m_form = std::make_unique<TMainWindow>(setup);
  m_sink.m_window = m_form.get();
}

void Pick(QComboBox *list, int index) {
  list->setCurrentIndex(index);
  emit list->activated(index);
}

void Pick(QComboBox *list, const QString &text) {
  const int index = list->findText(text);
  if (index < 0) {
    throw std::runtime_error("no item " + text.toStdString() + " in " + list->objectName().toStdString());
  }
  Pick(list, index);
}

} // namespace qctest
