// The "More options" dialog: tabs of rows in the user's words, the result's name, the tracks, the queue.
#include "gui/OptionsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "core/subtitle/LanguageCodes.h"
#include "gui/OpenDialog.h"
#include "gui/OptionWords.h"

namespace {

// What the command line calls the option, for scripts: the label's tip.
QString CommandLineNote(const TOptionDeclaration &option) {
  // The synopsis comes from the option's declaration, so the tip needs no text of its own in the
  // table of words.
  return QStringLiteral("quillcraft-cli convert ") + QString::fromStdString(OptionSynopsis(option));
}

// The extension the format's main result has, for the save dialog.
std::string ResultFilter(const std::string &format) {
  if (format == "sup") {
    return "Blu-ray subtitle stream (*.sup)";
  }
  // Both formats have a script as their main result, and its pictures lie beside it, so the save
  // dialog names the .xml file.
  if (format == "spumux" || format == "bdn") {
    return "Script with its pictures (*.xml)";
  }
  // Also the answer for a format not named above, so a new format needs its own case here.
  return "VobSub pair (*.idx)";
}

// Given to an added track when its file name does not tell the language; the user can then change
// it in the table.
constexpr const char *kDefaultTrackLanguage = "el";
constexpr const char *kSubtitleFilter = ".srt;.sub;.txt;.vtt;.ass;.ssa (*.srt *.sub *.txt *.vtt *.ass *.ssa)";

// A help text under its control: plain text, as written (a "<i>" in it is shown, not obeyed).
QLabel *HelpLabel(const std::string &text) {
  // Made without a parent: the layout it is added to hands it to the widget that owns that layout.
  auto *help = new QLabel(QString::fromStdString(text));
  help->setTextFormat(Qt::PlainText);
  help->setWordWrap(true);
  help->setForegroundRole(QPalette::PlaceholderText);
  return help;
}

// A page of rows that scrolls when the screen is too small for it.
QScrollArea *ScrollingPage(QWidget *rows) {
  auto *scroll = new QScrollArea;
  scroll->setWidget(rows);
  // The rows take the width of the view, so the help texts wrap to it and the page grows
  // downwards. That is what lets the horizontal bar be switched off without putting text out of
  // reach at ordinary widths.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return scroll;
}

} // namespace

TOptionsWindow::TOptionsWindow(TOptionChoices &choices, IFilePicker &files, QWidget *parent)
    : QDialog(parent), m_choices(choices), m_files(files) {
  setObjectName(QStringLiteral("optionsWindow"));
  setWindowTitle(QStringLiteral("More options"));
  // The main window stays usable while the dialog is open. Choices take effect as they are made,
  // through Choose, so there is a Close button and no OK or Cancel.
  setModal(false);
  setSizeGripEnabled(true);

  // One form per page, the rows in the order the user reads them: top to bottom is tab order.
  constexpr TOptionPage kPages[] = {TOptionPage::Result, TOptionPage::Text, TOptionPage::ShadowAndBox,
                                    TOptionPage::Languages};
  // Working maps for this constructor, filled page by page. A page added to TOptionPage must be
  // added to kPages as well: otherwise its form would be a null pointer when an option's row is
  // added to it.
  std::map<TOptionPage, QFormLayout *> forms;
  std::map<TOptionPage, QWidget *> pageRows;
  std::map<TOptionPage, std::vector<QWidget *>> tabOrder;
  for (const TOptionPage page : kPages) {
    auto *rows = new QWidget;
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *column = new QVBoxLayout(rows);
    if (page == TOptionPage::Languages) {
      // MakeTracksBox sets the table and button members, so it must run before the tab order on
      // the next line reads them. The options' controls are appended behind these later, which
      // matches their place below the tracks on the page.
      column->addWidget(MakeTracksBox());
      tabOrder[page] = {m_tracksTable, m_addTracksButton, m_removeTrackButton};
      auto *second = new QGroupBox(QStringLiteral("A second language in the same pictures"));
      second->setLayout(form);
      column->addWidget(second);
    } else {
      column->addLayout(form);
    }
    // Takes up the spare height, so that a short page keeps its rows together at the top.
    column->addStretch(1);
    forms[page] = form;
    pageRows[page] = rows;
  }

  // The result's name first: a save dialog, or Converted beside the subtitle file.
  auto *outputCell = new QWidget;
  auto *outputColumn = new QVBoxLayout(outputCell);
  outputColumn->setContentsMargins(0, 0, 0, 4);
  outputColumn->setSpacing(1);
  auto *outputRow = new QHBoxLayout;
  m_outputEdit = new QLineEdit;
  m_outputEdit->setObjectName(QStringLiteral("outputEdit"));
  // The user changes the name with the two buttons, not by typing; SetOutputBase writes the text.
  // While the base is empty the placeholder shows where the results go instead.
  m_outputEdit->setReadOnly(true);
  m_outputEdit->setPlaceholderText(QStringLiteral("Converted, beside the subtitle file"));
  m_chooseOutputButton = new QPushButton(QStringLiteral("Save &as..."));
  m_besideInputButton = new QPushButton(QStringLiteral("&Beside the input"));
  outputRow->addWidget(m_outputEdit, 1);
  outputRow->addWidget(m_chooseOutputButton);
  outputRow->addWidget(m_besideInputButton);
  outputColumn->addLayout(outputRow);
  forms[TOptionPage::Result]->addRow(QStringLiteral("Name"), outputCell);
  // These are the widgets SetChoicesEnabled switches off and on as a group. The two buttons have
  // no option behind them, so EnableApplying leaves them alone.
  m_choiceControls = {m_chooseOutputButton, m_besideInputButton};
  // This assigns the whole list, so it has to come before the loop below, which appends the
  // options' controls to it.
  tabOrder[TOptionPage::Result] = {m_chooseOutputButton, m_besideInputButton};

  // The order of Offered is the order of the rows within each page, and so of the Tab key. The
  // maps filled here are keyed by the option's name and are what ShowChoices, EnableApplying and
  // the lookup methods work from.
  for (const TOptionDeclaration *option : TOptionChoices::Offered()) {
    const TOptionWords words = WordsOf(*option);
    QWidget *control = MakeControl(*option);
    QLabel *help = HelpLabel(words.help);
    auto *cell = new QWidget;
    auto *stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 4);
    stack->setSpacing(1);
    stack->addWidget(control);
    stack->addWidget(help);
    auto *label = new QLabel(QString::fromStdString(words.label));
    // The buddy makes the label's mnemonic work: Alt with the underlined letter moves the focus to
    // this control.
    label->setBuddy(control);
    label->setToolTip(CommandLineNote(*option));
    forms[words.page]->addRow(label, cell);
    m_controls[option->name] = control;
    m_labels[option->name] = label;
    m_helps[option->name] = help;
    // The number serves as the tab's index too. That holds because the tabs are added in the order
    // of kPages, which is the order of the enum; changing one without the other would make PageOf
    // point at the wrong tab.
    m_pageOf[option->name] = static_cast<int>(words.page);
    m_choiceControls.push_back(control);
    tabOrder[words.page].push_back(control);
  }

  m_pages = new QTabWidget;
  m_pages->setObjectName(QStringLiteral("optionPages"));
  for (const TOptionPage page : kPages) {
    m_pages->addTab(ScrollingPage(pageRows[page]), QString::fromStdString(PageTitle(page)));
  }
  // The queue page comes last and is no TOptionPage, so its index is kept for ShowQueuePage.
  // MakeQueuePage also creates the widgets that the tab order and SetBatchFolder use further down.
  m_queuePage = m_pages->addTab(ScrollingPage(MakeQueuePage()), QStringLiteral("Several &files"));

  auto *note = new QLabel(QStringLiteral("Every choice here is an option of quillcraft-cli convert, for scripts: "
                                         "hover over a name to read its option."));
  note->setWordWrap(true);
  note->setForegroundRole(QPalette::PlaceholderText);
  auto *buttons = new QDialogButtonBox;
  m_closeButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  m_closeButton->setObjectName(QStringLiteral("closeButton"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Enter in a text box finishes its entry; it presses no button.
  for (QPushButton *button : findChildren<QPushButton *>()) {
    button->setAutoDefault(false);
  }

  auto *column = new QVBoxLayout(this);
  column->addWidget(m_pages, 1);
  column->addWidget(note);
  column->addWidget(buttons);

  // Tab order: the tabs, then each page's controls from top to bottom, then Close.
  QWidget *previous = m_pages->tabBar();
  std::vector<QWidget *> chain;
  for (const TOptionPage page : kPages) {
    chain.insert(chain.end(), tabOrder[page].begin(), tabOrder[page].end());
  }
  chain.insert(chain.end(),
               std::initializer_list<QWidget *>{m_convertSeveralButton, m_batchFolderButton, m_batchBesideButton,
                                                m_queue->m_table, m_queue->m_detailsBox, m_queue->m_openFolderButton,
                                                m_queue->m_removeButton, m_queue->m_retryButton, m_closeButton});
  // Each widget is linked to the one before it. Qt wants both in the same window, so this runs
  // after the layout has taken the pages and buttons into the dialog.
  for (QWidget *control : chain) {
    setTabOrder(previous, control);
    previous = control;
  }

  // As large as the rows want, within the screen: a smaller screen scrolls each page.
  const QScreen *screen =
      parent != nullptr && parent->screen() != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  // On a screen with 800 x 480 free, the width stays 720, as 784 is allowed, and the height
  // becomes 480 - 48 = 432. With 1024 x 700 free the full 720 x 600 fits.
  const QSize wanted(720, 600);
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 700);
  // A title bar and the frame are assumed around the window.
  resize(std::min(wanted.width(), room.width() - 16), std::min(wanted.height(), room.height() - 48));

  connect(m_chooseOutputButton, &QPushButton::clicked, this, [this] { OnChooseOutputClicked(); });
  connect(m_besideInputButton, &QPushButton::clicked, this, [this] { SetOutputBase({}); });
  // The last two calls bring the finished widgets into line with the state: first the batch
  // folder's label and button, then the value and greying of each option. Both need the widgets
  // made above.
  SetBatchFolder({});
  ShowChoices();
}

void TOptionsWindow::ShowQueuePage() {
  m_pages->setCurrentIndex(m_queuePage);
}

void TOptionsWindow::BringToFront() {
  // Showing a window that is already open does not bring it forward, so it is also raised and
  // given the focus.
  show();
  raise();
  activateWindow();
}

QWidget *TOptionsWindow::MakeTracksBox() {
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
  // Room for the header, three rows and 4 pixels for the frame, so that the table stays usable
  // while empty. With a header of 24 and rows of 30 that makes 24 + 90 + 4 = 118.
  m_tracksTable->setMinimumHeight(m_tracksTable->horizontalHeader()->sizeHint().height() +
                                  3 * m_tracksTable->verticalHeader()->defaultSectionSize() + 4);
  m_tracksTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto *trackButtons = new QHBoxLayout;
  m_addTracksButton = new QPushButton(QStringLiteral("&Add tracks..."));
  m_removeTrackButton = new QPushButton(QStringLiteral("Re&move"));
  trackButtons->addWidget(m_addTracksButton);
  trackButtons->addWidget(m_removeTrackButton);
  trackButtons->addStretch(1);
  tracksColumn->addWidget(HelpLabel("Each file becomes one more stream of the pair, after the loaded file's. "
                                    "Double-click a language code to change it."));
  tracksColumn->addWidget(m_tracksTable);
  tracksColumn->addLayout(trackButtons);
  connect(m_addTracksButton, &QPushButton::clicked, this, [this] { OnAddTracksClicked(); });
  connect(m_removeTrackButton, &QPushButton::clicked, this, [this] { OnRemoveTrackClicked(); });
  return tracks;
}

QWidget *TOptionsWindow::MakeQueuePage() {
  auto *page = new QWidget;
  auto *column = new QVBoxLayout(page);
  column->addWidget(HelpLabel("Each file is converted in turn with the choices now made, its results named after "
                              "it. Files dropped together on the main window are queued too; Stop in the main "
                              "window ends the queue after the current file."));
  m_convertSeveralButton = new QPushButton(QStringLiteral("Convert &several files..."));
  m_batchFolderButton = new QPushButton(QStringLiteral("Results &in..."));
  m_batchFolderButton->setToolTip(QStringLiteral("One folder for the results of every file"));
  m_batchBesideButton = new QPushButton(QStringLiteral("Beside &each file"));
  m_batchFolderLabel = new QLabel;
  m_batchFolderLabel->setObjectName(QStringLiteral("batchFolderLabel"));
  m_batchFolderLabel->setTextFormat(Qt::PlainText);
  m_batchFolderLabel->setWordWrap(true);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_convertSeveralButton);
  buttons->addWidget(m_batchFolderButton);
  buttons->addWidget(m_batchBesideButton);
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addWidget(m_batchFolderLabel);
  m_queue = new TQueueView;
  column->addWidget(m_queue, 1);
  connect(m_convertSeveralButton, &QPushButton::clicked, this, [this] { OnConvertSeveralClicked(); });
  connect(m_batchFolderButton, &QPushButton::clicked, this, [this] {
    // Cancelling gives no folder and leaves the former one in place. Going back to results beside
    // each file is the other button's task.
    if (const std::optional<std::string> folder = m_files.PickFolder("Results of several files in", m_batchFolder)) {
      SetBatchFolder(*folder);
    }
  });
  connect(m_batchBesideButton, &QPushButton::clicked, this, [this] { SetBatchFolder({}); });
  // A retry leaves the dialog by the same signal as freshly picked files, so whoever listens needs
  // no second path for it.
  connect(m_queue, &TQueueView::RetryRequested, this, &TOptionsWindow::BatchRequested);
  return page;
}

QWidget *TOptionsWindow::MakeControl(const TOptionDeclaration &option) {
  // The handlers below capture this copy by value: they run long after this method has returned,
  // when a reference to the local would be dangling.
  const std::string name = option.name;
  const TOptionWords words = WordsOf(option);
  QWidget *control = nullptr;
  // The words decide before the option's kind does. A range that has values, such as places 1 to
  // 9, becomes a list here and does not reach the number box below.
  if (!words.values.empty()) {
    // A list, or a range that reads better as one (the nine places of the keypad).
    auto *list = new QComboBox;
    for (const TValueWords &value : words.values) {
      list->addItem(QString::fromStdString(value.text), QString::fromStdString(value.value));
    }
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The signal activated comes from the user's pick and not from setCurrentIndex. The handler
    // passes on the value stored with the entry, not the words shown.
    connect(list, &QComboBox::activated, this,
            [this, name, list](int index) { Choose(name, list->itemData(index).toString().toStdString()); });
    control = list;
  } else {
    switch (option.values) {
    case TOptionValues::None: {
      auto *box = new QCheckBox(QStringLiteral("On"));
      // An option without values is on as "1" and off as the empty string; ShowChoices reads it
      // back the same way, taking anything not empty as on.
      connect(box, &QCheckBox::clicked, this, [this, name](bool checked) { Choose(name, checked ? "1" : ""); });
      control = box;
      break;
    }
    case TOptionValues::List:
    case TOptionValues::Range: {
      auto *spin = new QSpinBox;
      // Set before the signal is connected. A new box holds 0, so a range starting at 10 would
      // move it to 10 and otherwise be taken for a choice of the user's.
      spin->setRange(option.min, option.max);
      spin->setSuffix(QString::fromStdString(words.suffix));
      // Shown in place of the number when the box is at its minimum. With a minimum of 0, the
      // shadow's box reads "No shadow" instead of "0 px". An empty text turns this off.
      spin->setSpecialValueText(QString::fromStdString(words.zeroText));
      connect(spin, &QSpinBox::valueChanged, this, [this, name](int value) { Choose(name, std::to_string(value)); });
      control = spin;
      break;
    }
    case TOptionValues::Text: {
      auto *edit = new QLineEdit;
      edit->setPlaceholderText(QString::fromStdString(option.defaultNote));
      // Sent on Enter or when the focus leaves, not at each key, so a colour typed halfway is not
      // passed on as a choice. Spaces around the text are dropped.
      connect(edit, &QLineEdit::editingFinished, this,
              [this, name, edit] { Choose(name, edit->text().trimmed().toStdString()); });
      control = edit;
      break;
    }
    }
  }
  control->setObjectName(QString::fromStdString("option-" + TOptionChoices::SettingsKey(option)));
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
    // A control with the focus, or without a parent to hand the event to, keeps the wheel and is
    // dealt with by the base class below.
    if (control != nullptr && !control->hasFocus() && control->parentWidget() != nullptr) {
      // Handed to the row, from which it goes up to the scroll area, as an ignored wheel does.
      QCoreApplication::sendEvent(control->parentWidget(), event);
      // Says that the event is dealt with, so the control does not change its value as well while
      // the page scrolls.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TOptionsWindow::Choose(const std::string &name, const std::string &value) {
  // SetValue decides whether the choice goes further. On false nothing is greyed anew and no
  // signal is sent. On true the greying comes first, so those who hear ChoicesChanged find the
  // dialog up to date; one choice can decide whether others count, as the format does for the
  // tracks.
  if (m_choices.SetValue(name, value)) {
    EnableApplying();
    emit ChoicesChanged();
  }
}

void TOptionsWindow::ShowChoices() {
  for (const auto &[name, control] : m_controls) {
    // Setting a number box sends valueChanged even when the program does it. Unblocked, this would
    // go back through Choose and report the stored values as new choices. The blocker ends with
    // each turn of the loop.
    const QSignalBlocker quiet(control);
    const QString value = QString::fromStdString(m_choices.Value(name));
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
      box->setChecked(!value.isEmpty());
    } else if (auto *list = qobject_cast<QComboBox *>(control)) {
      // Searches the values, not the words. A value that no entry has gives -1, which leaves the
      // list with nothing selected.
      list->setCurrentIndex(list->findData(value));
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
      // An empty or unreadable value becomes 0, which the box then moves into its range: with a
      // minimum of 1 it shows 1.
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
    // The control and its name are greyed; the help text below keeps its look, so it can still be
    // read.
    m_controls[option->name]->setEnabled(applies);
    m_labels[option->name]->setEnabled(applies);
  }
  if (m_tracksGroup != nullptr) {
    // Further languages are streams of a VobSub pair, so the tracks can be edited for that format
    // alone. The rows stay in the table while another format is chosen.
    m_tracksGroup->setEnabled(m_choices.Value("--format") == "vobsub");
  }
}

void TOptionsWindow::SetChoicesEnabled(bool enabled) {
  // Two steps, in this order: all controls are switched alike, then, when enabling, EnableApplying
  // greys again those that do not count. The other way round, this loop would undo the greying.
  for (QWidget *control : m_choiceControls) {
    control->setEnabled(enabled);
  }
  if (enabled) {
    EnableApplying();
  }
  m_queue->SetRunning(!enabled);
  m_convertSeveralButton->setEnabled(enabled);
  m_batchFolderButton->setEnabled(enabled);
  // Only of use when a folder is set, since without one the results already go beside each file.
  // SetBatchFolder applies the same rule when the folder changes.
  m_batchBesideButton->setEnabled(enabled && !m_batchFolder.empty());
  m_tracksGroup->setEnabled(enabled && m_choices.Value("--format") == "vobsub");
}

QWidget *TOptionsWindow::Control(const std::string &name) const {
  const auto it = m_controls.find(name);
  // Null for a name the dialog does not offer, so callers have to test it. Label and Help answer
  // in the same way, and PageOf with -1.
  return it == m_controls.end() ? nullptr : it->second;
}

QLabel *TOptionsWindow::Label(const std::string &name) const {
  const auto it = m_labels.find(name);
  return it == m_labels.end() ? nullptr : it->second;
}

QLabel *TOptionsWindow::Help(const std::string &name) const {
  const auto it = m_helps.find(name);
  return it == m_helps.end() ? nullptr : it->second;
}

int TOptionsWindow::PageOf(const std::string &name) const {
  const auto it = m_pageOf.find(name);
  return it == m_pageOf.end() ? -1 : it->second;
}

void TOptionsWindow::SetOutputBase(const std::string &base) {
  // The base and the text on show are set together here, so they cannot drift apart. An empty base
  // means that the results go beside the subtitle file under its name.
  m_outputBase = base;
  m_outputEdit->setText(QFile::decodeName(base.c_str()));
}

void TOptionsWindow::SetInputFile(const std::string &file) {
  // A name chosen for one subtitle file must not be used for the next, so a new file clears it.
  // Setting the same file again keeps the chosen name.
  if (file != m_inputFile) {
    m_inputFile = file;
    SetOutputBase({});
  }
}

void TOptionsWindow::OnChooseOutputClicked() {
  const std::string format = m_choices.Value("--format");
  std::string suggested = m_outputBase;
  // Without a chosen name the suggestion is the input without its last extension: "film.el.srt"
  // suggests "film.el". With neither name nor input it stays empty.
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
  // Only these known extensions go, whichever format is chosen. "film.el.idx" becomes "film.el",
  // while "film.el" typed without one keeps its ".el", which would be lost if any extension were
  // cut. The comparison heeds case.
  if (extension == ".idx" || extension == ".sub" || extension == ".sup" || extension == ".xml") {
    base.replace_extension();
  }
  SetOutputBase(base.string());
}

std::vector<TExtraTrack> TOptionsWindow::ExtraTracks() const {
  std::vector<TExtraTrack> tracks;
  for (int row = 0; row < m_tracksTable->rowCount(); ++row) {
    // Relies on each row having both items, as AddExtraTracks makes them; item gives null for an
    // empty cell. The path is read from the item's data and encoded back to the form it was given
    // in, and the language is whatever the cell holds now, trimmed. The tracks come in the order
    // of the rows.
    tracks.push_back({QFile::encodeName(m_tracksTable->item(row, 0)->data(Qt::UserRole).toString()).toStdString(),
                      m_tracksTable->item(row, 1)->text().trimmed().toStdString()});
  }
  return tracks;
}

void TOptionsWindow::AddExtraTracks(const std::vector<std::string> &files) {
  for (const std::string &file : files) {
    // Just the file's own name is looked at, so a folder's name cannot be mistaken for a language.
    const std::optional<TNamedLanguage> named = LanguageOfFileName(std::filesystem::path(file).filename().string());
    const int row = m_tracksTable->rowCount();
    m_tracksTable->insertRow(row);
    auto *fileItem = new QTableWidgetItem(QFile::decodeName(file.c_str()));
    fileItem->setData(Qt::UserRole, QFile::decodeName(file.c_str()));
    // The path cannot be edited, as the text typed would not match the path kept in the item. The
    // language cell keeps the default flags and stays editable.
    fileItem->setFlags(fileItem->flags() & ~Qt::ItemIsEditable);
    m_tracksTable->setItem(row, 0, fileItem);
    m_tracksTable->setItem(row, 1,
                           new QTableWidgetItem(QString::fromStdString(named ? named->code : kDefaultTrackLanguage)));
  }
}

void TOptionsWindow::OnAddTracksClicked() {
  AddExtraTracks(m_files.PickFilesToOpen("Add subtitle files as further languages", kSubtitleFilter));
}

void TOptionsWindow::OnRemoveTrackClicked() {
  const int row = m_tracksTable->currentRow();
  // The current row is -1 when there is none, as in an empty table.
  if (row >= 0) {
    m_tracksTable->removeRow(row);
  }
}

void TOptionsWindow::OnConvertSeveralClicked() {
  const std::vector<std::string> files = m_files.PickFilesToOpen("Convert several subtitle files", kSubtitleFilter);
  // Picking nothing starts no batch, so listeners do not receive an empty list from here.
  if (!files.empty()) {
    emit BatchRequested(files);
  }
}

void TOptionsWindow::SetBatchFolder(std::string folder) {
  m_batchFolder = std::move(folder);
  m_batchFolderLabel->setText(m_batchFolder.empty()
                                  ? QStringLiteral("Results beside each file")
                                  : QStringLiteral("Results in ") + QFile::decodeName(m_batchFolder.c_str()));
  // The several-files button stands for whether choices are enabled, as SetChoicesEnabled switches
  // it. A folder set while they are disabled therefore does not enable this button early.
  m_batchBesideButton->setEnabled(!m_batchFolder.empty() && m_convertSeveralButton->isEnabled());
}
