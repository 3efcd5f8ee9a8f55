// The main window TForm1: start-up defaults, frame-rate and language choice, window events, settings.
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
#include "gui/ColorsWindow.h"
#include "gui/LanguageList.h"
#include "gui/MessageBoxSink.h"
#include "gui/MessageFacts.h"
#include "gui/SettingsStore.h"
#include "gui/WindowLists.h"

// The button pictures live in the static window library, whose resources are not registered by themselves.
static void InitWindowResources() {
  Q_INIT_RESOURCE(MainWindow);
}

namespace {

void ShowNumber(QLabel *label, int value) {
  label->setText(QString::number(value));
  label->adjustSize();
}

} // namespace

TForm1::TForm1(TForm1Setup setup, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_setup(std::move(setup)), m_openDialogSub("", ".srt;.sub;.txt (*.srt *.sub *.txt)"),
      m_openDialogImagePal("Load 720x576 PAL image", "Load your PAL 720x576 BMP (*.bmp)"),
      m_openDialogImageNtsc("Load 720x480 NTSC image", "Load your NTSC 720x480 BMP (*.bmp)") {
  InitWindowResources();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kCaptionAtRest));
  setFixedSize(kClientWidth, kClientHeight);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The controls' sizes are made for a narrow dialog font 11 pixels high; Liberation Sans has Arial's metrics.
  QFont windowFont = font();
  windowFont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), windowFont.family()});
  windowFont.setPixelSize(11);
  setFont(windowFont);

  BuildControls();
  ConnectHandlers();
  // A subtitle file dropped anywhere on the window is loaded.
  setAcceptDrops(true);
  // The first control in tab order has the focus when the window first shows.
  Button1->setFocus();
  Guarded([this] { FormCreate(this); });
}

TForm1::~TForm1() {
  if (!m_settingsSaved) {
    try {
      SaveSettings();
    } catch (const std::exception &error) {
      qWarning("%s", error.what());
    }
  }
  if (!m_destroyed) {
    Guarded([this] { FormDestroy(); });
  }
}

IMessageSink &TForm1::ShownMessages() {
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
void TForm1::CompletePlace(TErrorPlace &place) const {
  if (place.file.empty()) {
    place.file = m_openDialogSub.FileName();
  }
  if (place.entry > 0 && place.when.empty() && m_loadedSubtitle && place.entry <= m_loadedSubtitle->Count() &&
      place.file == m_openDialogSub.FileName()) {
    const SubtitleLine entry = m_loadedSubtitle->GetLine(place.entry);
    place.when = EntryTimesText(entry.StartFrame, entry.EndFrame, StrToInt(FpsText()) / 1000.0);
  }
}

IFilePicker &TForm1::Files() {
  if (m_setup.files != nullptr) {
    return *m_setup.files;
  }
  if (!m_dialogPicker) {
    m_dialogPicker = std::make_unique<TQtFilePicker>(this);
  }
  return *m_dialogPicker;
}

void TForm1::Guarded(const std::function<void()> &handler) {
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

void TForm1::FormCreate(QObject *Sender) {
  const bool defaultsButton = Sender == BitBtnSetDefaultValues;
  m_isPal = true;
  ComboBox4->setCurrentIndex(kDefaultLanguageIndex);
  ComboBox8->setCurrentIndex(DefaultStyleIndex());
  ComboBoxOutlineWidth->setCurrentIndex(DefaultOutlineWidthIndex());
  ComboBox6->setCurrentIndex(DefaultFontSizeIndex());
  // A track bar that moves runs offsetchange at once, with the settings reset so far.
  offset->setValue(kDefaultBottomOffset);
  offset_or->setValue(kDefaultLineGap);
  ComboBoxFps->setCurrentIndex(DefaultFrameRateIndex());
  if (ComboBox5->count() == 0) {
    FillFontList();
  }
  ComboBox5->setCurrentIndex(0);
  ComboBox7->setCurrentIndex(DefaultCharsetIndex());
  CheckBoxHonourMarkup->setChecked(false);
  PreviewSample();
  ShowNumber(LabelOffset, offset->value());
  ShowNumber(LabelOffset_or, offset_or->value());
  m_subtitleReady = false;
  m_styleFits = true;
  if (defaultsButton) {
    LabelImageChangedPAL->clear();
    LabelImageChangedNTSC->clear();
    LoadPreviewBackground();
  }
}

void TForm1::ComboBoxFpsChange() {
  m_isPal = !IsNtscFrameRateIndex(ComboBoxFps->currentIndex());
  preview->resize(kFrameWidth, FrameHeight(m_isPal));
  ShowFramePicture(BuiltInPreviewPicture(m_isPal));
  PreviewSample();
  if (!m_openDialogSub.FileName().empty()) {
    // The same file again at the new frame rate, without the dialog.
    Button1Click(ComboBoxFps);
  }
}

void TForm1::ComboBox4Change() {
  m_vobSubLang = VobSubLanguageCode(ComboBox4->currentText().toStdString());
}

void TForm1::FormActivate() {
  LoadPreviewBackground();
}

// Glyphs are drawn two-level by the renderer itself, so no system font setting is switched here.
void TForm1::FormClose() {}

// A job still running goes on to its end before the window goes: its results are never cut off
// half-written.
void TForm1::FormDestroy() {
  m_destroyed = true;
  if (m_jobThread != nullptr) {
    m_jobThread->wait();
    delete m_jobThread;
    m_jobThread = nullptr;
  }
}

void TForm1::Button3Click() {
  if (Form2 != nullptr) {
    Form2->ShowForm();
  }
}

void TForm1::ButtonColorsClick() {
  if (Form3 != nullptr) {
    Form3->ShowForm();
  }
}

void TForm1::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (m_shownOnce || event->spontaneous()) {
    return;
  }
  m_shownOnce = true;
  bool placed = false;
  if (m_setup.settings != nullptr) {
    placed = m_setup.settings->Restore(*this);
  }
  if (!placed) {
    const QRect desktop = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    move(desktop.center() - rect().center());
  }
}

void TForm1::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    Guarded([this] { FormActivate(); });
  }
}

void TForm1::closeEvent(QCloseEvent *event) {
  if (m_jobThread != nullptr) {
    if (!ShownMessages().AskYesNo(kStopJobQuestion)) {
      event->ignore();
      return;
    }
    StopJobAndWait();
  }
  Guarded([this] { SaveSettings(); });
  Guarded([this] { FormClose(); });
  event->accept();
}

// A click on the list, on the entry already selected as well as on another one, redraws once when
// the button comes up; the selection follows the mouse while the button is down.
bool TForm1::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ListBox1->viewport()) {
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
        Guarded([this] { offsetchange(); });
      }
      break;
    default:
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::SaveSettings() {
  if (m_setup.settings == nullptr || m_settingsSaved) {
    return;
  }
  m_settingsSaved = true;
  m_setup.settings->Save(*this);
  m_setup.settings->Write();
}
