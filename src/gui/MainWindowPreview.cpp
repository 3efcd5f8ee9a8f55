// The main window's preview: frame pictures, the subtitle picture over them, the position and style
// handlers, the fit check and the render settings read from the controls.
#include "gui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSlider>

#include "core/common/Errors.h"
#include "core/render/FramePictures.h"
#include "core/subtitle/Subtitle.h"
#include "gui/LanguageList.h"
#include "gui/WindowLists.h"

namespace {

void ShowNumber(QLabel *label, int value) {
  label->setText(QString::number(value));
  label->adjustSize();
}

// The number a size or width list shows; its default when the list has no selection.
int ListNumber(const QComboBox *list, int fallback) {
  const std::string text = list->currentText().toStdString();
  return text.empty() ? fallback : StrToInt(text);
}

} // namespace

TRenderSettings TForm1::CurrentRenderSettings() const {
  const std::string fontName = ComboBox5->currentText().toStdString();
  TRenderSettings settings = TRenderSettings::FromNames(
      fontName.empty() ? kDefaultFontName : fontName, ListNumber(ComboBox6, kDefaultFontSize),
      ComboBox7->currentText().toStdString(), ComboBox8->currentText().toStdString(),
      ListNumber(ComboBoxOutlineWidth, kDefaultOutlineWidth), offset->value(), offset_or->value(), m_isPal);
  settings.markup = CheckBoxHonourMarkup->isChecked() ? TMarkupMode::Honour : TMarkupMode::Strip;
  // The loaded file's text is read in the encoding found for the whole file.
  if (m_loadedSubtitle) {
    settings.textEncoding = m_loadedSubtitle->Encoding().textEncoding;
  }
  return settings;
}

void TForm1::LoadPreviewBackground() {
  m_vobSubLang = VobSubLanguageCode(ComboBox4->currentText().toStdString());
  const QLabel *holder = m_isPal ? LabelImageChangedPAL : LabelImageChangedNTSC;
  preview->resize(kFrameWidth, FrameHeight(m_isPal));
  // A picture that cannot be read throws before anything is shown: the frame keeps its picture.
  ShowFramePicture(::LoadPreviewBackground(m_isPal, QFile::encodeName(holder->text()).toStdString()));
}

void TForm1::ShowFramePicture(const QImage &picture) {
  preview->setPixmap(QPixmap::fromImage(picture));
}

// The subtitle picture in its key colours, laid over the frame at its display rectangle.
void TForm1::ShowSubtitlePicture(const TSubtitlePicture &subtitle) {
  preview2->setGeometry(preview->x() + subtitle.displayRect.left, preview->y() + subtitle.displayRect.top,
                        subtitle.picture.width(), subtitle.picture.height());
  preview2->setPixmap(QPixmap::fromImage(subtitle.picture));
}

void TForm1::PreviewLines(const std::string &line1, const std::string &line2) {
  LoadPreviewBackground();
  const TPreviewResult result = ::PreviewSubtitle(*this, line1, line2, CurrentRenderSettings());
  ShowSubtitlePicture(result.subtitle);
}

void TForm1::PreviewSample() {
  PreviewLines(kSampleLine1, kSampleLine2);
}

void TForm1::PreviewSelectedEntry() {
  // With no entry selected (the list emptied after a job, or a file without entries) nothing is drawn.
  const int row = ListBox1->currentRow();
  if (row < 0 || !m_loadedSubtitle) {
    return;
  }
  const SubtitleLine entry = m_loadedSubtitle->GetLine(row + 1);
  PreviewLines(entry.Text1, entry.Text2);
}

void TForm1::CheckAllLines() {
  if (m_loadedSubtitle) {
    ::CheckAllLines(*this, *m_loadedSubtitle);
  }
}

void TForm1::EmptyEntryList() {
  const QSignalBlocker quiet(ListBox1);
  ListBox1->clear();
}

void TForm1::BitBtnChangeImageClick() {
  m_openDialogImagePal.Execute(Files());
  if (!m_openDialogImagePal.FileName().empty()) {
    LabelImageChangedPAL->setText(QFile::decodeName(m_openDialogImagePal.FileName().c_str()));
    LoadPreviewBackground();
  }
  m_openDialogImageNtsc.Execute(Files());
  if (!m_openDialogImageNtsc.FileName().empty()) {
    LabelImageChangedNTSC->setText(QFile::decodeName(m_openDialogImageNtsc.FileName().c_str()));
    LoadPreviewBackground();
  }
}

void TForm1::offsetchange() {
  if (m_subtitleReady) {
    PreviewSelectedEntry();
  }
  ShowNumber(LabelOffset, offset->value());
  ShowNumber(LabelOffset_or, offset_or->value());
}

void TForm1::sizechange() {
  if (!m_subtitleReady) {
    return;
  }
  PreviewSelectedEntry();
  setWindowTitle(QString::fromLatin1(kCaptionChecking));
  CheckAllLines();
  setWindowTitle(QString::fromLatin1(kCaptionAtRest));
}
