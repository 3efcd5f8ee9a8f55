// The About window TForm2: description, usage notes, credits, version, site, version check, donation.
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

#include <algorithm>

#include "core/update/SiteAddresses.h"
#include "core/update/Updater.h"
#include "gui/AboutPictures.h"
#include "gui/DesktopUrlOpener.h"
#include "gui/MessageBoxSink.h"

TForm2 *Form2 = nullptr;

namespace {

// The usage notes, one entry per line; the blanks at the ends of some lines belong to them.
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

TForm2::TForm2(QWidget *parent, IMessageSink *sink, IUrlOpener *opener)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_versionHost(SiteHost()),
      m_versionPort(VersionPagePort()) {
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
  setObjectName(QStringLiteral("Form2"));
  // The layout is measured for an 11-pixel Arial-wide font; Liberation Sans has Arial's metrics.
  QFont windowFont = font();
  windowFont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), windowFont.family()});
  windowFont.setPixelSize(11);
  setFont(windowFont);
  setFixedSize(318, 427);

  Image1 = new QLabel(this);
  Image1->setGeometry(8, 8, 81, 81);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(ProgramPicture());

  Label1 = new QLabel(QStringLiteral("Quillcraft is a GUI for Son2VobSub. Since the son format is rather rare and the "
                                     "srt/sub format is the textual standard format , this tool with only one step "
                                     "converts textual subtitles to VobSub (sub/idx). Enjoy!"),
                      this);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setGeometry(96, 8, 201, 81);

  LabelCredit = PlacedLabel(this, QStringLiteral("Quillcraft team"), {16, 96, 55, 13}, false);
  Version = PlacedLabel(this, QStringLiteral("Current version :"), {88, 104, 95, 13}, true);
  LabelVersion = PlacedLabel(this, QStringLiteral("2.8"), {184, 104, 19, 13}, true);

  Memo1 = new QPlainTextEdit(this);
  QStringList notes;
  for (const char *line : kUsageNotes) {
    notes << QString::fromLatin1(line);
  }
  Memo1->setPlainText(notes.join(QLatin1Char('\n')));
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setGeometry(5, 120, 305, 153);
  // The selection stays visible when the memo loses the focus.
  QPalette memoPalette = Memo1->palette();
  memoPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                       memoPalette.color(QPalette::Active, QPalette::Highlight));
  memoPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       memoPalette.color(QPalette::Active, QPalette::HighlightedText));
  Memo1->setPalette(memoPalette);

  Label4 = PlacedLabel(this, QStringLiteral("Special Thx to:"), {8, 276, 71, 13}, false);
  Label6 = PlacedLabel(this, QStringLiteral("The Quillcraft team (VobSub encoder)"), {8, 291, 184, 13}, true);
  Label5 = PlacedLabel(this, QStringLiteral("The Quillcraft team (Qt and libcurl port)"), {8, 304, 171, 13}, true);

  Button1 = new QPushButton(this);
  Button1->setGeometry(56, 328, 201, 25);
  FitButtonCaption(*Button1, QStringLiteral("Visit the official site "), QString::fromStdString(SiteHost()));
  QPalette blackText = Button1->palette();
  blackText.setColor(QPalette::ButtonText, Qt::black);
  Button1->setPalette(blackText);

  ButtonCheckVersion = new QPushButton(QStringLiteral("Check for new version"), this);
  ButtonCheckVersion->setGeometry(56, 360, 201, 25);
  ButtonCheckVersion->setCursor(Qt::PointingHandCursor);

  ImageDonate = new TClickableImage(this);
  ImageDonate->setGeometry(192, 391, 65, 33);
  ImageDonate->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ImageDonate->setPixmap(DonatePicture());
  ImageDonate->setCursor(Qt::PointingHandCursor);

  setTabOrder(Memo1, Button1);
  setTabOrder(Button1, ButtonCheckVersion);

  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(ButtonCheckVersion, &QPushButton::clicked, this, &TForm2::ButtonCheckVersionClick);
  connect(ImageDonate, &TClickableImage::clicked, this, &TForm2::ImageDonateClick);
}

TForm2::~TForm2() = default;

void TForm2::Button1Click() {
  m_opener->OpenUrl(OfficialSiteUrl());
}

void TForm2::ImageDonateClick() {
  m_opener->OpenUrl(DonationUrl());
}

void TForm2::ButtonCheckVersionClick() {
  std::unique_ptr<TUpdater> updater = CreateUpdater(*m_sink, *m_opener);
  if (!updater) {
    return;
  }
  const std::string currentVersion = LabelVersion->text().toStdString();
  updater->CheckVersion(currentVersion, m_versionHost, VersionPagePath(), DownloadPageUrl(m_versionHost),
                        m_versionPort);
}

void TForm2::ShowForm() {
  show();
  raise();
  activateWindow();
}

// Escape hides the window, as its close button does.
void TForm2::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm2::closeEvent(QCloseEvent *event) {
  event->ignore();
  hide();
}

void TForm2::SetVersionServer(const std::string &host, int port) {
  m_versionHost = host;
  m_versionPort = port;
}

TForm2 *CreateForm2(QWidget *mainWindow) {
  if (Form2 == nullptr) {
    Form2 = new TForm2(mainWindow);
    CentreOnDesktop(*Form2);
    QObject::connect(Form2, &QObject::destroyed, [] { Form2 = nullptr; });
  }
  return Form2;
}
