// The "More options" window: rows made from the option table, the result's name and the tracks.
#include "gui/OptionsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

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

  auto *rows = new QWidget;
  auto *form = new QFormLayout(rows);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (const TOptionDeclaration *option : TOptionChoices::Offered()) {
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
  auto *scroll = new QScrollArea;
  scroll->setWidget(rows);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);

  auto *output = new QGroupBox(QStringLiteral("Result"));
  auto *outputRow = new QHBoxLayout(output);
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

  auto *tracks = new QGroupBox(QStringLiteral("Further languages in the VobSub pair"));
  auto *tracksColumn = new QVBoxLayout(tracks);
  m_tracksTable = new QTableWidget(0, 2);
  m_tracksTable->setObjectName(QStringLiteral("tracksTable"));
  m_tracksTable->setHorizontalHeaderLabels({QStringLiteral("Subtitle file"), QStringLiteral("Language")});
  m_tracksTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_tracksTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  m_tracksTable->verticalHeader()->hide();
  m_tracksTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tracksTable->setMinimumHeight(80);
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

  auto *note = new QLabel(QStringLiteral("Every choice here is an option of quillcraft-cli convert, for scripts and "
                                         "folders of films: quillcraft-cli convert --help"));
  note->setWordWrap(true);

  auto *column = new QVBoxLayout(this);
  column->addWidget(scroll, 1);
  column->addWidget(output);
  column->addWidget(tracks);
  column->addWidget(note);
  resize(560, 640);

  connect(m_chooseOutputButton, &QPushButton::clicked, this, [this] { OnChooseOutputClicked(); });
  connect(m_besideInputButton, &QPushButton::clicked, this, [this] { SetOutputBase({}); });
  connect(m_addTracksButton, &QPushButton::clicked, this, [this] { OnAddTracksClicked(); });
  connect(m_removeTrackButton, &QPushButton::clicked, this, [this] { OnRemoveTrackClicked(); });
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
  return control;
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
}

QWidget *TOptionsWindow::Control(const std::string &name) const {
  const auto it = m_controls.find(name);
  return it == m_controls.end() ? nullptr : it->second;
}

void TOptionsWindow::SetOutputBase(const std::string &base) {
  m_outputBase = base;
  m_outputEdit->setText(QFile::decodeName(base.c_str()));
}

void TOptionsWindow::OnChooseOutputClicked() {
  const std::string format = m_choices.Value("--format");
  const std::optional<std::string> chosen =
      m_files.PickFileToSave("Save the result as", ResultFilter(format), m_outputBase);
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
