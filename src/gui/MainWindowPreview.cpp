// The main window's m_framePreview: frame pictures, the subtitle picture over them, the position and style
// handlers, the fit check and the render settings read from the controls.
#include "gui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSlider>

#include "core/common/Errors.h"
#include "core/common/FrameSize.h"
#include "core/job/JobPlan.h"
#include "core/job/RequestOptions.h"
#include "core/render/FramePictures.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"
#include "core/sup/SupWriter.h"
#include "gui/LanguageList.h"
#include "gui/WindowLists.h"

namespace {

void ShowNumber(QLabel *label, int value) {
  label->setText(QString::number(value));
  label->adjustSize();
}

} // namespace

// The settings are read from the window's words as the command line reads its own, so every
// option of the options window reaches the preview and the fit check.
TRenderSettings TMainWindow::CurrentRenderSettings() const {
  TRenderSettings settings = ParseRenderOptions(TCommandOptions(TOptionCommand::Convert, JobWords(false))).settings;
  settings.isPal = m_isPal;
  // The loaded file's text is read in the encoding found for the whole file.
  if (m_loadedSubtitle) {
    settings = settings.ForDocument(m_loadedSubtitle->Encoding().textEncoding, m_loadedSubtitle->MarkupIsOwnFormat());
  }
  return settings;
}

void TMainWindow::LoadPreviewBackground() {
  m_vobSubLang = VobSubLanguageCode(m_languageList->currentText().toStdString());
  const QLabel *holder = m_isPal ? m_palPicturePath : m_ntscPicturePath;
  // A picture that cannot be read throws before anything is shown: the frame keeps its picture.
  ShowFramePicture(::LoadPreviewBackground(m_isPal, QFile::encodeName(holder->text()).toStdString()));
}

void TMainWindow::ShowFramePicture(const QImage &picture) {
  m_framePicture = picture;
  LayoutPreview();
}

// The subtitle picture in its key colours, laid over the frame at its display rectangle.
void TMainWindow::ShowSubtitlePicture(const TSubtitlePicture &subtitle) {
  m_subtitlePicture = subtitle.picture;
  m_subtitlePlace = QPoint(subtitle.displayRect.left, subtitle.displayRect.top);
  LayoutPreview();
}

void TMainWindow::PreviewLines(const std::string &line1, const std::string &line2, bool withBackground) {
  if (withBackground) {
    LoadPreviewBackground();
  }
  const TRenderSettings settings = CurrentRenderSettings();
  const TPreviewResult result = ::PreviewSubtitle(*this, line1, line2, settings);
  const std::string format = m_optionChoices.Value("--format");
  if (result.refused || (format != "sup" && format != "bdn")) {
    ShowSubtitlePicture(result.subtitle);
    return;
  }
  const std::optional<TSupFrame> frame = SupFrameOfLines(StrToInt(m_optionChoices.Value("--resolution")));
  ShowBluRayPicture(line1, line2, settings, frame.value_or(TSupFrame{}));
}

// A Blu-ray stream's picture is drawn on its own frame in the font scaled to it and placed there,
// as the job draws and places it, then shown scaled into the preview's DVD frame.
void TMainWindow::ShowBluRayPicture(const std::string &line1, const std::string &line2, const TRenderSettings &settings,
                                    const TSupFrame &frame) {
  const TRenderSettings scaled = ScaledRenderSettings(settings, frame.height);
  const TSubtitlePicture drawn = DrawSubtitlePicture(line1, line2, scaled);
  const TSubtitleLayout &layout = drawn.layout;
  const TDisplayRect place = KeepInsideFrame(
      PlaceLayout(layout, frame.width, frame.height, scaled.bottomOffset, scaled.marginH), frame.width, frame.height);
  ShowPictureOfFrame(drawn.picture, place, frame);
}

// The other frame is shown at its own proportions, as large as the preview's frame holds it and
// centred there: a 16:9 one in a band across the middle, its text as wide as on a 16:9 screen.
void TMainWindow::ShowPictureOfFrame(const QImage &picture, const TDisplayRect &place, const TSupFrame &frame) {
  const int previewHeight = FrameHeight(m_isPal);
  const double scale =
      std::min(static_cast<double>(kFrameWidth) / frame.width, static_cast<double>(previewHeight) / frame.height);
  const double left = (kFrameWidth - frame.width * scale) / 2;
  const double top = (previewHeight - frame.height * scale) / 2;
  m_subtitlePicture =
      picture.convertToFormat(QImage::Format_ARGB32)
          .scaled(std::max(1, qRound(picture.width() * scale)), std::max(1, qRound(picture.height() * scale)),
                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  m_subtitlePlace = QPoint(qRound(left + place.left * scale), qRound(top + place.top * scale));
  LayoutPreview();
}

std::string TMainWindow::TooWideAdvice() const {
  return WrapChosen() ? std::string()
                      : "or turn on \"Wrap long lines\" in More options (Text), which breaks such a line in two at "
                        "its spaces";
}

void TMainWindow::PreviewSample() {
  PreviewLines(kSampleLine1, kSampleLine2);
}

void TMainWindow::PreviewSelectedEntry() {
  // With no entry selected (the list emptied after a job, or a file without entries) nothing is drawn.
  const int row = m_entryList->currentRow();
  if (row < 0 || !m_loadedSubtitle) {
    return;
  }
  const SubtitleLine entry = m_loadedSubtitle->GetLine(row + 1);
  if (m_loadedSubtitle->AssScript()) {
    PreviewScriptEntry(entry);
    return;
  }
  PreviewLines(entry.Text1, entry.Text2);
}

// What libass draws on the frame while the entry is on screen (at the middle of its time, with
// every other event then on screen), in the script's own colours.
void TMainWindow::PreviewScriptEntry(const SubtitleLine &entry) {
  LoadPreviewBackground();
  const int height = FrameHeight(m_isPal);
  const bool widescreen = CurrentRenderSettings().isWidescreen;
  if (m_scriptPreview.script != m_loadedSubtitle.get() || m_scriptPreview.frameHeight != height ||
      m_scriptPreview.widescreen != widescreen || !m_scriptPreview.pictures) {
    m_scriptPreview.pictures.reset();
    m_scriptPreview.pictures =
        std::make_unique<TAssScriptPictures>(*m_loadedSubtitle->AssScript(), m_openDialogSub.FileName(),
                                             TAssFrame{kFrameWidth, height, DvdPixelAspect(height, widescreen)});
    m_scriptPreview.script = m_loadedSubtitle.get();
    m_scriptPreview.frameHeight = height;
    m_scriptPreview.widescreen = widescreen;
  }
  const double fps = StrToInt(m_frameRateList->currentText().toStdString()) / 1000.0;
  const double middleFrame = (static_cast<double>(entry.StartFrame) + static_cast<double>(entry.EndFrame)) / 2;
  const TAssPicture drawn = m_scriptPreview.pictures->PictureAt(static_cast<std::int64_t>(middleFrame * 1000 / fps));
  m_subtitlePicture = drawn.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  m_subtitlePlace = QPoint(drawn.left, drawn.top);
  LayoutPreview();
}

void TMainWindow::CheckAllLines() {
  if (m_loadedSubtitle) {
    ::CheckAllLines(*this, *m_loadedSubtitle);
  }
}

void TMainWindow::EmptyEntryList() {
  const QSignalBlocker quiet(m_entryList);
  m_entryList->clear();
}

void TMainWindow::OnChangeImagesClicked() {
  m_openDialogImagePal.Execute(Files());
  if (!m_openDialogImagePal.FileName().empty()) {
    m_palPicturePath->setText(QFile::decodeName(m_openDialogImagePal.FileName().c_str()));
    LoadPreviewBackground();
  }
  m_openDialogImageNtsc.Execute(Files());
  if (!m_openDialogImageNtsc.FileName().empty()) {
    m_ntscPicturePath->setText(QFile::decodeName(m_openDialogImageNtsc.FileName().c_str()));
    LoadPreviewBackground();
  }
}

void TMainWindow::OnPositionChanged() {
  if (m_subtitleReady) {
    PreviewSelectedEntry();
  }
  ShowNumber(m_bottomOffsetValue, m_bottomOffsetBar->value());
  ShowNumber(m_lineGapValue, m_lineGapBar->value());
}

void TMainWindow::OnStyleChanged() {
  if (!m_subtitleReady) {
    return;
  }
  if (WrapChosen()) {
    TakeReadSubtitle(); // re-flowed in the font now chosen, and listed so
    ShowEntryTexts(StrToInt(m_frameRateList->currentText().toStdString()) / 1000.0);
  }
  PreviewSelectedEntry();
  setWindowTitle(QString::fromLatin1(kCaptionChecking));
  CheckAllLines();
  setWindowTitle(QString::fromLatin1(kCaptionAtRest));
}
