// The About window TAboutWindow: description, usage notes, credits, version, site, version check, donation.
#include "gui/AboutWindow.h"
#include "gui/WindowPlacement.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <algorithm>

#include "core/update/SiteAddresses.h"
#include "core/update/Updater.h"
#include "gui/AboutPictures.h"
#include "gui/DesktopUrlOpener.h"
#include "gui/MessageBoxSink.h"

TAboutWindow *g_aboutWindow = nullptr;

namespace {

// The usage notes, one entry per line; the blanks at the ends of some lines belong to them. The
// last lines name the options window and the command line.
const char *const kUsageNotes[] = {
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

QLabel *PlacedLabel(QWidget *parent, const QString &text, QRect place, bool bold) {
  auto *label = new QLabel(text, parent);
  if (bold) {
    QFont boldFont = label->font();
    boldFont.setBold(true);
    label->setFont(boldFont);
  }
  // The size given is the least; a longer text widens the label rather than being cut.
  label->setGeometry(place);
  label->resize(std::max(place.width(), label->sizeHint().width()), place.height());
  return label;
}

constexpr int kSmallestCaptionPixels = 9;

} // namespace

void FitButtonCaption(QPushButton &button, const QString &lead, const QString &name) {
  const QString caption = lead + name;
  QFont font = button.font();
  const int largest = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  for (int pixels = largest; pixels >= kSmallestCaptionPixels; --pixels) {
    font.setPixelSize(pixels);
    button.setFont(font);
    button.setText(caption); // also drops the size the button worked out for the previous text
    if (button.sizeHint().width() <= button.width()) {
      button.setToolTip(QString());
      return;
    }
  }
  const QFontMetrics metrics = button.fontMetrics();
  const int frame = button.sizeHint().width() - metrics.horizontalAdvance(caption);
  const int room = button.width() - frame - metrics.horizontalAdvance(lead);
  button.setText(lead + metrics.elidedText(name, Qt::ElideMiddle, std::max(room, 0)));
  button.setToolTip(caption);
}

void TClickableImage::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

TAboutWindow::TAboutWindow(QWidget *parent, IMessageSink *sink, IUrlOpener *opener)
    : TToolWindow(parent), m_versionHost(SiteHost()), m_versionPort(VersionPagePort()) {
  if (sink == nullptr) {
    m_ownSink = std::make_unique<TMessageBoxSink>(this);
    sink = m_ownSink.get();
  }
  if (opener == nullptr) {
    m_ownOpener = std::make_unique<TDesktopUrlOpener>();
    opener = m_ownOpener.get();
  }
  m_sink = sink;
  m_opener = opener;

  setWindowTitle(QStringLiteral("About"));
  setObjectName(QStringLiteral("g_aboutWindow"));
  // The layout is measured for an 11-pixel Arial-wide font; Liberation Sans has Arial's metrics.
  QFont windowFont = font();
  windowFont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), windowFont.family()});
  windowFont.setPixelSize(11);
  setFont(windowFont);
  setFixedSize(318, 427);

  m_programPicture = new QLabel(this);
  m_programPicture->setGeometry(8, 8, 81, 81);
  m_programPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_programPicture->setPixmap(ProgramPicture());

  m_description =
      new QLabel(QStringLiteral("Quillcraft is a GUI for Son2VobSub. Since the son format is rather rare and the "
                                "srt/sub format is the textual standard format , this tool with only one step "
                                "converts textual subtitles to VobSub (sub/idx). Enjoy!"),
                 this);
  m_description->setWordWrap(true);
  m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_description->setGeometry(96, 8, 201, 81);

  m_credit = PlacedLabel(this, QStringLiteral("Quillcraft team"), {16, 96, 55, 13}, false);
  m_versionCaption = PlacedLabel(this, QStringLiteral("Current version :"), {88, 104, 95, 13}, true);
  m_versionLabel = PlacedLabel(this, QStringLiteral("2.8"), {184, 104, 19, 13}, true);

  m_usageNotes = new QPlainTextEdit(this);
  QStringList notes;
  for (const char *line : kUsageNotes) {
    notes << QString::fromLatin1(line);
  }
  m_usageNotes->setPlainText(notes.join(QLatin1Char('\n')));
  m_usageNotes->setReadOnly(true);
  m_usageNotes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_usageNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_usageNotes->setGeometry(5, 120, 305, 153);
  // The selection stays visible when the memo loses the focus.
  QPalette memoPalette = m_usageNotes->palette();
  memoPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                       memoPalette.color(QPalette::Active, QPalette::Highlight));
  memoPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       memoPalette.color(QPalette::Active, QPalette::HighlightedText));
  m_usageNotes->setPalette(memoPalette);

  m_thanksCaption = PlacedLabel(this, QStringLiteral("Special Thx to:"), {8, 276, 71, 13}, false);
  m_encoderCredit = PlacedLabel(this, QStringLiteral("The Quillcraft team (VobSub encoder)"), {8, 291, 184, 13}, true);
  m_portCredit =
      PlacedLabel(this, QStringLiteral("The Quillcraft team (Qt and libcurl port)"), {8, 304, 171, 13}, true);

  m_siteButton = new QPushButton(this);
  m_siteButton->setGeometry(56, 328, 201, 25);
  FitButtonCaption(*m_siteButton, QStringLiteral("Visit the official site "), QString::fromStdString(SiteHost()));

  m_checkVersionButton = new QPushButton(QStringLiteral("Check for new version"), this);
  m_checkVersionButton->setGeometry(56, 360, 201, 25);
  m_checkVersionButton->setCursor(Qt::PointingHandCursor);

  m_donatePicture = new TClickableImage(this);
  m_donatePicture->setGeometry(192, 391, 65, 33);
  m_donatePicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_donatePicture->setPixmap(DonatePicture());
  m_donatePicture->setCursor(Qt::PointingHandCursor);

  setTabOrder(m_usageNotes, m_siteButton);
  setTabOrder(m_siteButton, m_checkVersionButton);

  connect(m_siteButton, &QPushButton::clicked, this, &TAboutWindow::OnSiteClicked);
  connect(m_checkVersionButton, &QPushButton::clicked, this, &TAboutWindow::OnCheckVersionClicked);
  connect(m_donatePicture, &TClickableImage::clicked, this, &TAboutWindow::OnDonateClicked);
}

// The check's updater and the thread that fetches the page; the window waits for the thread.
struct TAboutWindow::TVersionCheck {
  std::unique_ptr<TUpdater> updater;
  QThread *thread = nullptr;
  TVersionPage page;
};

TAboutWindow::~TAboutWindow() {
  if (m_versionCheck) {
    m_versionCheck->updater->Cancel();
    m_versionCheck->thread->disconnect(this);
    m_versionCheck->thread->wait();
    delete m_versionCheck->thread;
  }
}

void TAboutWindow::OnSiteClicked() {
  m_opener->OpenUrl(OfficialSiteUrl());
}

void TAboutWindow::OnDonateClicked() {
  m_opener->OpenUrl(DonationUrl());
}

void TAboutWindow::OnCheckVersionClicked() {
  if (m_versionCheck) {
    m_versionCheck->updater->Cancel();
    m_checkVersionButton->setEnabled(false);
    return;
  }
  std::unique_ptr<TUpdater> updater = CreateUpdater(*m_sink, *m_opener);
  if (!updater) {
    return;
  }
  m_versionCheck = std::make_unique<TVersionCheck>();
  m_versionCheck->updater = std::move(updater);
  TVersionCheck *check = m_versionCheck.get();
  check->thread = QThread::create([check, host = m_versionHost, port = m_versionPort] {
    check->page = check->updater->FetchPage(host, VersionPagePath(), port);
  });
  connect(check->thread, &QThread::finished, this, &TAboutWindow::VersionCheckEnded);
  m_checkVersionButton->setText(QStringLiteral("Stop checking"));
  check->thread->start();
}

void TAboutWindow::VersionCheckEnded() {
  std::unique_ptr<TVersionCheck> check = std::move(m_versionCheck);
  check->thread->wait();
  delete check->thread;
  m_checkVersionButton->setText(QStringLiteral("Check for new version"));
  m_checkVersionButton->setEnabled(true);
  check->updater->ReportPage(check->page, m_versionLabel->text().toStdString(), DownloadPageUrl(m_versionHost));
  check.reset();
  emit VersionCheckFinished();
}

void TAboutWindow::SetVersionServer(const std::string &host, int port) {
  m_versionHost = host;
  m_versionPort = port;
}

TAboutWindow *CreateAboutWindow(QWidget *mainWindow) {
  return CreateToolWindowOnce(g_aboutWindow, mainWindow);
}
