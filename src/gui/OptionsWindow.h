// The "More options" dialog: every convert option that the main window's own controls do not
// set, one row each in the user's words on tabs, the result's name, the extra tracks and the queue.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <QDialog>

#include "gui/OptionChoices.h"
#include "gui/QueueView.h"

class IFilePicker;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// One further stream of the VobSub pair: its file and two-letter language code.
struct TExtraTrack {
  std::string file;
  std::string lang;
};

// A dialog without modality: the main window stays usable while it is open, and it stays above
// the main window (not above every other window), so that its own dialogs come on top of it.
class TOptionsWindow : public QDialog {
  Q_OBJECT
public:
  // The window edits choices, which the main window owns; files answers its dialogs.
  TOptionsWindow(TOptionChoices &choices, IFilePicker &files, QWidget *parent = nullptr);

  // Shows the dialog (or brings it to the front when already shown).
  void BringToFront();
  // The label of an option's row ("F&ormat") and its help.
  QLabel *Label(const std::string &name) const;
  QLabel *Help(const std::string &name) const;
  // The tab holding an option's row.
  int PageOf(const std::string &name) const;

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
  QTabWidget *m_pages = nullptr;    // the options' rows, the result's name, the tracks, the queue
  QPushButton *m_closeButton = nullptr;
  QTableWidget *m_tracksTable = nullptr;
  QPushButton *m_addTracksButton = nullptr;
  QPushButton *m_removeTrackButton = nullptr;

  // The queue of several files converted one after the other: a row per file with its state.
  TQueueView &Queue() { return *m_queue; }
  void ShowQueuePage();
  void OnConvertSeveralClicked();
  // Where the queue's results go: a folder chosen for them all, or beside each file (empty).
  const std::string &BatchFolder() const { return m_batchFolder; }
  void SetBatchFolder(std::string folder);
  QPushButton *m_convertSeveralButton = nullptr;
  QPushButton *m_batchFolderButton = nullptr;
  QPushButton *m_batchBesideButton = nullptr;
  QLabel *m_batchFolderLabel = nullptr;
  TQueueView *m_queue = nullptr;
  int m_queuePage = -1;

signals:
  // A choice changed: the preview and the fit check follow it.
  void ChoicesChanged();
  // The user chose several files to convert one after the other.
  void BatchRequested(const std::vector<std::string> &files);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *MakeControl(const TOptionDeclaration &option);
  QWidget *MakeQueuePage();
  QWidget *MakeTracksBox();
  void Choose(const std::string &name, const std::string &value);
  void EnableApplying();

  TOptionChoices &m_choices;
  IFilePicker &m_files;
  std::map<std::string, QWidget *> m_controls;
  std::map<std::string, QLabel *> m_labels;
  std::map<std::string, QLabel *> m_helps;
  std::map<std::string, int> m_pageOf;
  std::vector<QWidget *> m_choiceControls; // what a running job greys
  std::string m_outputBase;
  std::string m_inputFile;
  std::string m_batchFolder;
};
