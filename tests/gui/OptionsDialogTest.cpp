// The More options dialog as a user meets it: every row reachable on the screen it opens on, Tab
// going down the rows, its letters unique and working, Escape and Close, and the queue's table
// (a folder the results cannot go into, removing and retrying files).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "MainWindowSupport.h"
#include "gui/OptionsWindow.h"
#include "gui/QueueView.h"

using namespace qctest;
namespace fs = std::filesystem;

namespace {

constexpr const char *kFilm = "1\r\n00:00:01,000 --> 00:00:03,000\r\nRethymno and Crete\r\n\r\n";
constexpr const char *kTooWide = "1\r\n00:00:07,000 --> 00:00:09,500\r\nA line of many words that is far too "
                                 "wide for the frame to hold in one single line of text\r\n\r\n";

// The letter after a single "&" of a caption, lower case; 0 when it has none.
QChar Mnemonic(const QString &text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (text[i + 1] != QLatin1Char('&')) {
        return text[i + 1].toLower();
      }
      ++i;
    }
  }
  return QChar();
}

QScrollArea *ScrollAreaOf(QWidget *widget) {
  for (QWidget *up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
      return scroll;
    }
  }
  return nullptr;
}

void ShowOptions(TWindowUnderTest &window) {
  window.Form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&window.Form()));
  window.Form().m_moreOptionsButton->click();
  TOptionsWindow &options = window.Form().OptionsWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&options));
  QVERIFY(QTest::qWaitForWindowActive(&options));
}

} // namespace

class TOptionsDialogTest : public QObject {
  Q_OBJECT

private slots:
  void EveryRowShowsOnTheScreen();
  void TabWalksTheRowsInOrder();
  void LettersAreUniqueAndWork();
  void EscapeAndCloseHideTheDialog();
  void AFolderTheResultsCannotGoIntoIsRefusedBeforeTheQueue();
  void FilesAreTakenOffTheQueueAndTriedAgain();
};

// Each page fits the screen the dialog opens on (run as well on 1366 x 768 at 1.25, see
// CMakeLists.txt); a row below the page's bottom is reached by scrolling the page.
void TOptionsDialogTest::EveryRowShowsOnTheScreen() {
  TWindowUnderTest window;
  ShowOptions(window);
  TOptionsWindow &options = window.Form().OptionsWindow();
  const QRect room = options.screen()->availableGeometry();
  const QRect frame = options.frameGeometry();
  QVERIFY2(frame.width() <= room.width() && frame.height() <= room.height(), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                                            .arg(frame.width())
                                                                                            .arg(frame.height())
                                                                                            .arg(room.width())
                                                                                            .arg(room.height())));
  int scrolled = 0;
  for (const TOptionDeclaration *option : TOptionChoices::Offered()) {
    options.m_pages->setCurrentIndex(options.PageOf(option->name));
    QWidget *control = options.Control(option->name);
    QScrollArea *scroll = ScrollAreaOf(control);
    QVERIFY(scroll != nullptr);
    scroll->ensureWidgetVisible(control);
    scroll->ensureWidgetVisible(options.Label(option->name));
    QApplication::processEvents();
    scrolled += scroll->verticalScrollBar()->value() > 0 ? 1 : 0;
    const QRect viewport(scroll->viewport()->mapTo(&options, QPoint()), scroll->viewport()->size());
    for (const QWidget *shown :
         {static_cast<const QWidget *>(control), static_cast<const QWidget *>(options.Label(option->name))}) {
      const QRect at(shown->mapTo(&options, QPoint()), shown->size());
      QVERIFY2(shown->isVisible() && viewport.contains(at) && options.rect().contains(at),
               qPrintable(QString::fromStdString(option->name) +
                          QStringLiteral(" at %1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
    }
    // The help is read whole: wrapped, never cut at the page's right edge.
    const QLabel *help = options.Help(option->name);
    QVERIFY2(help->mapTo(&options, QPoint(help->width(), 0)).x() <= viewport.right() + 1, option->name.c_str());
  }
  qInfo("%d of %zu rows needed scrolling on %dx%d", scrolled, TOptionChoices::Offered().size(), room.width(),
        room.height());
}

// From the tabs, Tab goes through each page's controls from top to bottom, then to Close.
void TOptionsDialogTest::TabWalksTheRowsInOrder() {
  TWindowUnderTest window;
  ShowOptions(window);
  TOptionsWindow &options = window.Form().OptionsWindow();
  for (int page = 0; page < options.m_pages->count(); ++page) {
    options.m_pages->setCurrentIndex(page);
    options.m_pages->tabBar()->setFocus();
    QTRY_VERIFY(options.m_pages->tabBar()->hasFocus());
    int lastY = -1;
    int walked = 0;
    for (int step = 0; step < 60; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget *focused = QApplication::focusWidget();
      QVERIFY(focused != nullptr);
      if (focused == options.m_closeButton) {
        break;
      }
      QVERIFY2(focused->isVisible() && options.m_pages->currentWidget()->isAncestorOf(focused),
               qPrintable(QStringLiteral("page %1: %2").arg(page).arg(focused->objectName())));
      // Measured on the page's rows, which scroll to show the control with the focus.
      QScrollArea *scroll = ScrollAreaOf(focused);
      QVERIFY(scroll != nullptr);
      const int y = focused->mapTo(scroll->widget(), QPoint()).y();
      QVERIFY2(
          y >= lastY,
          qPrintable(QStringLiteral("page %1: %2 above the control before it").arg(page).arg(focused->objectName())));
      lastY = y;
      ++walked;
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(options.m_closeButton));
    QVERIFY2(walked >= 2, qPrintable(QStringLiteral("page %1").arg(page)));
  }
}

// Among the tabs and the page that shows, no two captions share a letter; Alt with a letter
// works in the dialog (the main window's own letters do not take it).
void TOptionsDialogTest::LettersAreUniqueAndWork() {
  TWindowUnderTest window;
  ShowOptions(window);
  TOptionsWindow &options = window.Form().OptionsWindow();
  std::map<QChar, QString> tabs;
  for (int page = 0; page < options.m_pages->count(); ++page) {
    const QString caption = options.m_pages->tabText(page);
    QVERIFY2(!Mnemonic(caption).isNull(), qPrintable(caption));
    QVERIFY2(tabs.emplace(Mnemonic(caption), caption).second, qPrintable(caption));
  }
  for (int page = 0; page < options.m_pages->count(); ++page) {
    options.m_pages->setCurrentIndex(page);
    std::map<QChar, QString> letters = tabs;
    QWidget *shown = options.m_pages->currentWidget();
    std::vector<QString> captions;
    for (const QLabel *label : shown->findChildren<QLabel *>()) {
      if (label->buddy() != nullptr) {
        captions.push_back(label->text());
      }
    }
    for (const QAbstractButton *button : shown->findChildren<QAbstractButton *>()) {
      captions.push_back(button->text());
    }
    for (const QString &caption : captions) {
      const QChar letter = Mnemonic(caption);
      if (!letter.isNull()) {
        const auto [it, added] = letters.emplace(letter, caption);
        QVERIFY2(added, qPrintable(QStringLiteral("page %1: %2 and %3").arg(page).arg(it->second, caption)));
      }
    }
  }
  // Alt+A is "Save as..." on the first page; Alt+W goes to the shadow page and Alt+B to the box.
  options.m_pages->setCurrentIndex(0);
  QTest::keyClick(&options, Qt::Key_A, Qt::AltModifier);
  // A button's letter clicks it after a short press.
  QTRY_VERIFY(!window.m_picker.m_requests.empty());
  QCOMPARE(window.m_picker.m_requests.back().title, std::string("Save the result as"));
  QTest::keyClick(&options, Qt::Key_W, Qt::AltModifier);
  QCOMPARE(options.m_pages->currentIndex(), options.PageOf("--box"));
  QTest::keyClick(&options, Qt::Key_B, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), options.Control("--box"));
  QTest::keyClick(&options, Qt::Key_F, Qt::AltModifier);
  QCOMPARE(options.m_pages->currentIndex(), options.m_queuePage);
  QTest::keyClick(&options, Qt::Key_S, Qt::AltModifier);
  QTRY_COMPARE(window.m_picker.m_requests.size(), std::size_t(2));
  QCOMPARE(window.m_picker.m_requests.back().title, std::string("Convert several subtitle files"));
}

void TOptionsDialogTest::EscapeAndCloseHideTheDialog() {
  TWindowUnderTest window;
  ShowOptions(window);
  TOptionsWindow &options = window.Form().OptionsWindow();
  QTest::keyClick(&options, Qt::Key_Escape);
  QVERIFY(!options.isVisible());
  window.Form().m_moreOptionsButton->click();
  QVERIFY(options.isVisible());
  options.m_closeButton->click();
  QVERIFY(!options.isVisible());
  QVERIFY(window.Form().isVisible());
}

// A results folder that no file can be made in is said before any file is started: nothing is
// converted and no file's state says "Cannot ...".
void TOptionsDialogTest::AFolderTheResultsCannotGoIntoIsRefusedBeforeTheQueue() {
  TScratchDir dir;
  const std::vector<std::string> files = {dir.Write("a.srt", kFilm).string(), dir.Write("b.srt", kFilm).string()};
  const fs::path readOnly = dir.Path() / "read-only";
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  struct TCase {
    std::string folder;
    bool skip;
  };
  const TCase cases[] = {
      {readOnly.string(), ::geteuid() == 0}, // root writes there all the same
      {files[0], false},                     // a file, not a folder
      {"/proc/quillcraft-results", false},   // no one makes a folder there
  };
  for (const TCase &test : cases) {
    if (test.skip) {
      continue;
    }
    TWindowUnderTest window;
    window.Form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.Form()));
    TOptionsWindow &options = window.Form().OptionsWindow();
    options.SetBatchFolder(test.folder);
    window.m_picker.m_answers = {files[0], files[1], std::nullopt};
    options.m_convertSeveralButton->click();
    QVERIFY(!window.Form().JobRunning());
    QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
    const std::string &said = window.m_sink.m_messages.front();
    QVERIFY2(said.find("The results cannot be written in " + test.folder + ": ") == 0 &&
                 said.find("No file was converted") != std::string::npos && said.find("lock") == std::string::npos,
             said.c_str());
    QCOMPARE(options.Queue().RowCount(), 0);
  }
  fs::permissions(readOnly, fs::perms::owner_all);
  QCOMPARE(NamesIn(dir.Path()), (std::set<std::string>{"a.srt", "b.srt", "read-only"}));
  QVERIFY(fs::is_empty(readOnly));
}

// A file taken off the queue while it runs is skipped and counted nowhere; after the queue,
// Remove takes a row away and Try again converts the files that were refused, once fixed.
void TOptionsDialogTest::FilesAreTakenOffTheQueueAndTriedAgain() {
  TScratchDir dir;
  const std::string film = LongSubRip(1500);
  const std::vector<std::string> files = {dir.Write("a.srt", film).string(), dir.Write("b.srt", kTooWide).string(),
                                          dir.Write("c.srt", film).string()};
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  TQueueView &queue = form.OptionsWindow().Queue();
  QSignalSpy finished(&form, &TMainWindow::JobFinished);
  window.m_picker.m_answers = {files[0], files[1], files[2], std::nullopt};
  form.OptionsWindow().m_convertSeveralButton->click();
  QVERIFY(form.JobRunning());
  queue.m_table->setCurrentCell(2, 0);
  QVERIFY(queue.m_removeButton->isEnabled());
  queue.m_removeButton->click();
  QVERIFY(finished.wait(60000));
  QCOMPARE(queue.State(2), TQueueState::Removed);
  QCOMPARE(queue.State(1), TQueueState::Refused);
  QCOMPARE(window.m_sink.m_messages.back().substr(0, 27), std::string("1 of 2 files converted.\rNot"));
  QCOMPARE(NamesIn(dir.Path()), (std::set<std::string>{"a.srt", "b.srt", "c.srt", "a.idx", "a.sub"}));
  // Removing the done row leaves the refused one, which is converted once it fits.
  queue.m_table->setCurrentCell(0, 0);
  queue.m_removeButton->click();
  QCOMPARE(queue.RowCount(), 2);
  dir.Write("b.srt", kFilm);
  QVERIFY(queue.m_retryButton->isEnabled());
  queue.m_retryButton->click();
  QVERIFY(finished.wait(60000));
  QCOMPARE(queue.RowCount(), 1);
  QCOMPARE(queue.File(0), files[1]);
  QCOMPARE(queue.State(0), TQueueState::Done);
  QVERIFY(!queue.m_retryButton->isEnabled());
}

QTEST_MAIN(TOptionsDialogTest)
#include "OptionsDialogTest.moc"
