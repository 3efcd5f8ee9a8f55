// The "More options" window: every convert option that the main window's own controls do not
// set, one row each as the option table declares it, the result's name, and the extra tracks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gui/OptionChoices.h"
#include "gui/ToolWindow.h"

class IFilePicker;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// One further stream of the VobSub pair: its file and two-letter language code.
struct TExtraTrack {
  std::string file;
  std::string lang;
};

class TOptionsWindow : public TToolWindow {
  Q_OBJECT
public:
  // The window edits choices, which the main window owns; files answers its dialogs.
  TOptionsWindow(TOptionChoices &choices, IFilePicker &files, QWidget *parent = nullptr);

  // Every control shows the choices again (after the settings were restored or reset).
  void ShowChoices();
  // While a job runs nothing that would change it can be chosen; the queue's states stay readable.
  void SetChoicesEnabled(bool enabled);
  // The control of an option: "--format" gives the list of formats.
  QWidget *Control(const std::string &name) const;

  // The results' path without extension as the save dialog chose it; empty: "Converted" beside
  // the subtitle file.
  const std::string &OutputBase() const { return m_outputBase; }
  // The subtitle file the result is named for: the save dialog starts beside it, and another
  // file returns the name to Converted beside that file.
  void SetInputFile(const std::string &file);
  void SetOutputBase(const std::string &base);
  // Asks for the result's name (the save dialog), the extension the format writes offered.
  void OnChooseOutputClicked();

  // The streams after the loaded file's, in stream order.
  std::vector<TExtraTrack> ExtraTracks() const;
  // Adds the files as further streams, each with the language its name gives, else el.
  void AddExtraTracks(const std::vector<std::string> &files);
  void OnAddTracksClicked();
  void OnRemoveTrackClicked();

  QLineEdit *m_outputEdit = nullptr;
  QPushButton *m_chooseOutputButton = nullptr;
  QPushButton *m_besideInputButton = nullptr;
  QWidget *m_tracksGroup = nullptr; // offered with a VobSub pair only
  QWidget *m_rows = nullptr;        // the options' rows and the result's name
  QTableWidget *m_tracksTable = nullptr;
  QPushButton *m_addTracksButton = nullptr;
  QPushButton *m_removeTrackButton = nullptr;

  // The queue of several files converted one after the other: a row per file with its state.
  void ShowBatch(const std::vector<std::string> &files);
  void ShowBatchState(int row, const std::string &state);
  void OnConvertSeveralClicked();
  // Where the queue's results go: a folder chosen for them all, or beside each file (empty).
  const std::string &BatchFolder() const { return m_batchFolder; }
  void SetBatchFolder(std::string folder);
  QPushButton *m_convertSeveralButton = nullptr;
  QPushButton *m_batchFolderButton = nullptr;
  QPushButton *m_batchBesideButton = nullptr;
  QLabel *m_batchFolderLabel = nullptr;
  QListWidget *m_batchList = nullptr;

signals:
  // A choice changed: the preview and the fit check follow it.
  void ChoicesChanged();
  // The user chose several files to convert one after the other.
  void BatchRequested(const std::vector<std::string> &files);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *MakeControl(const TOptionDeclaration &option);
  void Choose(const std::string &name, const std::string &value);
  void EnableApplying();

  TOptionChoices &m_choices;
  IFilePicker &m_files;
  std::map<std::string, QWidget *> m_controls;
  std::map<std::string, QLabel *> m_labels;
  std::string m_outputBase;
  std::string m_inputFile;
  std::string m_batchFolder;
};

// "Keep job folder" of "--keep-job-folder": the option's name as a window's label.
std::string OptionTitle(const TOptionDeclaration &option);
