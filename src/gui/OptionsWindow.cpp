// The "More options" window: rows made from the option table, the result's name and the tracks.
#include "gui/OptionsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "core/subtitle/LanguageCodes.h"
#include "gui/OpenDialog.h"

namespace {

// What the command line calls the option, for the label's tip and the help line.
QString CommandLineNote(const TOptionDeclaration &option) {
  return QStringLiteral("quillcraft-cli convert ") + QString::fromStdString(OptionSynopsis(option));
}

// The extension the format's main result has, for the save dialog.
std::string ResultFilter(const std::string &format) {
  if (format == "sup") {
    return "Blu-ray subtitle stream (*.sup)";
  }
  if (format == "spumux" || format == "bdn") {
    return "Script with its pictures (*.xml)";
  }
  return "VobSub pair (*.idx)";
}

constexpr const char *kDefaultTrackLanguage = "el";

} // namespace

std::string OptionTitle(const TOptionDeclaration &option) {
  std::string title = option.name.substr(option.name.find_first_not_of('-'));
  for (char &c : title) {
    if (c == '-') {
      c = ' ';
    }
  }
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') {
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
  }
  return title;
}

TOptionsWindow::TOptionsWindow(TOptionChoices &choices, IFilePicker &files, QWidget *parent)
    : TToolWindow(parent), m_choices(choices), m_files(files) {
  setObjectName(QStringLiteral("optionsWindow"));
  setWindowTitle(QStringLiteral("More options"));

  // The options of the result first, then those of the drawing, each in the table's order.
  auto *rows = new QWidget;
  m_rows = rows;
  auto *rowsColumn = new QVBoxLayout(rows);
  auto *resultBox = new QGroupBox(QStringLiteral("Result"));
  auto *drawingBox = new QGroupBox(QStringLiteral("Drawing"));
  auto *resultForm = new QFormLayout(resultBox);
  auto *drawingForm = new QFormLayout(drawingBox);
  rowsColumn->addWidget(resultBox);
  rowsColumn->addWidget(drawingBox);
  rowsColumn->addStretch(1);
  for (const TOptionDeclaration *option : TOptionChoices::Offered()) {
    QFormLayout *form = option->group == TOptionGroup::Render ? drawingForm : resultForm;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    QWidget *control = MakeControl(*option);
    auto *help = new QLabel(QString::fromStdString(OptionDescription(*option) + " " + OptionDefaultText(*option)));
    help->setWordWrap(true);
    help->setForegroundRole(QPalette::PlaceholderText);
    help->setToolTip(CommandLineNote(*option));
    auto *cell = new QWidget;
    auto *stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 4);
    stack->setSpacing(1);
    stack->addWidget(control);
    stack->addWidget(help);
    auto *label = new QLabel(QString::fromStdString(OptionTitle(*option)));
    label->setBuddy(control);
    label->setToolTip(CommandLineNote(*option));
    form->addRow(label, cell);
    m_controls[option->name] = control;
    m_labels[option->name] = label;
  }
  // The result's name: a save dialog, or Converted beside the subtitle file.
  auto *outputRow = new QHBoxLayout;
  m_outputEdit = new QLineEdit;
  m_outputEdit->setObjectName(QStringLiteral("outputEdit"));
  m_outputEdit->setReadOnly(true);
  m_outputEdit->setPlaceholderText(QStringLiteral("Converted beside the subtitle file"));
  m_outputEdit->setToolTip(QStringLiteral("quillcraft-cli convert --out BASE"));
  m_chooseOutputButton = new QPushButton(QStringLiteral("Save &as..."));
  m_besideInputButton = new QPushButton(QStringLiteral("&Beside the input"));
  outputRow->addWidget(m_outputEdit, 1);
  outputRow->addWidget(m_chooseOutputButton);
  outputRow->addWidget(m_besideInputButton);
  resultForm->insertRow(0, QStringLiteral("Name"), outputRow);
  auto *scroll = new QScrollArea;
  scroll->setWidget(rows);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);

  auto *tracks = new QGroupBox(QStringLiteral("Further languages in the VobSub pair"));
  m_tracksGroup = tracks;
  auto *tracksColumn = new QVBoxLayout(tracks);
  m_tracksTable = new QTableWidget(0, 2);
  m_tracksTable->setObjectName(QStringLiteral("tracksTable"));
  m_tracksTable->setHorizontalHeaderLabels({QStringLiteral("Subtitle file"), QStringLiteral("Language")});
  m_tracksTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_tracksTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  m_tracksTable->verticalHeader()->hide();
  m_tracksTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tracksTable->setFixedHeight(96);
  m_tracksTable->setToolTip(
      QStringLiteral("Each file becomes one more stream of the pair, after the loaded file's (quillcraft-cli convert "
                     "--track CODE=FILE); double-click a language code to change it"));
  auto *trackButtons = new QHBoxLayout;
  m_addTracksButton = new QPushButton(QStringLiteral("Add &tracks..."));
  m_removeTrackButton = new QPushButton(QStringLiteral("&Remove"));
  trackButtons->addWidget(m_addTracksButton);
  trackButtons->addWidget(m_removeTrackButton);
  trackButtons->addStretch(1);
  tracksColumn->addWidget(m_tracksTable);
  tracksColumn->addLayout(trackButtons);

  auto *batch = new QGroupBox(QStringLiteral("Several files at once"));
  auto *batchColumn = new QVBoxLayout(batch);
  m_convertSeveralButton = new QPushButton(QStringLiteral("Convert &several files..."));
  m_convertSeveralButton->setToolTip(
      QStringLiteral("Each file is converted in turn with the choices now made, its results named after it beside it "
                     "(quillcraft-cli convert --name-after-input FILE...); files dropped together on the main window "
                     "do the same. Generate, then Stop, ends the queue after the current file's clean-up."));
  m_batchList = new QListWidget;
  m_batchList->setObjectName(QStringLiteral("batchList"));
  m_batchList->setFixedHeight(80);
  m_batchFolderButton = new QPushButton(QStringLiteral("Results &in..."));
  m_batchFolderButton->setToolTip(
      QStringLiteral("One folder for the results of every file, each named after its file (quillcraft-cli convert "
                     "--out-dir DIR FILE...)"));
  m_batchBesideButton = new QPushButton(QStringLiteral("Beside &each file"));
  m_batchFolderLabel = new QLabel;
  m_batchFolderLabel->setObjectName(QStringLiteral("batchFolderLabel"));
  auto *batchButtons = new QHBoxLayout;
  batchButtons->addWidget(m_convertSeveralButton);
  batchButtons->addWidget(m_batchFolderButton);
  batchButtons->addWidget(m_batchBesideButton);
  batchButtons->addStretch(1);
  batchColumn->addLayout(batchButtons);
  batchColumn->addWidget(m_batchFolderLabel);
  batchColumn->addWidget(m_batchList);

  auto *note = new QLabel(QStringLiteral("Every choice here is an option of quillcraft-cli convert, for scripts and "
                                         "folders of films: quillcraft-cli convert --help"));
  note->setWordWrap(true);

  auto *column = new QVBoxLayout(this);
  column->addWidget(scroll, 1);
  column->addWidget(tracks);
  column->addWidget(batch);
  column->addWidget(note);
  // As tall as the rows want, within the screen; the rows scroll on a smaller one.
  const QScreen *screen = QGuiApplication::primaryScreen();
  resize(600, screen != nullptr ? std::min(780, screen->availableGeometry().height() - 80) : 780);

  connect(m_chooseOutputButton, &QPushButton::clicked, this, [this] { OnChooseOutputClicked(); });
  connect(m_besideInputButton, &QPushButton::clicked, this, [this] { SetOutputBase({}); });
  connect(m_addTracksButton, &QPushButton::clicked, this, [this] { OnAddTracksClicked(); });
  connect(m_removeTrackButton, &QPushButton::clicked, this, [this] { OnRemoveTrackClicked(); });
  connect(m_convertSeveralButton, &QPushButton::clicked, this, [this] { OnConvertSeveralClicked(); });
  connect(m_batchFolderButton, &QPushButton::clicked, this, [this] {
    if (const std::optional<std::string> folder = m_files.PickFolder("Results of several files in", m_batchFolder)) {
      SetBatchFolder(*folder);
    }
  });
  connect(m_batchBesideButton, &QPushButton::clicked, this, [this] { SetBatchFolder({}); });
  SetBatchFolder({});
  ShowChoices();
}

QWidget *TOptionsWindow::MakeControl(const TOptionDeclaration &option) {
  const std::string name = option.name;
  QWidget *control = nullptr;
  switch (option.values) {
  case TOptionValues::None: {
    auto *box = new QCheckBox(QStringLiteral("On"));
    connect(box, &QCheckBox::clicked, this, [this, name](bool checked) { Choose(name, checked ? "1" : ""); });
    control = box;
    break;
  }
  case TOptionValues::List: {
    auto *list = new QComboBox;
    if (option.defaultValue.empty()) {
      // Without a default the option is absent until a value is chosen.
      list->addItem(QString::fromStdString(option.defaultNote.empty() ? "none" : option.defaultNote), QString());
    }
    for (const std::string &value : option.allowed) {
      list->addItem(QString::fromStdString(value), QString::fromStdString(value));
    }
    connect(list, &QComboBox::activated, this,
            [this, name, list](int index) { Choose(name, list->itemData(index).toString().toStdString()); });
    control = list;
    break;
  }
  case TOptionValues::Range: {
    auto *spin = new QSpinBox;
    spin->setRange(option.min, option.max);
    connect(spin, &QSpinBox::valueChanged, this, [this, name](int value) { Choose(name, std::to_string(value)); });
    control = spin;
    break;
  }
  case TOptionValues::Text: {
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(QString::fromStdString(option.defaultNote));
    connect(edit, &QLineEdit::editingFinished, this,
            [this, name, edit] { Choose(name, edit->text().trimmed().toStdString()); });
    control = edit;
    break;
  }
  }
  control->setObjectName(QString::fromStdString("option-" + TOptionChoices::SettingsKey(option)));
  control->setToolTip(CommandLineNote(option));
  if (qobject_cast<QComboBox *>(control) != nullptr || qobject_cast<QSpinBox *>(control) != nullptr) {
    // The wheel scrolls the rows it passes over: a list or number box takes it only once the
    // user has clicked or tabbed into it.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
  }
  return control;
}

bool TOptionsWindow::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Wheel) {
    auto *control = qobject_cast<QWidget *>(watched);
    if (control != nullptr && !control->hasFocus() && control->parentWidget() != nullptr) {
      // Handed to the row, from which it goes up to the scroll area, as an ignored wheel does.
      QCoreApplication::sendEvent(control->parentWidget(), event);
      return true;
    }
  }
  return TToolWindow::eventFilter(watched, event);
}

void TOptionsWindow::Choose(const std::string &name, const std::string &value) {
  if (m_choices.SetValue(name, value)) {
    EnableApplying();
    emit ChoicesChanged();
  }
}

void TOptionsWindow::ShowChoices() {
  for (const auto &[name, control] : m_controls) {
    const QSignalBlocker quiet(control);
    const QString value = QString::fromStdString(m_choices.Value(name));
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
      box->setChecked(!value.isEmpty());
    } else if (auto *list = qobject_cast<QComboBox *>(control)) {
      list->setCurrentIndex(list->findData(value));
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
      spin->setValue(value.toInt());
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
      edit->setText(value);
    }
  }
  EnableApplying();
}

// An option that does not count with the other choices (a Blu-ray frame for a VobSub pair) is
// shown greyed; its value stays for when it counts again.
void TOptionsWindow::EnableApplying() {
  for (const TOptionDeclaration *option : TOptionChoices::Offered()) {
    const bool applies = m_choices.Applies(*option);
    m_controls[option->name]->setEnabled(applies);
    m_labels[option->name]->setEnabled(applies);
  }
  if (m_tracksGroup != nullptr) {
    m_tracksGroup->setEnabled(m_choices.Value("--format") == "vobsub");
  }
}

void TOptionsWindow::SetChoicesEnabled(bool enabled) {
  m_rows->setEnabled(enabled);
  m_convertSeveralButton->setEnabled(enabled);
  m_batchFolderButton->setEnabled(enabled);
  m_batchBesideButton->setEnabled(enabled && !m_batchFolder.empty());
  m_tracksGroup->setEnabled(enabled && m_choices.Value("--format") == "vobsub");
}

QWidget *TOptionsWindow::Control(const std::string &name) const {
  const auto it = m_controls.find(name);
  return it == m_controls.end() ? nullptr : it->second;
}

void TOptionsWindow::SetOutputBase(const std::string &base) {
  m_outputBase = base;
  m_outputEdit->setText(QFile::decodeName(base.c_str()));
}

void TOptionsWindow::SetInputFile(const std::string &file) {
  if (file != m_inputFile) {
    m_inputFile = file;
    SetOutputBase({});
  }
}

void TOptionsWindow::OnChooseOutputClicked() {
  const std::string format = m_choices.Value("--format");
  std::string suggested = m_outputBase;
  if (suggested.empty() && !m_inputFile.empty()) {
    suggested = std::filesystem::path(m_inputFile).replace_extension().string();
  }
  const std::optional<std::string> chosen =
      m_files.PickFileToSave("Save the result as", ResultFilter(format), suggested);
  if (!chosen) {
    return;
  }
  // The name given is the results' base: an extension of the format's goes.
  std::filesystem::path base(*chosen);
  const std::string extension = base.extension().string();
  if (extension == ".idx" || extension == ".sub" || extension == ".sup" || extension == ".xml") {
    base.replace_extension();
  }
  SetOutputBase(base.string());
}

std::vector<TExtraTrack> TOptionsWindow::ExtraTracks() const {
  std::vector<TExtraTrack> tracks;
  for (int row = 0; row < m_tracksTable->rowCount(); ++row) {
    tracks.push_back({QFile::encodeName(m_tracksTable->item(row, 0)->data(Qt::UserRole).toString()).toStdString(),
                      m_tracksTable->item(row, 1)->text().trimmed().toStdString()});
  }
  return tracks;
}

void TOptionsWindow::AddExtraTracks(const std::vector<std::string> &files) {
  for (const std::string &file : files) {
    const std::optional<TNamedLanguage> named = LanguageOfFileName(std::filesystem::path(file).filename().string());
    const int row = m_tracksTable->rowCount();
    m_tracksTable->insertRow(row);
    auto *fileItem = new QTableWidgetItem(QFile::decodeName(file.c_str()));
    fileItem->setData(Qt::UserRole, QFile::decodeName(file.c_str()));
    fileItem->setFlags(fileItem->flags() & ~Qt::ItemIsEditable);
    m_tracksTable->setItem(row, 0, fileItem);
    m_tracksTable->setItem(row, 1,
                           new QTableWidgetItem(QString::fromStdString(named ? named->code : kDefaultTrackLanguage)));
  }
}

void TOptionsWindow::OnAddTracksClicked() {
  AddExtraTracks(m_files.PickFilesToOpen("Add subtitle files as further languages",
                                         ".srt;.sub;.txt;.vtt;.ass;.ssa (*.srt *.sub *.txt *.vtt *.ass *.ssa)"));
}

void TOptionsWindow::OnRemoveTrackClicked() {
  const int row = m_tracksTable->currentRow();
  if (row >= 0) {
    m_tracksTable->removeRow(row);
  }
}

void TOptionsWindow::OnConvertSeveralClicked() {
  const std::vector<std::string> files =
      m_files.PickFilesToOpen("Convert several subtitle files", ".srt;.sub;.txt;.vtt;.ass;.ssa (*.srt *.sub *.txt "
                                                                "*.vtt *.ass *.ssa)");
  if (!files.empty()) {
    emit BatchRequested(files);
  }
}

void TOptionsWindow::SetBatchFolder(std::string folder) {
  m_batchFolder = std::move(folder);
  m_batchFolderLabel->setText(m_batchFolder.empty()
                                  ? QStringLiteral("Results beside each file")
                                  : QStringLiteral("Results in ") + QFile::decodeName(m_batchFolder.c_str()));
  m_batchBesideButton->setEnabled(!m_batchFolder.empty() && m_convertSeveralButton->isEnabled());
}

void TOptionsWindow::ShowBatch(const std::vector<std::string> &files) {
  m_batchList->clear();
  for (const std::string &file : files) {
    auto *row = new QListWidgetItem(QFile::decodeName(file.c_str()) + QStringLiteral(": waiting"));
    row->setData(Qt::UserRole, QFile::decodeName(file.c_str()));
    m_batchList->addItem(row);
  }
}

void TOptionsWindow::ShowBatchState(int row, const std::string &state) {
  if (QListWidgetItem *item = m_batchList->item(row)) {
    item->setText(item->data(Qt::UserRole).toString() + QStringLiteral(": ") + QString::fromStdString(state));
    item->setToolTip(item->text());
    m_batchList->scrollToItem(item);
  }
}
