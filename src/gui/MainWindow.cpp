// The main window TMainWindow: start-up defaults, frame-rate and language choice, window events, settings.
#include "gui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QThread>

#include "core/common/Errors.h"
#include "core/render/FramePictures.h"
#include "core/subtitle/Subtitle.h"
#include "gui/AboutWindow.h"
#include "gui/ColoursWindow.h"
#include "gui/LanguageList.h"
#include "gui/MessageBoxSink.h"
#include "gui/MessageFacts.h"
#include "gui/OptionsWindow.h"
#include "gui/SettingsStore.h"
#include "gui/WindowLists.h"
#include "gui/WindowPlacement.h"

namespace {

void ShowNumber(QLabel *label, int value) {
  label->setText(QString::number(value));
  label->adjustSize();
}

} // namespace

TMainWindow::TMainWindow(TMainWindowSetup setup, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_setup(std::move(setup)),
      m_openDialogSub("", ".srt;.sub;.txt;.vtt;.ass;.ssa (*.srt *.sub *.txt *.vtt *.ass *.ssa)"),
      m_openDialogImagePal("Load 720x576 PAL image", "Load your PAL 720x576 BMP (*.bmp)"),
      m_openDialogImageNtsc("Load 720x480 NTSC image", "Load your NTSC 720x480 BMP (*.bmp)") {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QString::fromLatin1(kCaptionAtRest));
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(kClientWidth, kClientHeight);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The controls' sizes are made for a narrow dialog font 11 pixels high; Liberation Sans has Arial's metrics.
  QFont windowFont = font();
  windowFont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), windowFont.family()});
  windowFont.setPixelSize(11);
  setFont(windowFont);

  BuildControls();
  ConnectHandlers();
  // The options window, hidden until its button shows it; it goes with the main window.
  m_optionsWindow = new TOptionsWindow(m_optionChoices, Files(), this);
  CentreOnDesktop(*m_optionsWindow);
  connect(m_optionsWindow, &TOptionsWindow::ChoicesChanged, this, [this] { Guarded([this] { OnOptionsChanged(); }); });
  connect(m_optionsWindow, &TOptionsWindow::BatchRequested, this,
          [this](const std::vector<std::string> &files) { Guarded([this, &files] { ConvertFiles(files); }); });
  connect(&m_optionsWindow->Queue(), &TQueueView::RemoveRequested, this, [this](int row) { TakeOffQueue(row); });
  if (m_setup.settings != nullptr) {
    m_recentFiles = m_setup.settings->RecentFiles();
  }
  // The place is set before the window first shows, while its position is still its frame's.
  if (m_setup.settings == nullptr || !m_setup.settings->RestorePlacement(*this)) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, kClientWidth, kClientHeight);
    // The frame's size is not known before the window manager has drawn it: a title bar is assumed.
    const QSize frame = size() + QSize(8, 32);
    PlaceFrame(*this, QRect(desktop.center() - QPoint(frame.width() / 2, frame.height() / 2), frame), size());
  }
  // A subtitle file dropped anywhere on the window is loaded.
  setAcceptDrops(true);
  // The first control in tab order has the focus when the window first shows.
  m_loadButton->setFocus();
  Guarded([this] { ResetToDefaults(false); });
}

TMainWindow::~TMainWindow() {
  if (!m_settingsSaved) {
    try {
      SaveSettings();
    } catch (const std::exception &error) {
      qWarning("%s", error.what());
    }
  }
  if (!m_destroyed) {
    Guarded([this] { WaitForJobToEnd(); });
  }
}

IMessageSink &TMainWindow::ShownMessages() {
  if (!m_factsSink) {
    IMessageSink *shown = m_setup.messages;
    if (shown == nullptr) {
      m_boxSink = std::make_unique<TMessageBoxSink>(this);
      shown = m_boxSink.get();
    }
    m_factsSink = std::make_unique<TFactsMessageSink>(
        *shown, [this](TErrorPlace &place) { CompletePlace(place); },
        [this] { return m_loadedSubtitle ? m_loadedSubtitle->Encoding().textEncoding : std::string(); });
  }
  return *m_factsSink;
}

// A message about the loaded file names it, and an entry's times at the box's frame rate.
void TMainWindow::CompletePlace(TErrorPlace &place) const {
  if (place.file.empty()) {
    place.file = m_openDialogSub.FileName();
  }
  if (place.entry > 0 && place.when.empty() && m_loadedSubtitle && place.entry <= m_loadedSubtitle->Count() &&
      place.file == m_openDialogSub.FileName()) {
    const SubtitleLine entry = m_loadedSubtitle->GetLine(place.entry);
    place.when = EntryTimesText(entry.StartFrame, entry.EndFrame, StrToInt(FpsText()) / 1000.0);
  }
}

IFilePicker &TMainWindow::Files() {
  if (m_setup.files != nullptr) {
    return *m_setup.files;
  }
  if (!m_dialogPicker) {
    m_dialogPicker = std::make_unique<TQtFilePicker>(this);
  }
  return *m_dialogPicker;
}

void TMainWindow::Guarded(const std::function<void()> &handler) {
  std::string message;
  try {
    handler();
    return;
  } catch (const TQuillcraftError &error) {
    // The program's own text first, then where it happened and why.
    ShownMessages();
    message = m_factsSink->WithFacts(error.what(), error.Place(), error.Reason());
  } catch (const std::exception &error) {
    message = error.what();
  }
  if (m_setup.unforeseenError) {
    m_setup.unforeseenError(message);
  } else {
    ShowUnforeseenError(this, message);
  }
}

void TMainWindow::ResetToDefaults(bool alsoPictures) {
  m_isPal = true;
  m_languageList->setCurrentIndex(kDefaultLanguageIndex);
  m_styleList->setCurrentIndex(DefaultStyleIndex());
  m_outlineWidthList->setCurrentIndex(DefaultOutlineWidthIndex());
  m_fontSizeList->setCurrentIndex(DefaultFontSizeIndex());
  // A track bar that moves runs OnPositionChanged at once, with the settings reset so far.
  m_bottomOffsetBar->setValue(kDefaultBottomOffset);
  m_lineGapBar->setValue(kDefaultLineGap);
  m_frameRateList->setCurrentIndex(DefaultFrameRateIndex());
  if (m_fontNameList->count() == 0) {
    FillFontList();
  }
  m_fontNameList->setCurrentIndex(0);
  m_charsetList->setCurrentIndex(DefaultCharsetIndex());
  m_honourTagsBox->setChecked(false);
  m_optionChoices.Reset();
  if (m_optionsWindow != nullptr) {
    m_optionsWindow->ShowChoices();
  }
  PreviewSample();
  ShowNumber(m_bottomOffsetValue, m_bottomOffsetBar->value());
  ShowNumber(m_lineGapValue, m_lineGapBar->value());
  m_subtitleReady = false;
  m_styleFits = true;
  if (alsoPictures) {
    m_palPicturePath->clear();
    m_ntscPicturePath->clear();
    LoadPreviewBackground();
  }
}

void TMainWindow::OnFrameRateChanged() {
  m_isPal = !IsNtscFrameRateIndex(m_frameRateList->currentIndex());
  ShowFramePicture(BuiltInPreviewPicture(m_isPal));
  PreviewSample();
  if (!m_openDialogSub.FileName().empty()) {
    // The same file again at the new frame rate, without the dialog.
    LoadSubtitle(false);
  }
}

void TMainWindow::OnLanguageChanged() {
  m_vobSubLang = VobSubLanguageCode(m_languageList->currentText().toStdString());
}

void TMainWindow::OnActivated() {
  LoadPreviewBackground();
}

// A job still running goes on to its end before the window goes: its results are never cut off
// half-written.
void TMainWindow::WaitForJobToEnd() {
  m_destroyed = true;
  if (m_jobThread != nullptr) {
    m_jobThread->wait();
    delete m_jobThread;
    m_jobThread = nullptr;
  }
}

void TMainWindow::OnAboutClicked() {
  if (g_aboutWindow != nullptr) {
    g_aboutWindow->BringToFront();
  }
}

void TMainWindow::OnMoreOptionsClicked() {
  m_optionsWindow->ShowChoices();
  m_optionsWindow->BringToFront();
}

void TMainWindow::OnColoursClicked() {
  if (g_coloursWindow != nullptr) {
    g_coloursWindow->BringToFront();
  }
}

void TMainWindow::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (m_shownOnce || event->spontaneous()) {
    return;
  }
  m_shownOnce = true;
  if (m_setup.settings != nullptr) {
    m_setup.settings->Restore(ControlKeys());
    // A file written before the options window has the markup box only.
    m_optionChoices.SetValue("--markup", m_honourTagsBox->isChecked() ? "honour" : "strip");
    m_optionChoices.Restore([this](const std::string &key) { return m_setup.settings->OptionValue(key); });
    m_honourTagsBox->setChecked(m_optionChoices.Value("--markup") == "honour");
    m_optionsWindow->ShowChoices();
    ShowChosenFormat();
    if (!m_optionChoices.Words().empty()) {
      // The sample in the restored options, over the frame picture that the first activation loads.
      PreviewLines(kSampleLine1, kSampleLine2, false);
    }
  }
}

void TMainWindow::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    Guarded([this] { OnActivated(); });
  }
}

void TMainWindow::closeEvent(QCloseEvent *event) {
  if (m_jobThread != nullptr) {
    if (!ShownMessages().AskYesNo(kStopJobQuestion)) {
      event->ignore();
      return;
    }
    StopJobAndWait();
  }
  Guarded([this] { SaveSettings(); });
  event->accept();
  // The tool windows go with the main window, and so does the program.
  for (QWidget *window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible()) {
      window->hide();
    }
  }
  QCoreApplication::quit();
}

// A click on the list, on the entry already selected as well as on another one, redraws once when
// the button comes up; the selection follows the mouse while the button is down.
bool TMainWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_entryList->viewport()) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_listClickInProgress = true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (m_listClickInProgress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_listClickInProgress = false;
        Guarded([this] { OnPositionChanged(); });
      }
      break;
    default:
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The settings file's names of the controls, kept from the first version of the program.
std::vector<TControlKey> TMainWindow::ControlKeys() const {
  return {{"ComboBox4", "ItemIndex", m_languageList},
          {"ComboBox5", "ItemIndex", m_fontNameList},
          {"ComboBox6", "ItemIndex", m_fontSizeList},
          {"ComboBox7", "ItemIndex", m_charsetList},
          {"ComboBox8", "ItemIndex", m_styleList},
          {"ComboBoxOutlineWidth", "ItemIndex", m_outlineWidthList},
          {"offset", "Position", m_bottomOffsetBar},
          {"offset_or", "Position", m_lineGapBar},
          {"LabelImageChangedPAL", "Caption", m_palPicturePath},
          {"LabelImageChangedNTSC", "Caption", m_ntscPicturePath},
          {"CheckBoxHonourMarkup", "Checked", m_honourTagsBox},
          {"Button1", nullptr, m_loadButton},
          {"ListBox1", nullptr, m_entryList},
          {"ComboBoxFps", nullptr, m_frameRateList},
          {"Button2", nullptr, m_generateButton},
          {"Button3", nullptr, m_aboutButton},
          {"BitBtnSetDefaultValues", nullptr, m_defaultsButton},
          {"BitBtnChangeImage", nullptr, m_changeImagesButton},
          {"ButtonColors", nullptr, m_coloursButton},
          {"ButtonMoreOptions", nullptr, m_moreOptionsButton}};
}

void TMainWindow::SaveSettings() {
  if (m_setup.settings == nullptr || m_settingsSaved) {
    return;
  }
  m_settingsSaved = true;
  m_setup.settings->Save(*this, ControlKeys());
  m_optionChoices.Save(
      [this](const std::string &key, const std::string &value) { m_setup.settings->SetOptionValue(key, value); });
  m_setup.settings->SetRecentFiles(m_recentFiles);
  m_setup.settings->Write();
}
