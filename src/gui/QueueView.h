// The queue of several files converted one after the other: a row per file with its state, its
// progress and what came of it, an overall bar, and the buttons that act on the rows.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

enum class TQueueState { Waiting, Converting, Done, Refused, Stopped, Removed };

// The words of the state column: "done", "refused"...
const char *QueueStateText(TQueueState state);

class TQueueView : public QWidget {
  Q_OBJECT
public:
  enum TColumn { kFileColumn, kStateColumn, kProgressColumn, kDetailsColumn };

  explicit TQueueView(QWidget *parent = nullptr);

  // A new queue: every file waiting; resultsFolder empty: the results go beside each file.
  void Show(const std::vector<std::string> &files, const std::string &resultsFolder);
  // details: the results' names when done, the reason when refused or stopped. results: the
  // files written, full paths.
  void SetState(int row, TQueueState state, const std::string &details, const std::vector<std::string> &results = {});
  // The file being converted has done of total entries.
  void SetProgress(int done, int total);
  void SetRunning(bool running);
  bool Running() const { return m_running; }

  int RowCount() const;
  TQueueState State(int row) const;
  std::string Details(int row) const;
  std::string File(int row) const;
  // Where the row's results are (or would be): the folder of its first result, else the
  // chosen folder, else its file's.
  std::string ResultsFolder(int row) const;

  QTableWidget *m_table = nullptr;
  QProgressBar *m_overallBar = nullptr;
  QLabel *m_overallLabel = nullptr;
  QPlainTextEdit *m_detailsBox = nullptr;
  QPushButton *m_openFolderButton = nullptr;
  QPushButton *m_removeButton = nullptr;
  QPushButton *m_retryButton = nullptr;
  // Opens a folder in the desktop's file manager; tests record it instead.
  std::function<void(const std::string &folder)> m_openFolder;

signals:
  // The user takes a waiting file off the running queue; the row shows it once SetState says
  // Removed.
  void RemoveRequested(int row);
  // The user asks for the files that were not converted to be converted again.
  void RetryRequested(const std::vector<std::string> &files);

private:
  struct TRow {
    std::string file{};
    TQueueState state = TQueueState::Waiting;
    std::string details{};
    std::vector<std::string> results{};
    int percent = 0;
  };
  void ShowRow(int row);
  void ShowOverall();
  void ShowDetails();
  void EnableButtons();
  void OnRemoveClicked();
  std::vector<std::string> FilesToRetry() const;

  std::vector<TRow> m_rows;
  std::string m_resultsFolder;
  int m_current = -1;
  bool m_running = false;
};
