// The queue's table, its overall bar, its details box and its buttons.
#include "gui/QueueView.h"

#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Queue texts are bytes in the encoding of file names, and decodeName turns them into what Qt
// displays. Details pass through here as well as paths, because they can contain file names.
QString Local(const std::string &name) {
  return QFile::decodeName(name.c_str());
}

// Refused and stopped files count as finished too, so ShowOverall gives them a full share and the
// bar can reach its end although some files were not converted.
bool Finished(TQueueState state) {
  return state == TQueueState::Done || state == TQueueState::Refused || state == TQueueState::Stopped ||
         state == TQueueState::Removed;
}

} // namespace

// The words must stay plain ASCII: ShowRow and ShowDetails decode them with fromLatin1.
const char *QueueStateText(TQueueState state) {
  switch (state) {
  case TQueueState::Waiting:
    return "waiting";
  case TQueueState::Converting:
    return "converting";
  case TQueueState::Done:
    return "done";
  case TQueueState::Refused:
    return "refused";
  case TQueueState::Stopped:
    return "stopped";
  case TQueueState::Removed:
    return "taken off the queue";
  }
  // Reached only by a value that is none of the enumerators. As the switch has no default, a
  // compiler can warn when a new state has no words here.
  return "";
}

// The widgets are created without a parent and get this one when their layouts join the column.
// EnableButtons runs last because it reads the table and all three buttons.
TQueueView::TQueueView(QWidget *parent) : QWidget(parent) {
  m_table = new QTableWidget(0, 4);
  m_table->setObjectName(QStringLiteral("batchTable"));
  m_table->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("State"), QStringLiteral("Progress"),
                                      QStringLiteral("Results or reason")});
  QHeaderView *header = m_table->horizontalHeader();
  header->setSectionResizeMode(kFileColumn, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kStateColumn, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kProgressColumn, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kDetailsColumn, QHeaderView::Stretch);
  m_table->verticalHeader()->hide();
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setWordWrap(false);

  m_overallLabel = new QLabel(QStringLiteral("No files queued"));
  m_overallBar = new QProgressBar;
  m_overallBar->setObjectName(QStringLiteral("batchProgress"));
  m_overallBar->setRange(0, 1);
  m_overallBar->setValue(0);
  auto *overall = new QHBoxLayout;
  overall->addWidget(m_overallLabel);
  overall->addWidget(m_overallBar, 1);

  m_detailsBox = new QPlainTextEdit;
  m_detailsBox->setObjectName(QStringLiteral("batchDetails"));
  m_detailsBox->setReadOnly(true);
  m_detailsBox->setPlaceholderText(QStringLiteral("Select a file to read all of what happened to it"));
  m_detailsBox->setMaximumHeight(m_detailsBox->fontMetrics().lineSpacing() * 5);

  m_openFolderButton = new QPushButton(QStringLiteral("&Open results folder"));
  m_removeButton = new QPushButton(QStringLiteral("Remo&ve"));
  m_removeButton->setToolTip(QStringLiteral("Take the selected file off the queue"));
  m_retryButton = new QPushButton(QStringLiteral("Try a&gain"));
  m_retryButton->setToolTip(QStringLiteral("Convert again the files that were refused or stopped"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_openFolderButton);
  buttons->addWidget(m_removeButton);
  buttons->addWidget(m_retryButton);
  buttons->addStretch(1);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_table, 1);
  column->addLayout(overall);
  column->addWidget(m_detailsBox);
  column->addLayout(buttons);

  // The click handler looks this member up at each click, so a function assigned after
  // construction takes effect.
  m_openFolder = [](const std::string &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(Local(folder))); };
  // Removing rows can also move the current cell, so this may run while m_rows and the table
  // disagree. ShowDetails and EnableButtons therefore check the row against m_rows themselves.
  connect(m_table, &QTableWidget::currentCellChanged, this, [this] {
    ShowDetails();
    EnableButtons();
  });
  connect(m_openFolderButton, &QPushButton::clicked, this, [this] {
    // With no row selected the first one stands in. A file given without a folder can yield an
    // empty path, and then nothing is opened.
    const int row = m_table->currentRow();
    if (const std::string folder = ResultsFolder(row < 0 ? 0 : row); !folder.empty()) {
      m_openFolder(folder);
    }
  });
  connect(m_removeButton, &QPushButton::clicked, this, [this] { OnRemoveClicked(); });
  connect(m_retryButton, &QPushButton::clicked, this, [this] {
    if (const std::vector<std::string> files = FilesToRetry(); !files.empty()) {
      emit RetryRequested(files);
    }
  });
  EnableButtons();
}

void TQueueView::Show(const std::vector<std::string> &files, const std::string &resultsFolder) {
  m_rows.clear();
  for (const std::string &file : files) {
    m_rows.push_back({file});
  }
  m_resultsFolder = resultsFolder;
  // Until SetState marks a row as Converting, SetProgress has no row to write to and returns.
  m_current = -1;
  // Going through zero rows discards the old items and the current row. Setting the new count
  // directly would keep the earlier selection on whatever file now has that number.
  m_table->setRowCount(0);
  m_table->setRowCount(static_cast<int>(m_rows.size()));
  for (int row = 0; row < RowCount(); ++row) {
    ShowRow(row);
  }
  ShowOverall();
  ShowDetails();
  EnableButtons();
}

void TQueueView::SetState(int row, TQueueState state, const std::string &details,
                          const std::vector<std::string> &results) {
  if (row < 0 || row >= RowCount()) {
    return;
  }
  TRow &entry = m_rows[row];
  // Removed is final: a later state for the row, such as one from a job that was just ending, is
  // ignored. Only Show, which builds new rows, brings the file back as waiting.
  if (entry.state == TQueueState::Removed) {
    return;
  }
  entry.state = state;
  entry.details = details;
  entry.results = results;
  // This is the one place that points m_current at a row. It is not reset when the file ends,
  // which is why SetProgress also checks the row's state.
  if (state == TQueueState::Converting) {
    m_current = row;
    entry.percent = 0;
  } else if (state == TQueueState::Done) {
    entry.percent = 100;
  }
  ShowRow(row);
  if (state == TQueueState::Converting) {
    m_table->scrollToItem(m_table->item(row, kFileColumn));
  }
  ShowOverall();
  // The details box shows the current row only, so a change to another row leaves the text being
  // read, and its scroll position, alone.
  if (m_table->currentRow() == row) {
    ShowDetails();
  }
  EnableButtons();
}

void TQueueView::SetProgress(int done, int total) {
  if (m_current < 0 || m_current >= RowCount() || total <= 0) {
    return;
  }
  TRow &entry = m_rows[m_current];
  if (entry.state != TQueueState::Converting) {
    return;
  }
  // The product is taken in 64 bits because 100 * done would overflow a 32-bit int above
  // 21,474,836 entries. The division drops the fraction: 2 of 3 gives 66.
  const int percent = static_cast<int>(100LL * done / total);
  // The table and the bar are redrawn only when the whole percentage changes. A file of 5000
  // entries reported one by one thus causes about 100 redraws, not 5000.
  if (percent != entry.percent) {
    entry.percent = percent;
    ShowRow(m_current);
    ShowOverall();
  }
}

void TQueueView::SetRunning(bool running) {
  m_running = running;
  EnableButtons();
}

int TQueueView::RowCount() const {
  return static_cast<int>(m_rows.size());
}

// at() throws std::out_of_range for a bad row, a negative one included, since it becomes a huge
// unsigned index. Details and File do the same, whereas SetState ignores such a row.
TQueueState TQueueView::State(int row) const {
  return m_rows.at(row).state;
}

std::string TQueueView::Details(int row) const {
  return m_rows.at(row).details;
}

std::string TQueueView::File(int row) const {
  return m_rows.at(row).file;
}

// A row outside the queue gives the chosen folder, which may be empty. For a row whose first
// result is /out/a.sub the answer is /out, even if another folder was chosen.
std::string TQueueView::ResultsFolder(int row) const {
  if (row < 0 || row >= RowCount()) {
    return m_resultsFolder;
  }
  const TRow &entry = m_rows[row];
  if (!entry.results.empty()) {
    return std::filesystem::path(entry.results.front()).parent_path().string();
  }
  if (!m_resultsFolder.empty()) {
    return m_resultsFolder;
  }
  return std::filesystem::path(entry.file).parent_path().string();
}

void TQueueView::ShowRow(int row) {
  const TRow &entry = m_rows[row];
  // Items are made the first time a cell is filled and reused afterwards; setItem hands them to
  // the table, which deletes them.
  const auto cell = [this, row](int column, const QString &text, const QString &tip) {
    QTableWidgetItem *item = m_table->item(row, column);
    if (item == nullptr) {
      item = new QTableWidgetItem;
      m_table->setItem(row, column, item);
    }
    item->setText(text);
    item->setToolTip(tip);
  };
  const QString path = Local(entry.file);
  cell(kFileColumn, Local(std::filesystem::path(entry.file).filename().string()), path);
  cell(kStateColumn, QString::fromLatin1(QueueStateText(entry.state)), QString());
  // A refused or stopped row may still hold the percentage it had reached; its progress cell is
  // left blank rather than showing a number that no longer moves.
  const bool counted = entry.state == TQueueState::Converting || entry.state == TQueueState::Done;
  cell(kProgressColumn, counted ? QStringLiteral("%1 %").arg(entry.percent) : QString(), QString());
  // This has to follow the cell call above, which creates the item when the row is new.
  m_table->item(row, kProgressColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The whole reason on hover, wrapped as a tip wraps rich text, and in the details box.
  const QString details = Local(entry.details);
  // The text is escaped because the paragraph tags make the tip rich text: a "<" in a file name
  // would otherwise be read as markup.
  cell(kDetailsColumn, details,
       details.isEmpty() ? QString() : QStringLiteral("<p>") + details.toHtmlEscaped() + QStringLiteral("</p>"));
}

// Each file still in the queue is worth 100 steps. With one file refused, one converting at 40,
// one waiting and one removed, the range is 0 to 300, the value 140 and the label "1 of 3 files
// finished".
void TQueueView::ShowOverall() {
  int counted = 0;
  int finished = 0;
  int percent = 0;
  for (const TRow &entry : m_rows) {
    if (entry.state == TQueueState::Removed) {
      continue;
    }
    ++counted;
    if (Finished(entry.state)) {
      ++finished;
      percent += 100;
    } else if (entry.state == TQueueState::Converting) {
      percent += entry.percent;
    }
  }
  // The maximum is kept at 1 or more because a QProgressBar with the range 0 to 0 shows a busy
  // indicator instead of an empty bar.
  m_overallBar->setRange(0, std::max(1, counted * 100));
  m_overallBar->setValue(percent);
  m_overallLabel->setText(counted == 0 ? QStringLiteral("No files queued")
                                       : QStringLiteral("%1 of %2 files finished").arg(finished).arg(counted));
}

void TQueueView::ShowDetails() {
  const int row = m_table->currentRow();
  if (row < 0 || row >= RowCount()) {
    m_detailsBox->clear();
    return;
  }
  const TRow &entry = m_rows[row];
  QString text = Local(entry.file) + QStringLiteral("\n") + QString::fromLatin1(QueueStateText(entry.state));
  if (!entry.details.empty()) {
    text += QStringLiteral(": ") + Local(entry.details);
  }
  for (const std::string &result : entry.results) {
    text += QStringLiteral("\n") + Local(result);
  }
  m_detailsBox->setPlainText(text);
}

// Depends on the rows, their states, the current row and m_running, so whatever changes one of
// these has to call it afterwards.
void TQueueView::EnableButtons() {
  const int row = m_table->currentRow();
  m_openFolderButton->setEnabled(!m_rows.empty());
  // During a run only a waiting file can be taken off. Otherwise any row can go except one still
  // marked as converting.
  m_removeButton->setEnabled(
      row >= 0 && row < RowCount() &&
      (m_running ? m_rows[row].state == TQueueState::Waiting : m_rows[row].state != TQueueState::Converting));
  m_retryButton->setEnabled(!m_running && !FilesToRetry().empty());
}

void TQueueView::OnRemoveClicked() {
  const int row = m_table->currentRow();
  if (row < 0 || row >= RowCount()) {
    return;
  }
  if (m_running) {
    // The running queue keeps its rows: the file is skipped when its turn comes, unless it has
    // just started; whoever runs the queue says which.
    if (m_rows[row].state == TQueueState::Waiting) {
      emit RemoveRequested(row);
    }
    return;
  }
  // The row leaves m_rows and the table together, since both are addressed by the same number.
  // Removing row 1 of three makes the former row 2 the new row 1, so the details and buttons are
  // refreshed even if the current number stays the same.
  m_rows.erase(m_rows.begin() + row);
  m_table->removeRow(row);
  m_current = -1;
  ShowOverall();
  ShowDetails();
  EnableButtons();
}

// Gives the files in queue order. An empty list disables the retry button, and the click handler
// then sends no signal.
std::vector<std::string> TQueueView::FilesToRetry() const {
  std::vector<std::string> files;
  for (const TRow &entry : m_rows) {
    if (entry.state == TQueueState::Refused || entry.state == TQueueState::Stopped) {
      files.push_back(entry.file);
    }
  }
  return files;
}
