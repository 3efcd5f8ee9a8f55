// File-open dialogs of the main window: the remembered file name and the picker that asks the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

// Asks the user for files. Paths are 8-bit local file names.
class IFilePicker {
public:
  virtual ~IFilePicker() = default;
  // One existing file. title empty: the system's default title. filter in Qt form
  // ("Description (*.a *.b)"). Returns the chosen file, or nothing when the user cancelled.
  virtual std::optional<std::string> PickFileToOpen(const std::string &title, const std::string &filter,
                                                    const std::string &currentFile) = 0;
  // A file to write, the dialog asking before it names one that is there; nothing when cancelled.
  virtual std::optional<std::string> PickFileToSave(const std::string &, const std::string &, const std::string &) {
    return std::nullopt;
  }
  // Any number of existing files at once; none when the user cancelled.
  virtual std::vector<std::string> PickFilesToOpen(const std::string &, const std::string &) { return {}; }
  // An existing folder; nothing when cancelled.
  virtual std::optional<std::string> PickFolder(const std::string &, const std::string &) { return std::nullopt; }
};

// The picker of the real window: QFileDialog.
class TQtFilePicker : public IFilePicker {
public:
  explicit TQtFilePicker(QWidget *parent) : m_parent(parent) {}
  std::optional<std::string> PickFileToOpen(const std::string &title, const std::string &filter,
                                            const std::string &currentFile) override;
  std::optional<std::string> PickFileToSave(const std::string &title, const std::string &filter,
                                            const std::string &currentFile) override;
  std::vector<std::string> PickFilesToOpen(const std::string &title, const std::string &filter) override;
  std::optional<std::string> PickFolder(const std::string &title, const std::string &currentFolder) override;

private:
  QWidget *m_parent;
};

// One open dialog: title, filter and the file name it keeps between runs. Cancelling keeps the
// name it had, so callers look at FileName, not at the answer.
class TOpenDialog {
public:
  TOpenDialog(std::string title, std::string filter) : m_title(std::move(title)), m_filter(std::move(filter)) {}
  bool Execute(IFilePicker &picker);
  const std::string &FileName() const { return m_fileName; }
  void SetFileName(const std::string &fileName) { m_fileName = fileName; }
  const std::string &Title() const { return m_title; }
  const std::string &Filter() const { return m_filter; }

private:
  std::string m_title;
  std::string m_filter;
  std::string m_fileName;
};
