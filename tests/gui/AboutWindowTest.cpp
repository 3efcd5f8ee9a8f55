// The About window: texts, places, the addresses it opens and the version check it runs.
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

#include "SiteSettings.h"
#include "core/update/SiteAddresses.h"
#include "core/update/Updater.h"
#include "gui/AboutWindow.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

namespace {

class TRecordingOpener : public IUrlOpener {
public:
  void OpenUrl(const std::string &url) override { m_opened.push_back(url); }
  std::vector<std::string> m_opened;
};

} // namespace

// Presses "Check for new version" and waits until the check has shown its message.
void CheckAndWait(TAboutWindow &window) {
  QSignalSpy finished(&window, &TAboutWindow::VersionCheckFinished);
  window.m_checkVersionButton->click();
  QVERIFY(finished.wait(10000));
}

class AboutWindowTest : public QObject {
  Q_OBJECT

private:
  qctest::TRecordingSink m_sink;
  TRecordingOpener m_opener;
  TAboutWindow *m_form = nullptr;

private slots:
  void initTestCase() { qputenv("no_proxy", "*"); }
  void init() {
    m_sink = qctest::TRecordingSink();
    m_opener = TRecordingOpener();
    m_form = new TAboutWindow(nullptr, &m_sink, &m_opener);
  }
  void cleanup() { delete m_form; }

  void WindowFrame() {
    QCOMPARE(m_form->windowTitle(), QString("About"));
    QCOMPARE(m_form->size(), QSize(318, 427));
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QVERIFY(m_form->windowFlags().testFlag(Qt::Tool));
    QVERIFY(m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!m_form->isVisible());
  }

  void TextsAndPlaces() {
    QCOMPARE(m_form->m_description->text(),
             QString("Quillcraft is a GUI for Son2VobSub. Since the son format is rather rare and the srt/sub format "
                     "is the textual standard format , this tool with only one step converts textual subtitles to "
                     "VobSub (sub/idx). Enjoy!"));
    QCOMPARE(m_form->m_description->geometry(), QRect(96, 8, 201, 81));
    QCOMPARE(m_form->m_versionCaption->text(), QString("Current version :"));
    QCOMPARE(m_form->m_versionLabel->text(), QString("2.8"));
    QVERIFY(m_form->m_versionLabel->font().bold());
    QCOMPARE(m_form->m_thanksCaption->text(), QString("Special Thx to:"));
    QVERIFY(m_form->m_encoderCredit->text().endsWith(" (VobSub encoder)"));
    QCOMPARE(m_form->m_siteButton->text(), QString("Visit the official site ") + kSiteHost);
    QCOMPARE(m_form->m_siteButton->geometry(), QRect(56, 328, 201, 25));
    QCOMPARE(m_form->m_checkVersionButton->text(), QString("Check for new version"));
    QCOMPARE(m_form->m_checkVersionButton->geometry(), QRect(56, 360, 201, 25));
    QCOMPARE(m_form->m_checkVersionButton->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(m_form->m_donatePicture->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(m_form->m_donatePicture->geometry(), QRect(192, 391, 65, 33));
    QCOMPARE(m_form->m_donatePicture->pixmap().size(), QSize(62, 30));
    QCOMPARE(m_form->m_programPicture->geometry(), QRect(8, 8, 81, 81));
    QCOMPARE(m_form->m_programPicture->pixmap().size(), QSize(78, 99));
    QCOMPARE(m_form->m_usageNotes->geometry(), QRect(5, 120, 305, 153));
  }

  void MemoHoldsTheUsageNotesReadOnly() {
    const QStringList lines = {
        "Usage : ",
        "1) Just load your srt. At this time the program looks the",
        "width of every textual subtitle in order to fit it on the video ",
        "screen.",
        "2) If the srt loads correctly then choose the correct fps",
        "and press Generate VobSub. Otherwise try to edit the ",
        "srt or just pick a smaller font.",
        "",
        "*Tip : If your vobsub file does not shows up at your movie",
        "all just try to move the subtitle upper.",
        "",
        "More options: Blu-ray stream, spumux or BDN script, the",
        "result's name, further languages, 16:9, wrapping, forced.",
        "For scripts and folders of films the command line does",
        "all of it: quillcraft-cli convert --help, man quillcraft-cli.",
    };
    QCOMPARE(m_form->m_usageNotes->toPlainText().split('\n'), lines);
    QVERIFY(m_form->m_usageNotes->isReadOnly());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->m_usageNotes->setFocus();
    QTest::keyClicks(m_form->m_usageNotes, "typed");
    QCOMPARE(m_form->m_usageNotes->toPlainText().split('\n'), lines);
  }

  void KeyboardOrder() {
    QWidget *at = m_form->m_usageNotes;
    for (QWidget *next :
         {static_cast<QWidget *>(m_form->m_siteButton), static_cast<QWidget *>(m_form->m_checkVersionButton)}) {
      do {
        at = at->nextInFocusChain();
      } while (!(at->focusPolicy() & Qt::TabFocus));
      QCOMPARE(at, next);
    }
  }

  void SiteButtonShowsItsWholeCaption() {
    QCOMPARE(m_form->m_siteButton->text(), QString("Visit the official site ") + kSiteHost);
    QVERIFY2(m_form->m_siteButton->sizeHint().width() <= m_form->m_siteButton->width(),
             qPrintable(QStringLiteral("needs %1 of %2 pixels")
                            .arg(m_form->m_siteButton->sizeHint().width())
                            .arg(m_form->m_siteButton->width())));
    QVERIFY(m_form->m_siteButton->font().pixelSize() >= 9);
    QVERIFY(m_form->m_siteButton->toolTip().isEmpty());

    // A host name too long for any readable size keeps its ends; the tool tip has it whole.
    QPushButton button(m_form);
    button.setGeometry(m_form->m_siteButton->geometry());
    const QString host = "a-very-long-host-name-for-the-official-site.example.org";
    FitButtonCaption(button, "Visit the official site ", host);
    QCOMPARE(button.font().pixelSize(), 9);
    QVERIFY(button.sizeHint().width() <= button.width());
    QVERIFY(button.text().startsWith("Visit the official site a-very"));
    QVERIFY(button.text().endsWith("example.org"));
    QVERIFY(button.text().contains(QChar(0x2026)));
    QCOMPARE(button.toolTip(), "Visit the official site " + host);
  }

  // The question is a plain box with Yes and No; the answer No opens nothing.
  void UpdateQuestionShowsNoIcon() {
    qctest::TLoopbackHttpServer server;
    server.SetPage("/divx/Versions/QuillcraftVersion.html", "2.9");
    TAboutWindow form(nullptr, nullptr, &m_opener);
    form.SetVersionServer("127.0.0.1", server.Port());
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString text;
    QMessageBox::StandardButtons buttons;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (box == nullptr) {
        return;
      }
      answer.stop();
      icon = box->icon();
      text = box->text();
      buttons = box->standardButtons();
      box->button(QMessageBox::No)->click();
    });
    answer.start(20);
    CheckAndWait(form);
    QCOMPARE(text, QString("Update Found. Version :2.9\nUpdate Now ?"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(m_opener.m_opened.empty());
  }

  // The desktop's opener program gets each address as one argument, byte for byte as built.
  void AddressesReachTheDesktopAsBuilt() {
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString log = bin.filePath("opened.txt");
    QFile opener(bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$1\" >> '" + QFile::encodeName(log) + "'\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    TAboutWindow form(nullptr, &m_sink, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto opened = [&] {
      QFile file(log);
      return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                            : QStringList();
    };
    form.m_siteButton->click();
    QTRY_COMPARE(opened().size(), 1);
    QTest::mouseClick(form.m_donatePicture, Qt::LeftButton, {}, QPoint(30, 15));
    QTRY_COMPARE(opened().size(), 2);
    const QString donation = QString::fromStdString(DonationUrl());
    QVERIFY(donation.contains("%40") && donation.contains("%2e") && donation.contains("PP%2dDonationsBF"));
    QCOMPARE(opened(), QStringList({"1 " + QString::fromStdString(OfficialSiteUrl()), "1 " + donation}));
  }

  void OpensTheSiteAndTheDonationPage() {
    m_form->m_siteButton->click();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QTest::mouseClick(m_form->m_donatePicture, Qt::LeftButton, {}, QPoint(30, 15));
    std::string account = kDonateAccount;
    std::string encoded;
    for (char c : account) {
      encoded += c == '@' ? std::string("%40") : c == '.' ? std::string("%2e") : std::string(1, c);
    }
    const std::vector<std::string> expected = {
        std::string("http://") + kSiteHost,
        std::string("https://") + kDonateHost + "/cgi-bin/webscr?cmd=_xclick&business=" + encoded +
            "&item_name=Corvane&no_shipping=0&no_note=1&tax=0&currency_code=EUR&bn=PP%2dDonationsBF&charset=UTF%2d8"};
    QCOMPARE(m_opener.m_opened, expected);
    QVERIFY(m_sink.m_messages.empty());
  }

  void VersionCheckComparesWithTheLabelTwiceInARow() {
    qctest::TLoopbackHttpServer server;
    server.SetPage("/divx/Versions/QuillcraftVersion.html", "2.9");
    m_form->SetVersionServer("127.0.0.1", server.Port());
    m_sink.m_answer = true;
    CheckAndWait(*m_form);
    CheckAndWait(*m_form);
    const std::string download = "http://127.0.0.1/divx/SoftwareQuillcraft.html";
    QCOMPARE(m_sink.m_questions, (std::vector<std::string>{"Update Found. Version :2.9\rUpdate Now ?",
                                                           "Update Found. Version :2.9\rUpdate Now ?"}));
    QCOMPARE(m_opener.m_opened, (std::vector<std::string>{download, download}));
    QCOMPARE(UpdaterCount(), 1);

    // The same and an older version on the page are no update.
    for (const char *running : {"2.9", "3.0"}) {
      m_form->m_versionLabel->setText(running);
      CheckAndWait(*m_form);
    }
    QCOMPARE(m_sink.m_messages, (std::vector<std::string>{"No updates found.", "No updates found."}));
    QCOMPARE(m_sink.m_questions.size(), size_t(2));
    QCOMPARE(server.RequestLines().size(), size_t(4));
  }

  // A page that keeps the check waiting: the window goes on handling events, the button stops the
  // check, and a stopped check shows nothing.
  void VersionCheckRunsBesideTheWindowAndStops() {
    qctest::TSilentListener silent;
    m_form->SetVersionServer("127.0.0.1", silent.Port());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QSignalSpy finished(m_form, &TAboutWindow::VersionCheckFinished);
    QTest::mouseClick(m_form->m_checkVersionButton, Qt::LeftButton);
    QVERIFY(m_form->VersionCheckRunning());
    QCOMPARE(m_form->m_checkVersionButton->text(), QString("Stop checking"));
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, 2000);
    QVERIFY(m_form->VersionCheckRunning());
    QTest::mouseClick(m_form->m_checkVersionButton, Qt::LeftButton);
    QVERIFY(finished.wait(5000));
    QVERIFY(!m_form->VersionCheckRunning());
    QCOMPARE(m_form->m_checkVersionButton->text(), QString("Check for new version"));
    QVERIFY(m_sink.m_messages.empty());
    QVERIFY(m_sink.m_errors.empty());
    QVERIFY(m_sink.m_questions.empty());
    QCOMPARE(UpdaterCount(), 1);
  }

  void VersionCheckOffline() {
    m_form->SetVersionServer("127.0.0.1", qctest::TLoopbackHttpServer::ClosedPort());
    CheckAndWait(*m_form);
    QCOMPARE(m_sink.m_errors.size(), size_t(1));
    QVERIFY(QString::fromStdString(m_sink.m_errors[0])
                .startsWith("Quillcraft|You are Offline. Connect to internet and retry. Error : "));
  }

  void CloseOnlyHides() {
    m_form->BringToFront();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY(!m_form->close());
    QVERIFY(!m_form->isVisible());
    m_form->BringToFront();
    QVERIFY(m_form->isVisible());
  }

  void CreatedOnce() {
    TAboutWindow *form = CreateAboutWindow();
    QCOMPARE(CreateAboutWindow(), form);
    QCOMPARE(g_aboutWindow, form);
    QVERIFY(!form->isVisible());
    delete form;
    QCOMPARE(g_aboutWindow, nullptr);
  }
};

QTEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
