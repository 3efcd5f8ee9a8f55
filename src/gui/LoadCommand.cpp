// The Load command: ask for a subtitle file, read it, list its entries, check the lines.
#include "gui/LoadCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/common/Errors.h"
#include "core/common/MessageSink.h"
#include "core/render/CharsetDecoding.h"
#include "core/render/LineWrap.h"
#include "core/render/LoadWarnings.h"
#include "core/render/Markup.h"
#include "core/subtitle/FrameTime.h"
#include "core/subtitle/LanguageCodes.h"
#include "core/subtitle/Subtitle.h"
#include "gui/LanguageList.h"
#include "gui/MainWindow.h"
#include "gui/OptionsWindow.h"
#include "gui/SettingsStore.h"

std::string EntryListItem(const SubtitleLine &entry) {
  return entry.Text2.empty() ? entry.Text1 : entry.Text1 + "|" + entry.Text2;
}

namespace {

// Sets the window's caption for as long as it lives, then the caption at rest, also on an error.
class TWorkingCaption {
public:
  TWorkingCaption(QWidget &window, const char *caption) : m_window(window) {
    m_window.setWindowTitle(QString::fromLatin1(caption));
  }
  ~TWorkingCaption() { m_window.setWindowTitle(QString::fromLatin1(kCaptionAtRest)); }
  TWorkingCaption(const TWorkingCaption &) = delete;
  TWorkingCaption &operator=(const TWorkingCaption &) = delete;

private:
  QWidget &m_window;
};

} // namespace

// Entry texts are shown as the system reads 8-bit text: UTF-8 when valid, else Windows-1252.
QString TMainWindow::EntryText(const std::string &bytes) const {
  return DecodeSubtitleText(bytes, kCharsetDefault, nullptr,
                            m_loadedSubtitle ? m_loadedSubtitle->Encoding().textEncoding : std::string());
}

void TMainWindow::LoadFile(const std::string &file) {
  if (m_jobThread != nullptr || file.empty()) {
    return;
  }
  m_openDialogSub.SetFileName(file);
  LoadSubtitle(false);
}

void TMainWindow::RememberRecentFile(const std::string &file) {
  std::erase(m_recentFiles, file);
  m_recentFiles.insert(m_recentFiles.begin(), file);
  if (m_recentFiles.size() > static_cast<std::size_t>(TSettingsStore::kMaxRecentFiles)) {
    m_recentFiles.resize(TSettingsStore::kMaxRecentFiles);
  }
}

QMenu *TMainWindow::RecentFilesMenu() {
  if (m_recentMenu == nullptr) {
    m_recentMenu = new QMenu(this);
  }
  m_recentMenu->clear();
  for (const std::string &file : m_recentFiles) {
    QAction *action = m_recentMenu->addAction(QFile::decodeName(file.c_str()));
    action->setEnabled(m_jobThread == nullptr);
    connect(action, &QAction::triggered, this, [this, file] { Guarded([this, &file] { OpenRecentFile(file); }); });
  }
  if (m_recentFiles.empty()) {
    m_recentMenu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
  }
  return m_recentMenu;
}

void TMainWindow::OpenRecentFile(const std::string &file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    std::erase(m_recentFiles, file);
    Messages().ShowMessage("Cannot find the recent file " + file +
                           "\rIt was moved, renamed or deleted; it is taken off the recent files.");
    return;
  }
  LoadFile(file);
}

void TMainWindow::LoadStartFile(const QStringList &arguments) {
  if (arguments.size() > 1 && !arguments.at(1).isEmpty()) {
    Guarded([this, &arguments] { LoadFile(QFile::encodeName(arguments.at(1)).toStdString()); });
  }
}

namespace {

// The local files a drag carries; none when it carries anything else.
std::vector<std::string> DroppedFiles(const QMimeData *data) {
  std::vector<std::string> files;
  if (data == nullptr || !data->hasUrls()) {
    return files;
  }
  for (const QUrl &url : data->urls()) {
    if (!url.isLocalFile()) {
      return {};
    }
    files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return files;
}

} // namespace

void TMainWindow::dragEnterEvent(QDragEnterEvent *event) {
  if (m_jobThread == nullptr && !DroppedFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

// One file is loaded; several become a queue converted one after the other.
void TMainWindow::dropEvent(QDropEvent *event) {
  const std::vector<std::string> files = DroppedFiles(event->mimeData());
  if (files.empty() || m_jobThread != nullptr) {
    return;
  }
  event->acceptProposedAction();
  if (files.size() == 1) {
    Guarded([this, &files] { LoadFile(files.front()); });
  } else {
    Guarded([this, &files] { ConvertFiles(files); });
  }
}

// The list shows what the pictures show: the text without its tags and codes.
QString TMainWindow::EntryListText(const SubtitleLine &entry) const {
  const TMarkedEntry plain = ParseMarkup(EntryText(entry.Text1), EntryText(entry.Text2), TMarkupMode::Strip);
  const QString line1 = plain.line1.PlainText();
  const QString line2 = plain.line2.PlainText();
  QString text = line2.isEmpty() ? line1 : line1 + QLatin1Char('|') + line2;
  // A third line is drawn only in an entry re-flowed into three.
  if (WrapChosen() && !entry.Text3.empty()) {
    text += QLatin1Char('|') + ParseMarkup(EntryText(entry.Text3), QString(), TMarkupMode::Strip).line1.PlainText();
  }
  return text;
}

namespace {

// Holds back the fit check's success so that the load's warnings can go before it in one box;
// everything else goes straight on.
class TLoadMessages : public IMessageSink {
public:
  explicit TLoadMessages(IMessageSink &shown) : m_shown(shown) {}
  void ShowMessage(const std::string &text) override {
    if (text == kStyleLoadedMessage) {
      m_loaded = true;
    } else {
      m_shown.ShowMessage(text);
    }
  }
  void ShowError(const std::string &caption, const std::string &text) override { m_shown.ShowError(caption, text); }
  void ShowInformation(const std::string &caption, const std::string &text) override {
    m_shown.ShowInformation(caption, text);
  }
  void ShowPlacedMessage(const std::string &text, const TMessageDetail &detail) override {
    m_shown.ShowPlacedMessage(text, detail);
  }
  bool AskYesNo(const std::string &text) override { return m_shown.AskYesNo(text); }
  bool Loaded() const { return m_loaded; }

private:
  IMessageSink &m_shown;
  bool m_loaded = false;
};

} // namespace

IMessageSink &TMainWindow::Messages() {
  if (m_heldMessages != nullptr) {
    return *m_heldMessages;
  }
  return ShownMessages();
}

// A frame-based file that declares one of the box's rates other than the chosen one: the user is
// asked whether to switch the box to it (which reads the file again at that rate). A declared rate
// the box does not offer is told. Returns true when the box was switched.
bool TMainWindow::OfferDeclaredFrameRate(const TSubtitle &document, double fps) {
  const double declared = document.DeclaredFrameRate();
  if (declared <= 0 || std::abs(declared - fps) < 0.01) {
    return false;
  }
  const std::string declaredText = QString::number(declared).toStdString();
  const std::string said =
      "The file declares " + declaredText + " frames per second, but the frame rate box is set to " + FpsText() + ".";
  int declaredIndex = -1;
  for (int i = 0; i < m_frameRateList->count(); ++i) {
    if (std::abs(m_frameRateList->itemText(i).toInt() / 1000.0 - declared) < 0.01) {
      declaredIndex = i;
    }
  }
  if (declaredIndex < 0) {
    ShownMessages().ShowMessage(said);
    return false;
  }
  const std::string rate = m_frameRateList->itemText(declaredIndex).toStdString();
  if (!ShownMessages().AskYesNo(said + "\rSet the box to " + rate + " and read the file at that rate?")) {
    return false;
  }
  m_frameRateList->setCurrentIndex(declaredIndex);
  OnFrameRateChanged();
  return true;
}

void TMainWindow::OnOptionsChanged() {
  m_honourTagsBox->setChecked(m_optionChoices.Value("--markup") == "honour");
  ShowChosenFormat();
  // The keep mode reads the file without its first style tags, and wrapping re-flows it as read:
  // either change reads the file again.
  const bool markupKept = m_optionChoices.Value("--markup") != "keep";
  if (m_readSubtitle && !m_openDialogSub.FileName().empty() &&
      (markupKept != m_readWithMarkupKept || WrapChosen() != (m_loadedSubtitle != m_readSubtitle))) {
    LoadSubtitle(false);
    return;
  }
  if (!m_subtitleReady) {
    PreviewSample();
    return;
  }
  // The entry is drawn and every line checked again; only a line that no longer fits is told.
  TLoadMessages held(ShownMessages());
  m_heldMessages = &held;
  try {
    OnStyleChanged();
  } catch (...) {
    m_heldMessages = nullptr;
    throw;
  }
  m_heldMessages = nullptr;
}

void TMainWindow::ShowEntryTexts(double fps) {
  const QSignalBlocker quiet(m_entryList);
  const int rows = std::min(m_entryList->count(), m_loadedSubtitle ? m_loadedSubtitle->Count() : 0);
  for (int row = 0; row < rows; ++row) {
    // Each row starts with the entry's start time; the tool tip holds its times and whole text.
    const SubtitleLine entry = m_loadedSubtitle->GetLine(row + 1);
    const QString text = EntryListText(entry);
    QListWidgetItem *item = m_entryList->item(row);
    item->setText(QString::fromStdString(FrameTimeText(entry.StartFrame, fps)) + QStringLiteral("  ") + text);
    item->setToolTip(QString::fromStdString(EntryTimesText(entry.StartFrame, entry.EndFrame, fps)) + QLatin1Char('\n') +
                     QString(text).replace(QLatin1Char('|'), QLatin1Char('\n')));
  }
}

void TMainWindow::TakeReadSubtitle() {
  m_loadedSubtitle = m_readSubtitle;
  if (m_readSubtitle && WrapChosen()) {
    m_loadedSubtitle = WrapSubtitle(*m_readSubtitle, CurrentRenderSettings());
  }
}

void TMainWindow::LoadSubtitle(bool askForFile) {
  m_styleFits = true;
  if (askForFile && !m_openDialogSub.Execute(Files())) {
    return; // cancelled: the file loaded before stays as it is
  }
  if (m_openDialogSub.FileName().empty()) {
    return;
  }
  m_optionsWindow->SetInputFile(m_openDialogSub.FileName());
  QApplication::processEvents();
  std::optional<TWorkingCaption> caption;
  caption.emplace(*this, kCaptionLoading);
  {
    const QSignalBlocker quiet(m_entryList);
    m_entryList->clear();
  }
  // A job that runs meanwhile keeps its own reference to the document it started with.
  auto read = std::make_shared<TSubtitle>(&Messages());
  // Tags stay in the text; the render settings say whether they are left out or honoured. The
  // keep mode draws them as text, and reads the file as the first version did.
  m_readWithMarkupKept = m_optionChoices.Value("--markup") != "keep";
  read->SetKeepMarkup(m_readWithMarkupKept);
  m_readSubtitle = read;
  m_loadedSubtitle = read;
  const double fps = StrToInt(m_frameRateList->currentText().toStdString()) / 1000.0;
  read->LoadFromFile(m_openDialogSub.FileName(), true, fps, 0);
  if (OfferDeclaredFrameRate(*read, fps)) {
    return;
  }
  TakeReadSubtitle();
  EnableStyleControls(m_jobThread == nullptr);
  const std::shared_ptr<TSubtitle> document = m_loadedSubtitle;
  if (document->Count() > 0) {
    {
      const QSignalBlocker quiet(m_entryList);
      for (int i = 1; i <= document->Count(); ++i) {
        m_entryList->addItem(new QListWidgetItem);
      }
    }
    ShowEntryTexts(fps);
    const QSignalBlocker quiet(m_entryList);
    m_entryList->setCurrentRow(0);
    RememberRecentFile(m_openDialogSub.FileName());
    TakeLanguageOfFileName(m_openDialogSub.FileName());
  } else {
    // Nothing was read (the format was refused, or a SubRip file without a time line): there is
    // nothing to check or to generate, so no success is reported and generation asks for a file.
    m_subtitleReady = false;
    return;
  }
  TLoadMessages held(ShownMessages());
  m_heldMessages = &held;
  try {
    CheckAllLines();
  } catch (...) {
    m_heldMessages = nullptr;
    throw;
  }
  m_heldMessages = nullptr;
  // The entry the load selected is on the preview at once, before any click.
  if (m_subtitleReady) {
    PreviewSelectedEntry();
  }
  caption.reset();
  if (held.Loaded()) {
    // What the pictures would not show goes before the success, in the same box.
    const std::vector<TLoadWarning> warnings =
        CollectLoadWarnings(*document, CurrentRenderSettings(), document->Format() == TSubtitleFormat::SubRip, fps);
    std::string text = kStyleLoadedMessage;
    if (!warnings.empty()) {
      text = LoadWarningsMessage(warnings) + "\r\r" + text;
    }
    ShownMessages().ShowMessage(text);
  }
}

void TMainWindow::TakeLanguageOfFileName(const std::string &file) {
  // "film.en.srt" is English here as on the command line; a name without a code keeps the list's choice.
  const std::optional<TNamedLanguage> named = LanguageOfFileName(std::filesystem::path(file).filename().string());
  if (!named) {
    return;
  }
  for (int i = 0; i < m_languageList->count(); ++i) {
    if (VobSubLanguageCode(m_languageList->itemText(i).toStdString()) == named->code) {
      m_languageList->setCurrentIndex(i);
      m_vobSubLang = named->code;
      return;
    }
  }
}
