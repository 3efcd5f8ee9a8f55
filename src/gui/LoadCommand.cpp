// The load command Button1Click: ask for a subtitle file, read it, list its entries, check the lines.
#include "gui/LoadCommand.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>
#include <optional>

#include "core/common/Errors.h"
#include "core/common/MessageSink.h"
#include "core/render/CharsetDecoding.h"
#include "core/render/LoadWarnings.h"
#include "core/render/Markup.h"
#include "core/subtitle/Subtitle.h"
#include "gui/MainWindow.h"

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
QString TForm1::EntryText(const std::string &bytes) const {
  return DecodeSubtitleText(bytes, kCharsetDefault, nullptr,
                            m_loadedSubtitle ? m_loadedSubtitle->Encoding().textEncoding : std::string());
}

// The list shows what the pictures show: the text without its tags and codes.
QString TForm1::EntryListText(const SubtitleLine &entry) const {
  const TMarkedEntry plain = ParseMarkup(EntryText(entry.Text1), EntryText(entry.Text2), TMarkupMode::Strip);
  const QString line1 = plain.line1.PlainText();
  const QString line2 = plain.line2.PlainText();
  return line2.isEmpty() ? line1 : line1 + QLatin1Char('|') + line2;
}

void TForm1::WarnAboutDeclaredFrameRate(const TSubtitle &document, double fps) {
  const double declared = document.DeclaredFrameRate();
  if (declared > 0 && std::abs(declared - fps) >= 0.01) {
    Messages().ShowMessage("The file declares " + QString::number(declared).toStdString() +
                           " frames per second, but the frame rate box is set to " +
                           QString::number(fps).toStdString() + ".");
  }
}

void TForm1::Button1Click(QObject *Sender) {
  m_styleFits = true;
  if (qobject_cast<QPushButton *>(Sender) != nullptr) {
    // Cancelling keeps the file name the dialog had: the same file is read again.
    m_openDialogSub.Execute(Files());
  }
  if (m_openDialogSub.FileName().empty()) {
    return;
  }
  QApplication::processEvents();
  std::optional<TWorkingCaption> caption;
  caption.emplace(*this, kCaptionLoading);
  {
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
  }
  // A job that runs meanwhile keeps its own reference to the document it started with.
  auto document = std::make_shared<TSubtitle>(&Messages());
  // Tags stay in the text; the render settings say whether they are left out or honoured.
  document->SetKeepMarkup(true);
  m_loadedSubtitle = document;
  const double fps = StrToInt(ComboBoxFps->currentText().toStdString()) / 1000.0;
  document->LoadFromFile(m_openDialogSub.FileName(), true, fps, 0);
  if (document->Count() > 0) {
    const QSignalBlocker quiet(ListBox1);
    for (int i = 1; i <= document->Count(); ++i) {
      ListBox1->addItem(EntryListText(document->GetLine(i)));
    }
    ListBox1->setCurrentRow(0);
  } else {
    // Nothing was read (the format was refused, or a SubRip file without a time line): there is
    // nothing to check or to generate, so no success is reported and generation asks for a file.
    m_subtitleReady = false;
    return;
  }
  CheckAllLines();
  caption.reset();
  if (m_styleFits) {
    // A declared frame rate and what the pictures would not show are told once, after the load
    // has succeeded.
    WarnAboutDeclaredFrameRate(*document, fps);
    const std::vector<TLoadWarning> warnings =
        CollectLoadWarnings(*document, CurrentRenderSettings(), TSubtitle::IsSrtFile(m_openDialogSub.FileName()), fps);
    if (!warnings.empty()) {
      Messages().ShowMessage(LoadWarningsMessage(warnings));
    }
  }
}
