// Main window: the load command, the fit check's messages, the m_framePreview handlers and generation.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <filesystem>
#include <set>

#include "MainWindowSupport.h"
#include "core/common/ResultLock.h"
#include "core/job/GenerationJob.h"
#include "core/render/FitCheck.h"
#include "core/subtitle/Subtitle.h"
#include "gui/SettingsStore.h"

using namespace qctest;

namespace {

std::string AppData(const std::string &name) {
  return (DataDir() / "app" / name).string();
}

// The texts of the list's rows, without the start time each row begins with.
QStringList Items(const QListWidget *list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) {
    items << list->item(i)->text().section(QStringLiteral("  "), 1);
  }
  return items;
}

QImage ShownPicture(const QLabel *label) {
  return label->pixmap().toImage();
}

// The user clicks entry row of the list with the mouse; returns the subtitle picture shown then.
QImage ClickEntry(TMainWindow &form, int row) {
  const QRect item = form.m_entryList->visualItemRect(form.m_entryList->item(row));
  QTest::mouseClick(form.m_entryList->viewport(), Qt::LeftButton, {}, item.center());
  return ShownPicture(form.m_subtitlePreview);
}

// The message as the window shows it: the designed text, then on the next line its facts, which
// begin with factsStart and hold every one of factsHeld.
bool HasFacts(const std::string &message, const std::string &designed, const std::string &factsStart,
              std::initializer_list<const char *> factsHeld = {}) {
  const std::string start = designed + "\r" + factsStart;
  if (message.compare(0, start.size(), start) != 0) {
    qWarning("message: %s", message.c_str());
    return false;
  }
  for (const char *fact : factsHeld) {
    if (message.find(fact, designed.size()) == std::string::npos) {
      qWarning("no '%s' in: %s", fact, message.c_str());
      return false;
    }
  }
  return true;
}

// The window loads file through the Load button.
void Load(TWindowUnderTest &window, const std::string &file) {
  window.m_picker.m_answers.push_back(file);
  window.Form().m_loadButton->click();
}

// The window shown on the screen, then loading file through the Load button; false when the
// window never appeared.
bool ShowAndLoad(TWindowUnderTest &window, const std::string &file) {
  window.Form().show();
  if (!QTest::qWaitForWindowExposed(&window.Form())) {
    return false;
  }
  Load(window, file);
  return true;
}

// Generate pressed, and the job waited for: true when it ended without an unforeseen error.
bool GenerateAndWait(TWindowUnderTest &window) {
  QSignalSpy finished(&window.Form(), &TMainWindow::JobFinished);
  window.Form().m_generateButton->click();
  return finished.wait(20000) && window.m_unforeseenErrors.empty();
}

} // namespace

class TMainWindowLoadTest : public QObject {
  Q_OBJECT

private slots:
  void LoadListsEntriesAndReportsSuccess();
  void StyledFilesAreListedEventByEvent();
  void ScriptEntriesArePreviewedAsLibassDrawsThem();
  void GenerationMakesThePairOfAScript();
  void CancelledDialogKeepsTheLoadedFile();
  void CancelBeforeAnyFileChangesNothing();
  void DroppedFileIsLoaded();
  void FileNamedOnTheCommandLineIsLoaded();
  void FrameRateChangeReloadsAtTheNewRate();
  void FitCheckRefusesFirstLoadAndEmptiesTheList();
  void FitCheckAfterReadyKeepsTheListAndShowsWorkingCaption();
  void ReadingErrorLeavesTheListEmpty();
  void DeclaredFrameRateOtherThanTheBoxIsOffered();
  void UnsupportedFileIsNotReportedAsLoaded();
  void MessagesGiveTheirFactsInReadableText();
  void LoadWarningsGoBeforeTheSuccessInOneMessage();
  void TrackBarsMoveTheSubtitleBoxInEvenSteps();
  void DefaultsAfterLoadKeepEntriesButGenerationAsksForAFile();
  void GenerationProducesThePair();
  void GenerationRefusesWhatTheLastCheckRefused();
  void TagsAreLeftOutUnlessHonoured();
  void TheJobRunsOffTheWindowsThreadWithItsControlsDisabled();
  void StopEndsTheJobAndLeavesNothing();
  void ClosingDuringAJobAsksThenStopsIt();
  void EveryClickOnTheListPreviewsTheClickedEntry();
  void LongEntriesAreCutAtTheListEdge();
  void RowsShowTheStartTimeAndTheWholeEntryAsATip();
  void RecentFilesAreKeptAndAMissingOneIsSaid();
  void LetterKeysReachTheirControls();
};

void TMainWindowLoadTest::LoadListsEntriesAndReportsSuccess() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, AppData("three_entries.srt"));
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(1));
  QCOMPARE(window.m_picker.m_requests[0].title, std::string());
  QCOMPARE(window.m_picker.m_requests[0].filter,
           std::string(".srt;.sub;.txt;.vtt;.ass;.ssa (*.srt *.sub *.txt *.vtt *.ass *.ssa)"));
  QCOMPARE(Items(form.m_entryList), QStringList({"Hello|World", "One|Two", "Single"}));
  QCOMPARE(form.m_entryList->currentRow(), 0);
  QVERIFY(form.SubtitleReady());
  QVERIFY(form.StyleFits());
  // The third line of entry 2 is not drawn: the load says so before its success, in the same box.
  QCOMPARE(window.m_sink.m_messages,
           std::vector<std::string>({"Entry 2 has a third line, which is not drawn (only two lines are): 'Three'\r\r" +
                                     std::string(kStyleLoadedMessage)}));
  QCOMPARE(window.m_sink.m_captions, std::vector<std::string>({"Quillcraft By Corvane"}));
  QCOMPARE(form.windowTitle(), QStringLiteral("Quillcraft By Corvane"));
  QCOMPARE(form.LoadedSubtitle()->Count(), 3);
  QCOMPARE(form.LoadedFileName(), AppData("three_entries.srt"));
}

// WebVTT cues and ASS events are listed with their text; a WebVTT file's tags are honoured
// whatever the box says, and a script loads without a word about widths.
void TMainWindowLoadTest::StyledFilesAreListedEventByEvent() {
  const struct {
    std::string file;
    QStringList items;
    TMarkupMode markup;
  } cases[] = {
      {(DataDir() / "webvtt" / "tags.vtt").string(),
       {"Hello there, my friend", "Fish & chips <3 under",
        QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97 later\xC2\xA0on")},
       TMarkupMode::Honour},
      {(DataDir() / "ass" / "old-style.ssa").string(), {"Old, with commas, in the text"}, TMarkupMode::Strip},
  };
  for (const auto &c : cases) {
    TWindowUnderTest window;
    TMainWindow &form = window.Form();
    Load(window, c.file);
    QCOMPARE(Items(form.m_entryList), c.items);
    QVERIFY(form.SubtitleReady());
    // The success comes last (after the warning about the ruby's characters the font lacks).
    QVERIFY(!window.m_sink.m_messages.empty());
    QVERIFY(window.m_sink.m_messages.back().ends_with(kStyleLoadedMessage));
    QCOMPARE(form.CurrentRenderSettings().markup, c.markup);
  }
}

// A click on a script's event shows what libass draws then, in its colours, at its place.
void TMainWindowLoadTest::ScriptEntriesArePreviewedAsLibassDrawsThem() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  QVERIFY(ShowAndLoad(window, (DataDir() / "ass" / "styled.ass").string()));
  QCOMPARE(form.m_entryList->count(), 5);
  // The script's own styles draw it: the window's style lists are off while it is loaded.
  for (const QComboBox *list : {form.m_fontNameList, form.m_fontSizeList, form.m_styleList, form.m_outlineWidthList}) {
    QVERIFY(!list->isEnabled());
  }
  const int frameTop = form.m_framePreview->y();
  const int frameHeight = form.m_framePreview->height();
  // At the middle of the dialogue the sign has come: the picture reaches from the top to the
  // bottom. At the middle of the sign the dialogue has gone: the sign alone at the top.
  ClickEntry(form, 0);
  QVERIFY(form.m_subtitlePreview->y() - frameTop < frameHeight / 10);
  QVERIFY(form.m_subtitlePreview->geometry().bottom() - frameTop > frameHeight * 8 / 10);
  const QImage sign = ClickEntry(form, 1);
  QVERIFY(form.m_subtitlePreview->y() - frameTop < frameHeight / 10);
  QVERIFY(form.m_subtitlePreview->height() < frameHeight / 5);
  QVERIFY(sign.hasAlphaChannel());
  // The sign's yellow is in the picture shown.
  bool yellow = false;
  for (int y = 0; y < sign.height() && !yellow; ++y) {
    for (int x = 0; x < sign.width() && !yellow; ++x) {
      const QColor colour = sign.pixelColor(x, y);
      yellow = colour.alpha() == 255 && colour.red() > 200 && colour.green() > 200 && colour.blue() < 60;
    }
  }
  QVERIFY(yellow);
  // A text file loaded next is drawn in the window's styles again.
  Load(window, AppData("three_entries.srt"));
  for (const QComboBox *list : {form.m_fontNameList, form.m_fontSizeList, form.m_styleList, form.m_outlineWidthList}) {
    QVERIFY(list->isEnabled());
  }
  QVERIFY(window.m_unforeseenErrors.empty());
}

// Generate draws a script with libass into the pair: one sub-picture per stretch of its timeline.
void TMainWindowLoadTest::GenerationMakesThePairOfAScript() {
  TScratchDir dir;
  const auto input = dir.Write("film.ass", ReadBytes(DataDir() / "ass" / "styled.ass"));
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, input.string());
  QVERIFY2(GenerateAndWait(window),
           window.m_unforeseenErrors.empty() ? "the job did not end" : window.m_unforeseenErrors[0].c_str());
  QCOMPARE(window.m_sink.m_messages.back(), AllDoneMessage(dir.Path().string() + "/"));
  const std::string idx = ReadBytes(dir.Path() / "Converted.idx");
  int timestamps = 0;
  for (std::size_t at = idx.find("timestamp: "); at != std::string::npos; at = idx.find("timestamp: ", at + 1)) {
    ++timestamps;
  }
  QCOMPARE(timestamps, 7);
  QCOMPARE(form.m_progressBar->value(), form.m_progressBar->maximum());
}

// Cancel reads nothing and says nothing: neither a good file nor one that was refused is read again.
void TMainWindowLoadTest::CancelledDialogKeepsTheLoadedFile() {
  for (const char *file : {"three_entries.srt", "unsupported.txt"}) {
    TWindowUnderTest window;
    TMainWindow &form = window.Form();
    Load(window, AppData(file));
    const auto first = form.LoadedSubtitle();
    const QStringList items = Items(form.m_entryList);
    const bool ready = form.SubtitleReady();
    window.m_sink.m_messages.clear();
    window.m_sink.m_captions.clear();
    form.m_loadButton->click(); // the dialog is cancelled
    QCOMPARE(window.m_picker.m_requests.size(), std::size_t(2));
    QVERIFY2(window.m_sink.m_messages.empty(), file);
    QVERIFY2(window.m_sink.m_captions.empty(), file);
    QVERIFY2(form.LoadedSubtitle() == first, file);
    QCOMPARE(Items(form.m_entryList), items);
    QCOMPARE(form.SubtitleReady(), ready);
    QCOMPARE(form.LoadedFileName(), AppData(file));
  }
}

void TMainWindowLoadTest::CancelBeforeAnyFileChangesNothing() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.m_loadButton->click();
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(1));
  QVERIFY(window.m_sink.m_messages.empty());
  QVERIFY(!form.LoadedSubtitle());
  QCOMPARE(form.windowTitle(), QStringLiteral("Quillcraft By Corvane"));
}

// A subtitle file dragged from the file manager onto the window loads as if chosen in the dialog;
// a drag of something that is no local file is not taken (several files make a queue: the
// options window's tests).
void TMainWindowLoadTest::DroppedFileIsLoaded() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const auto dragOf = [](const QList<QUrl> &urls) {
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
  };
  const QUrl file = QUrl::fromLocalFile(QString::fromStdString(AppData("three_entries.srt")));
  for (const QList<QUrl> &refused :
       {QList<QUrl>{QUrl("https://example.org/a.srt")}, QList<QUrl>{file, QUrl("https://example.org/a.srt")}}) {
    std::unique_ptr<QMimeData> data(dragOf(refused));
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(!enter.isAccepted());
  }
  std::unique_ptr<QMimeData> data(dragOf({file}));
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  QVERIFY(drop.isAccepted());
  QCOMPARE(Items(form.m_entryList), QStringList({"Hello|World", "One|Two", "Single"}));
  QCOMPARE(form.LoadedFileName(), AppData("three_entries.srt"));
  QVERIFY(form.SubtitleReady());
  QVERIFY(window.m_picker.m_requests.empty());
}

// "quillcraft FILE" (and the desktop's "Open with") loads FILE when the window starts.
void TMainWindowLoadTest::FileNamedOnTheCommandLineIsLoaded() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.LoadStartFile({QStringLiteral("quillcraft")});
  QVERIFY(!form.LoadedSubtitle());
  form.LoadStartFile({QStringLiteral("quillcraft"), QString::fromStdString(AppData("three_entries.srt"))});
  QCOMPARE(Items(form.m_entryList), QStringList({"Hello|World", "One|Two", "Single"}));
  QCOMPARE(form.LoadedFileName(), AppData("three_entries.srt"));
  QVERIFY(window.m_picker.m_requests.empty());
  // A later Load dialog starts from it, and Cancel keeps it.
  form.m_loadButton->click();
  QCOMPARE(form.LoadedFileName(), AppData("three_entries.srt"));
}

void TMainWindowLoadTest::FrameRateChangeReloadsAtTheNewRate() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, AppData("three_entries.srt"));
  QCOMPARE(form.LoadedSubtitle()->GetLine(1).StartFrame, std::int64_t{1500});
  Pick(form.m_frameRateList, QStringLiteral("23976"));
  QCOMPARE(form.LoadedSubtitle()->GetLine(1).StartFrame, std::int64_t{1439});
  QVERIFY(!form.IsPal());
  QCOMPARE(form.m_framePreview->size(), QSize(720, 480));
  QCOMPARE(Items(form.m_entryList), QStringList({"Hello|World", "One|Two", "Single"}));
  // No dialog for the reload.
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(1));
}

void TMainWindowLoadTest::FitCheckRefusesFirstLoadAndEmptiesTheList() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Pick(form.m_fontSizeList, QStringLiteral("36"));
  window.m_sink.m_messages.clear();
  Load(window, AppData("too_long.srt"));
  const SubtitleLine refused = form.LoadedSubtitle()->GetLine(2);
  // Only the first refused entry is reported, with its file, number, times and widths.
  QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
  QVERIFY(HasFacts(window.m_sink.m_messages[0], TooLongReloadMessage(refused.Text1, refused.Text2),
                   AppData("too_long.srt") + ": entry 2 (", {"pixels wide", "narrower than 680"}));
  QCOMPARE(form.m_entryList->count(), 0);
  QVERIFY(!form.SubtitleReady());
  QVERIFY(!form.StyleFits());
}

void TMainWindowLoadTest::FitCheckAfterReadyKeepsTheListAndShowsWorkingCaption() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Pick(form.m_fontSizeList, QStringLiteral("10"));
  Load(window, AppData("too_long.srt"));
  QVERIFY(form.SubtitleReady());
  window.m_sink.m_messages.clear();
  window.m_sink.m_captions.clear();
  // The selected entry still fits; entry 2 no longer does.
  form.m_entryList->setCurrentRow(0);
  Pick(form.m_fontSizeList, QStringLiteral("26"));
  const SubtitleLine refused = form.LoadedSubtitle()->GetLine(2);
  QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
  QVERIFY(HasFacts(window.m_sink.m_messages[0], TooLongSmallerFontMessage(refused.Text1, refused.Text2),
                   AppData("too_long.srt") + ": entry 2 (", {"pixels wide"}));
  QCOMPARE(window.m_sink.m_captions, std::vector<std::string>({"Quillcraft By Corvane Checking Subtitle Length..."}));
  QCOMPARE(form.m_entryList->count(), 3);
  QVERIFY(form.SubtitleReady());
  QCOMPARE(form.windowTitle(), QStringLiteral("Quillcraft By Corvane"));
}

void TMainWindowLoadTest::ReadingErrorLeavesTheListEmpty() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, AppData("empty_braces.sub"));
  QCOMPARE(window.m_unforeseenErrors.size(), std::size_t(1));
  QVERIFY(HasFacts(window.m_unforeseenErrors[0], "'' is not a valid integer value", AppData("empty_braces.sub")));
  QCOMPARE(form.m_entryList->count(), 0);
  QVERIFY(window.m_sink.m_messages.empty());
  QVERIFY(!form.SubtitleReady());
  QCOMPARE(form.windowTitle(), QStringLiteral("Quillcraft By Corvane"));
}

// {1}{1}23.976 with the box at 25000: the user is asked once; yes sets the box and reads the file
// at 23.976 (NTSC frame), no keeps 25000.
void TMainWindowLoadTest::DeclaredFrameRateOtherThanTheBoxIsOffered() {
  struct TCase {
    bool answer;
    const char *rate;
    std::int64_t firstStart; // {25} read at the box's rate stays frame 25 either way
    bool pal;
  };
  for (const TCase &test : {TCase{true, "23976", 25, false}, TCase{false, "25000", 25, true}}) {
    TWindowUnderTest window;
    TMainWindow &form = window.Form();
    window.m_sink.m_answer = test.answer;
    Load(window, (DataDir() / "real-files" / "frame-rate-line.sub").string());
    QCOMPARE(window.m_sink.m_questions,
             std::vector<std::string>({"The file declares 23.976 frames per second, but the frame rate box is set to "
                                       "25000.\rSet the box to 23976 and read the file at that rate?"}));
    QCOMPARE(form.m_frameRateList->currentText(), QString::fromLatin1(test.rate));
    QCOMPARE(form.IsPal(), test.pal);
    QCOMPARE(form.LoadedSubtitle()->GetLine(1).StartFrame, test.firstStart);
    QCOMPARE(form.BuildJobRequest().frameRate.Thousandths(), QString::fromLatin1(test.rate).toInt());
    QCOMPARE(Items(form.m_entryList), QStringList({"Hello world", QStringLiteral("Café crème|second line")}));
    QCOMPARE(window.m_sink.m_messages, std::vector<std::string>({kStyleLoadedMessage}));
    QVERIFY(form.SubtitleReady());
  }
}

void TMainWindowLoadTest::UnsupportedFileIsNotReportedAsLoaded() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, AppData("three_entries.srt"));
  window.m_sink.m_messages.clear();
  Load(window, AppData("unsupported.txt"));
  QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
  QVERIFY(HasFacts(window.m_sink.m_messages[0], "Unsupported Subtitle Format !", AppData("unsupported.txt") + ": "));
  QCOMPARE(form.m_entryList->count(), 0);
  QVERIFY(!form.SubtitleReady());
  form.m_generateButton->click();
  QCOMPARE(window.m_sink.m_messages.back(), std::string(kPleaseLoadMessage));
}

// The designed text stays the first line; the next one names the file and why. Quoted subtitle text
// is read in its file's encoding.
void TMainWindowLoadTest::MessagesGiveTheirFactsInReadableText() {
  TScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "folder.srt");
  for (const std::string &file : {(dir.Path() / "gone.srt").string(), (dir.Path() / "folder.srt").string()}) {
    TWindowUnderTest window;
    Load(window, file);
    QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
    const std::string &message = window.m_sink.m_messages[0];
    QVERIFY(HasFacts(message, "Unsupported Subtitle Format !", file + ": "));
    QVERIFY2(message.size() > std::string("Unsupported Subtitle Format !\r").size() + file.size() + 4, message.c_str());
  }

  TWindowUnderTest window;
  Pick(window.Form().m_fontSizeList, QStringLiteral("48"));
  const std::string cyrillic = (DataDir() / "real-files" / "windows-1251.srt").string();
  Load(window, cyrillic);
  QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
  const std::string &message = window.m_sink.m_messages[0];
  QVERIFY2(message.rfind("The string \r\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, ", 0) == 0,
           message.c_str()); // "Привет, " in UTF-8
  QVERIFY2(message.find(cyrillic + ": entry 1 (00:00:01,000 --> 00:00:02,000): line 1 is ") != std::string::npos,
           message.c_str());
}

void TMainWindowLoadTest::TrackBarsMoveTheSubtitleBoxInEvenSteps() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, AppData("three_entries.srt"));
  int previousTop = form.m_subtitlePreview->y();
  for (int bottom = 31; bottom <= 41; ++bottom) {
    form.m_bottomOffsetBar->setValue(bottom);
    QCOMPARE(form.m_bottomOffsetValue->text(), QString::number(bottom));
    const int top = form.m_subtitlePreview->y() - form.m_framePreview->y();
    QVERIFY2(top % 2 == 0, qPrintable(QString::number(top)));
    QVERIFY(form.m_subtitlePreview->y() <= previousTop);
    previousTop = form.m_subtitlePreview->y();
  }
  // The line gap changes the height of a two-line entry's box.
  const int height = form.m_subtitlePreview->height();
  form.m_lineGapBar->setValue(6);
  QCOMPARE(form.m_lineGapValue->text(), QStringLiteral("6"));
  QCOMPARE(form.m_subtitlePreview->height(), height + 10);
  // With no entry selected nothing is drawn and nothing fails.
  form.m_entryList->setCurrentRow(-1);
  form.m_bottomOffsetBar->setValue(100);
  QCOMPARE(form.m_bottomOffsetValue->text(), QStringLiteral("100"));
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowLoadTest::DefaultsAfterLoadKeepEntriesButGenerationAsksForAFile() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, AppData("three_entries.srt"));
  form.m_defaultsButton->click();
  QCOMPARE(form.m_entryList->count(), 3);
  QVERIFY(!form.SubtitleReady());
  form.m_generateButton->click();
  QCOMPARE(window.m_sink.m_messages.back(), std::string(kPleaseLoadMessage));
}

void TMainWindowLoadTest::GenerationProducesThePair() {
  TScratchDir dir;
  const auto input = dir.Write("film.srt", ReadBytes(AppData("three_entries.srt")));
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, input.string());
  QVERIFY2(GenerateAndWait(window),
           window.m_unforeseenErrors.empty() ? "the job did not end" : window.m_unforeseenErrors[0].c_str());
  const std::string folder = dir.Path().string() + "/";
  QCOMPARE(window.m_sink.m_messages.back(), AllDoneMessage(folder));
  QVERIFY(std::filesystem::file_size(dir.Path() / "Converted.idx") > 0);
  QVERIFY(std::filesystem::file_size(dir.Path() / "Converted.sub") > 0);
  QVERIFY(!std::filesystem::exists(dir.Path() / "TempQuillcraft"));
  QCOMPARE(form.m_entryList->count(), 0);
  QVERIFY(form.m_loadButton->isEnabled());
  QCOMPARE(form.m_progressBar->maximum(), 3);
  QCOMPARE(form.m_progressBar->value(), 3);
  // The last subtitle stays on the all-white frame until the next m_framePreview.
  QCOMPARE(form.m_framePreview->pixmap().toImage().pixelColor(5, 5), QColor(Qt::white));
  // The document is still loaded: a second run makes the pair again.
  QVERIFY(GenerateAndWait(window));
  QCOMPARE(window.m_sink.m_messages.back(), AllDoneMessage(folder));
}

// A failed check after a successful one (a larger font, another file) leaves Generate refusing
// with the check's own message, and nothing is written.
void TMainWindowLoadTest::GenerationRefusesWhatTheLastCheckRefused() {
  struct TCase {
    const char *name;
    const char *sizeAtLoad;
    const char *sizeAfterwards; // nullptr: a second file is loaded instead
  };
  const TCase cases[] = {
      {"larger font after a good load", "10", "26"},
      {"too wide file after a good one", "26", nullptr},
  };
  for (const TCase &test : cases) {
    TScratchDir dir;
    const auto good = dir.Write("good.srt", ReadBytes(AppData("three_entries.srt")));
    const auto tooLong = dir.Write("long.srt", ReadBytes(AppData("too_long.srt")));
    TWindowUnderTest window;
    TMainWindow &form = window.Form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Pick(form.m_fontSizeList, QString::fromLatin1(test.sizeAtLoad));
    if (test.sizeAfterwards != nullptr) {
      Load(window, tooLong.string());
      QVERIFY2(form.SubtitleReady(), test.name);
      Pick(form.m_fontSizeList, QString::fromLatin1(test.sizeAfterwards));
    } else {
      Load(window, good.string());
      QVERIFY2(form.SubtitleReady(), test.name);
      Load(window, tooLong.string());
    }
    const SubtitleLine refused = form.LoadedSubtitle()->GetLine(2);
    const std::string designed = TooLongSmallerFontMessage(refused.Text1, refused.Text2);
    QVERIFY(HasFacts(window.m_sink.m_messages.back(), designed, tooLong.string() + ": entry 2 (", {"pixels wide"}));
    const std::string message = window.m_sink.m_messages.back();
    // With Wrap off, the box tells of it as the other way out.
    QVERIFY2(message.find("\"Wrap long lines\" in More options") != std::string::npos, message.c_str());
    window.m_sink.m_messages.clear();
    QTest::mouseClick(form.m_generateButton, Qt::LeftButton);
    const bool started = form.JobRunning();
    form.WaitForJob();
    QVERIFY2(!started, test.name);
    QCOMPARE(window.m_sink.m_messages, std::vector<std::string>({message}));
    QVERIFY2(!std::filesystem::exists(dir.Path() / "Converted.idx"), test.name);
    QVERIFY2(!std::filesystem::exists(dir.Path() / "Converted.sub"), test.name);
    QVERIFY(window.m_unforeseenErrors.empty());
  }
}

// Tags, brace codes and entities are not text: they are neither listed nor measured nor drawn,
// and honoured on request (bold runs, {\an8} at the top of the frame).
void TMainWindowLoadTest::TagsAreLeftOutUnlessHonoured() {
  TScratchDir dir;
  // Plain, the entry is short; read with its tags as text it is far wider than the frame.
  const std::string colour = "<font color=\"#ffff00\" face=\"Liberation Sans\">";
  const auto tagged =
      dir.Write("tagged.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + colour + "Tom &amp; Jerry</font>\n" + colour +
                                  "say</font>\n\n2\n00:00:03,000 --> 00:00:04,000\n"
                                  "{\\an8}<b>Top</b> line\n\n");
  const auto plain = dir.Write("plain.srt", "1\n00:00:01,000 --> 00:00:02,000\nTom & Jerry\nsay\n\n"
                                            "2\n00:00:03,000 --> 00:00:04,000\nTop line\n\n");
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  QVERIFY(ShowAndLoad(window, plain.string()));
  const QImage plainFirst = ClickEntry(form, 0);
  const QImage plainSecond = ClickEntry(form, 1);
  const int bottomPlace = form.m_subtitlePreview->y();
  window.m_sink.m_messages.clear();

  Load(window, tagged.string());
  QCOMPARE(window.m_sink.m_messages, std::vector<std::string>({kStyleLoadedMessage}));
  QCOMPARE(Items(form.m_entryList), QStringList({"Tom & Jerry|say", "Top line"}));
  QCOMPARE(ClickEntry(form, 0), plainFirst);
  QCOMPARE(ClickEntry(form, 1), plainSecond);
  QCOMPARE(form.BuildJobRequest().render.markup, TMarkupMode::Strip);

  // Honoured: the bold run is wider, and the entry stands at the top of the frame.
  QVERIFY(!form.m_honourTagsBox->isChecked());
  QTest::mouseClick(form.m_honourTagsBox, Qt::LeftButton);
  QVERIFY(form.m_honourTagsBox->isChecked());
  QCOMPARE(form.BuildJobRequest().render.markup, TMarkupMode::Honour);
  const QImage honoured = ClickEntry(form, 1);
  QVERIFY(honoured.width() > plainSecond.width());
  QVERIFY2(form.m_subtitlePreview->y() < form.m_framePreview->y() + 100 && bottomPlace > form.m_framePreview->y() + 400,
           qPrintable(QStringLiteral("%1 %2").arg(form.m_subtitlePreview->y()).arg(bottomPlace)));
  // The defaults leave tags out again.
  form.m_defaultsButton->click();
  QVERIFY(!form.m_honourTagsBox->isChecked());
  QVERIFY(window.m_unforeseenErrors.empty());
}

// The job runs off the window's thread: the controls that would change it are disabled, the
// progress bar moves while the window handles its events, the entries stay; after a refused job
// the next one runs.
void TMainWindowLoadTest::TheJobRunsOffTheWindowsThreadWithItsControlsDisabled() {
  TScratchDir dir;
  // One entry every two seconds, none on screen with another.
  const auto input = dir.Write("film.srt", LongSubRip(400));
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Load(window, input.string());
  QCOMPARE(form.m_entryList->count(), 400);
  const std::string folder = dir.Path().string() + "/";

  // Another run holds the result: refused, saying so; nothing is disabled afterwards.
  {
    const TResultLock other(folder + "Converted.idx");
    QSignalSpy refused(&form, &TMainWindow::JobFinished);
    form.m_generateButton->click();
    QVERIFY(refused.wait(20000));
    QVERIFY(HasFacts(window.m_sink.m_messages.back(), ResultBusyMessage(folder + "Converted.idx"), ""));
    QCOMPARE(form.m_entryList->count(), 400);
    QVERIFY(form.m_generateButton->isEnabled());
  }

  std::vector<int> positions;
  connect(form.m_progressBar, &QProgressBar::valueChanged, &form,
          [&positions](int value) { positions.push_back(value); });
  QSignalSpy finished(&form, &TMainWindow::JobFinished);
  form.m_generateButton->click();
  QVERIFY(form.JobRunning());
  for (QWidget *control :
       std::initializer_list<QWidget *>{form.m_loadButton, form.m_frameRateList, form.m_fontSizeList,
                                        form.m_bottomOffsetBar, form.m_entryList, form.m_defaultsButton}) {
    QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
  }
  // Generate is the job's Stop button meanwhile.
  QVERIFY(form.m_generateButton->isEnabled());
  QCOMPARE(form.m_generateButton->text(), QStringLiteral("&Stop"));
  // A click on the disabled Load button reads nothing.
  window.m_picker.m_answers.push_back(AppData("one_entry.srt"));
  QTest::mouseClick(form.m_loadButton, Qt::LeftButton);
  QVERIFY(finished.wait(60000));
  QVERIFY2(window.m_unforeseenErrors.empty(),
           window.m_unforeseenErrors.empty() ? "" : window.m_unforeseenErrors[0].c_str());
  QCOMPARE(window.m_sink.m_messages.back(), AllDoneMessage(folder));
  QVERIFY2(positions.size() > 2, "the bar moved while the job ran");
  QCOMPARE(positions.back(), 400);
  QCOMPARE(form.LoadedSubtitle()->Count(), 400);
  QVERIFY(form.m_loadButton->isEnabled());
  const std::string idx = ReadBytes(dir.Path() / "Converted.idx");
  std::size_t timestamps = 0;
  for (auto at = idx.find("timestamp:"); at != std::string::npos; at = idx.find("timestamp:", at + 1)) {
    ++timestamps;
  }
  QCOMPARE(timestamps, std::size_t(400));
}

// Stop, the Generate button while a job runs, ends it at the next entry: nothing of it stays
// beside the film, the window says so, and the next Generate runs in full.
void TMainWindowLoadTest::StopEndsTheJobAndLeavesNothing() {
  TScratchDir dir;
  const auto input = dir.Write("film.srt", LongSubRip(3000));
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  QVERIFY(ShowAndLoad(window, input.string()));
  window.m_sink.m_messages.clear();
  QSignalSpy finished(&form, &TMainWindow::JobFinished);
  QTest::mouseClick(form.m_generateButton, Qt::LeftButton);
  QVERIFY(form.JobRunning());
  QCOMPARE(form.m_generateButton->text(), QStringLiteral("&Stop"));
  QTest::mouseClick(form.m_generateButton, Qt::LeftButton);
  QVERIFY(finished.wait(60000));
  QCOMPARE(window.m_sink.m_messages, std::vector<std::string>({kJobStoppedMessage}));
  QVERIFY2(window.m_unforeseenErrors.empty(),
           window.m_unforeseenErrors.empty() ? "" : window.m_unforeseenErrors[0].c_str());
  QCOMPARE(NamesIn(dir.Path()), std::set<std::string>({"film.srt"}));
  QCOMPARE(form.m_generateButton->text(), QStringLiteral("&Generate VobSub"));
  QVERIFY(form.m_loadButton->isEnabled());
  QCOMPARE(form.m_entryList->count(), 3000);

  QTest::mouseClick(form.m_generateButton, Qt::LeftButton);
  QVERIFY(finished.wait(120000));
  QCOMPARE(window.m_sink.m_messages.back(), AllDoneMessage(dir.Path().string() + "/"));
  QVERIFY(std::filesystem::file_size(dir.Path() / "Converted.sub") > 0);
}

// Closing the window while a job runs asks first: No keeps both; Yes stops the job, which removes
// its files, and the window closes with no job left behind.
void TMainWindowLoadTest::ClosingDuringAJobAsksThenStopsIt() {
  TScratchDir dir;
  const auto input = dir.Write("film.srt", LongSubRip(3000));
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  QVERIFY(ShowAndLoad(window, input.string()));
  QTest::mouseClick(form.m_generateButton, Qt::LeftButton);
  QVERIFY(form.JobRunning());
  window.m_sink.m_answer = false;
  QVERIFY(!form.close());
  QVERIFY(form.isVisible());
  QVERIFY(form.JobRunning());
  QCOMPARE(window.m_sink.m_questions, std::vector<std::string>({kStopJobQuestion}));
  window.m_sink.m_answer = true;
  QVERIFY(form.close());
  QVERIFY(!form.isVisible());
  QVERIFY(!form.JobRunning());
  QCOMPARE(NamesIn(dir.Path()), std::set<std::string>({"film.srt"}));
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowLoadTest::EveryClickOnTheListPreviewsTheClickedEntry() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QImage sample = ShownPicture(form.m_subtitlePreview);
  Load(window, AppData("three_entries.srt"));
  QCOMPARE(form.m_entryList->currentRow(), 0);
  // The load selects the first entry and draws it; a click on it draws the same.
  const QImage first = ShownPicture(form.m_subtitlePreview);
  QVERIFY(first != sample);
  QCOMPARE(ClickEntry(form, 0), first);
  const QImage second = ClickEntry(form, 1);
  QVERIFY(second != first);
  QCOMPARE(ClickEntry(form, 0), first);
  // Another frame rate reads the file again: the first entry is selected and drawn once more.
  ClickEntry(form, 1);
  Pick(form.m_frameRateList, QStringLiteral("24000"));
  QCOMPARE(form.m_entryList->currentRow(), 0);
  QCOMPARE(ShownPicture(form.m_subtitlePreview), first);
  QCOMPARE(ClickEntry(form, 0), first);
  // The keyboard still moves through the entries.
  QTest::keyClick(form.m_entryList, Qt::Key_Down);
  QCOMPARE(ShownPicture(form.m_subtitlePreview), second);
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowLoadTest::LongEntriesAreCutAtTheListEdge() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  QVERIFY(ShowAndLoad(window, AppData("long_entries.srt")));
  QListWidget *list = form.m_entryList;
  QVERIFY(list->fontMetrics().horizontalAdvance(list->item(0)->text()) > list->viewport()->width());
  QVERIFY(!list->horizontalScrollBar()->isVisible());
  // Both rows of the 36-pixel list stay in view, whichever entry is chosen.
  for (int row : {0, 1, 0}) {
    ClickEntry(form, row);
    QCOMPARE(list->horizontalScrollBar()->value(), 0);
    for (int shown : {0, 1}) {
      const QRect item = list->visualItemRect(list->item(shown));
      QVERIFY2(item.top() >= 0 && item.bottom() < list->viewport()->height(),
               qPrintable(QStringLiteral("row %1 at %2..%3 of %4")
                              .arg(shown)
                              .arg(item.top())
                              .arg(item.bottom())
                              .arg(list->viewport()->height())));
    }
  }
  // Nor does a sideways wheel move the text.
  QWheelEvent wheel(QPointF(20, 10), list->viewport()->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(-120, 0),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list->viewport(), &wheel);
  QCOMPARE(list->horizontalScrollBar()->value(), 0);
  // Long items are cut at the edge, not shortened with an ellipsis.
  QCOMPARE(list->textElideMode(), Qt::ElideNone);
}

void TMainWindowLoadTest::LoadWarningsGoBeforeTheSuccessInOneMessage() {
  TScratchDir dir;
  const std::string file = dir.Write("lost.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n"
                                                 "2\n00:00:03,000 --> 00:00:04,000\nGone\n\n"
                                                 "3\n00:00:05,000 --> 00:00:06,000\nA\nB\nC\n\nStray note\n")
                               .string();
  TWindowUnderTest window;
  Load(window, file);
  QVERIFY(window.Form().SubtitleReady());
  // The entry after a missing blank line is read whole; what is left out or not drawn is named.
  QCOMPARE(window.Form().m_entryList->count(), 3);
  QCOMPARE(window.m_sink.m_messages,
           std::vector<std::string>(
               {"line 14 after entry 3 is neither an entry number, a time line nor the text of an entry; it is left "
                "out: 'Stray note'\rEntry 3 has a third line, which is not drawn (only two lines are): 'C'\r\r" +
                std::string(kStyleLoadedMessage)}));
}

void TMainWindowLoadTest::RowsShowTheStartTimeAndTheWholeEntryAsATip() {
  TWindowUnderTest window;
  Load(window, AppData("three_entries.srt"));
  const QListWidgetItem *second = window.Form().m_entryList->item(1);
  QCOMPARE(second->text(), QStringLiteral("00:01:03,000  One|Two"));
  QCOMPARE(second->toolTip(), QStringLiteral("00:01:03,000 --> 00:01:05,000\nOne\nTwo"));
  // A taller window gives the list more rows.
  window.Form().show();
  const int rows = window.Form().m_entryList->height();
  window.Form().resize(TMainWindow::kClientWidth, TMainWindow::kClientHeight + 300);
  QVERIFY(window.Form().m_entryList->height() >= rows + 100);
}

// The files loaded last come back at the next start, the latest first; one that is gone is said
// and taken off.
void TMainWindowLoadTest::RecentFilesAreKeptAndAMissingOneIsSaid() {
  TScratchDir dir;
  const auto ini = dir.Path() / TSettingsStore::kFileName;
  const auto copy = dir.Path() / "moved away.srt";
  std::filesystem::copy_file(AppData("three_entries.srt"), copy);
  {
    TSettingsStore store(ini);
    TWindowUnderTest window(&store);
    Load(window, AppData("one_entry.srt"));
    Load(window, copy.string());
    Load(window, AppData("one_entry.srt"));
    window.Form().close();
  }
  TSettingsStore store(ini);
  TWindowUnderTest window(&store);
  QMenu *menu = window.Form().RecentFilesMenu();
  QStringList shown;
  for (const QAction *action : menu->actions()) {
    shown << action->text();
  }
  QCOMPARE(shown,
           QStringList({QString::fromStdString(AppData("one_entry.srt")), QString::fromStdString(copy.string())}));
  menu->actions().at(1)->trigger();
  QCOMPARE(window.Form().LoadedFileName(), copy.string());
  QCOMPARE(window.Form().m_entryList->count(), 3);
  std::filesystem::remove(copy);
  window.m_sink.m_messages.clear();
  window.Form().RecentFilesMenu()->actions().at(0)->trigger();
  QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
  QVERIFY2(window.m_sink.m_messages[0].find("Cannot find the recent file " + copy.string()) == 0,
           window.m_sink.m_messages[0].c_str());
  QCOMPARE(window.Form().RecentFiles(), std::vector<std::string>{AppData("one_entry.srt")});
}

void TMainWindowLoadTest::LetterKeysReachTheirControls() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_Y, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), form.m_styleList);
  window.m_picker.m_answers.push_back(AppData("three_entries.srt"));
  QTest::keyClick(&form, Qt::Key_L, Qt::AltModifier);
  QTRY_COMPARE(form.m_entryList->count(), 3);
}

QTEST_MAIN(TMainWindowLoadTest)
#include "MainWindowLoadTest.moc"
