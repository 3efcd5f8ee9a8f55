// The main window's controls: places, sizes, texts, lists, tab order and event wiring.
#include "gui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include <algorithm>

#include "core/render/FramePictures.h"

#include "core/render/NameTables.h"
#include "gui/LanguageList.h"
#include "gui/OptionsWindow.h"
#include "gui/WindowLists.h"

namespace {

template <typename TControl> TControl *Make(QWidget *form, const char *name, int left, int top, int width, int height) {
  auto *control = new TControl(form);
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// A label sized to its text, as an auto-sized label of the window description.
QLabel *MakeLabel(QWidget *form, const char *name, int left, int top, const QString &text) {
  auto *label = Make<QLabel>(form, name, left, top, 0, 13);
  label->setText(text);
  label->adjustSize();
  return label;
}

QComboBox *MakeList(QWidget *form, const char *name, int left, int top, int width, int height,
                    const std::vector<std::string> &items) {
  auto *list = Make<QComboBox>(form, name, left, top, width, height);
  list->setEditable(false);
  for (const std::string &item : items) {
    list->addItem(QString::fromStdString(item));
  }
  // The drop-down list may be wider than the closed box, so long items stay readable.
  list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 24);
  return list;
}

QSlider *MakeTrackBar(QWidget *form, const char *name, Qt::Orientation orientation, int left, int top, int width,
                      int height, int minimum, int maximum, int position) {
  auto *bar = Make<QSlider>(form, name, left, top, width, height);
  bar->setOrientation(orientation);
  bar->setRange(minimum, maximum);
  bar->setValue(position);
  bar->setPageStep(1);
  bar->setSingleStep(1);
  bar->setTickPosition(QSlider::NoTicks);
  return bar;
}

// A small button with a two-line caption in a small font, in the palette's button text colour.
QPushButton *MakeTwoLineButton(QWidget *form, const char *name, int left, int top, const char *caption) {
  auto *button = Make<QPushButton>(form, name, left, top, 54, 25);
  QFont small = button->font();
  small.setPixelSize(9);
  button->setFont(small);
  button->setText(QString::fromLatin1(caption));
  button->setAccessibleName(
      QString::fromLatin1(caption).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('&')));
  return button;
}

} // namespace

void TMainWindow::BuildControls() {
  m_frameRateLabel = MakeLabel(this, "frameRateLabel", 112, 0, QStringLiteral("F&ps"));
  m_languageLabel = MakeLabel(this, "languageLabel", 200, 0, QStringLiteral("&VobSub Lang "));
  m_framePreview = Make<QLabel>(this, "framePreview", 16, 74, 713, 553);
  // The frame image paints only its picture: where a user's picture is smaller than the frame,
  // the rest of the frame is left empty and shows the window's own background.
  m_framePreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_fontNameLabel = MakeLabel(this, "fontNameLabel", 8, 36, QStringLiteral("Font &Name"));
  m_fontSizeLabel = MakeLabel(this, "fontSizeLabel", 288, 36, QStringLiteral("Font &Size"));
  m_charsetLabel = MakeLabel(this, "charsetLabel", 112, 36, QStringLiteral("Font Cha&rset"));
  m_styleLabel = MakeLabel(this, "styleLabel", 200, 36, QStringLiteral("Font St&yle"));
  m_offsetsLabel = MakeLabel(this, "offsetsLabel", 340, 36, QStringLiteral("&Offsets"));
  m_bottomOffsetValue = MakeLabel(this, "bottomOffsetValue", 376, 40, QString());
  m_bottomOffsetValue->setEnabled(false);
  m_lineGapValue = MakeLabel(this, "lineGapValue", 400, 40, QString());
  m_lineGapValue->setEnabled(false);
  m_palPicturePath = Make<QLabel>(this, "palPicturePath", 51, 456, 46, 13);
  m_palPicturePath->hide();
  m_ntscPicturePath = Make<QLabel>(this, "ntscPicturePath", 51, 488, 46, 13);
  m_ntscPicturePath->hide();
  // Created after m_framePreview, so the subtitle picture lies over the frame picture (and under the
  // controls that follow).
  m_subtitlePreview = Make<QLabel>(this, "subtitlePreview", 24, 490, 700, 121);
  m_subtitlePreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_outlineWidthLabel = MakeLabel(this, "outlineWidthLabel", 291, 0, QStringLiteral("&Width"));

  m_loadButton = Make<QPushButton>(this, "loadButton", 8, 8, 97, 25);
  m_loadButton->setText(QStringLiteral("&Load srt,txt,sub"));
  QFont bold = m_loadButton->font();
  bold.setBold(true);
  m_loadButton->setFont(bold);
  m_entryList = Make<QListWidget>(this, "entryList", 578, 32, 170, 36);
  m_entryList->setUniformItemSizes(true);
  // An entry wider than the list is cut at its edge; a horizontal scroll bar would cover the
  // second of the two rows the list has room for.
  m_entryList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_entryList->setTextElideMode(Qt::ElideNone);
  m_frameRateList = MakeList(this, "frameRateList", 112, 16, 57, 21, FrameRateItems());
  m_languageList = MakeList(this, "languageList", 200, 14, 81, 21, VobSubLanguageItems());
  m_fontNameList = MakeList(this, "fontNameList", 8, 50, 97, 21, {});
  m_fontSizeList = MakeList(this, "fontSizeList", 288, 50, 41, 21, FontSizeItems());
  m_charsetList = MakeList(this, "charsetList", 112, 50, 81, 22, CharsetItems());
  m_styleList = MakeList(this, "styleList", 200, 50, 81, 22, StyleItems());
  m_bottomOffsetBar =
      MakeTrackBar(this, "bottomOffsetBar", Qt::Horizontal, 332, 52, 85, 17, kBottomOffsetMin, kBottomOffsetMax, 50);
  m_lineGapBar = MakeTrackBar(this, "lineGapBar", Qt::Vertical, 418, 34, 15, 36, kLineGapMin, kLineGapMax, -4);
  // The smallest line gap at the top, as on a vertical track bar of the desktop.
  m_lineGapBar->setInvertedAppearance(true);
  m_lineGapBar->setInvertedControls(true);
  m_generateButton = Make<QPushButton>(this, "generateButton", 440, 50, 134, 20);
  m_generateButton->setText(QStringLiteral("&Generate VobSub"));
  m_progressBar = Make<QProgressBar>(this, "progressBar", 440, 38, 134, 12);
  m_progressBar->setRange(0, 100);
  m_progressBar->setValue(0);
  m_progressBar->setTextVisible(false);
  m_aboutButton = Make<QPushButton>(this, "aboutButton", 694, 4, 54, 25);
  m_aboutButton->setText(QStringLiteral("&About"));
  m_outlineWidthList = MakeList(this, "outlineWidthList", 288, 14, 33, 21, OutlineWidthItems());
  m_defaultsButton = MakeTwoLineButton(this, "defaultsButton", 636, 4, "Set Default\nValues");
  m_changeImagesButton = MakeTwoLineButton(this, "changeImagesButton", 578, 4, "Change\nImages");
  m_coloursButton = Make<QPushButton>(this, "coloursButton", 440, 4, 75, 25);
  m_coloursButton->setText(QStringLiteral("&Colors"));
  // The convert options beyond the designed controls, in a window of their own.
  m_moreOptionsButton = MakeTwoLineButton(this, "moreOptionsButton", 519, 4, "&More\noptions");
  m_moreOptionsButton->setToolTip(
      QStringLiteral("Output format, result name, further languages, wrapping, 16:9, forced subtitles and every other "
                     "option of quillcraft-cli convert"));
  m_honourTagsBox = Make<QCheckBox>(this, "honourTagsBox", 332, 14, 104, 17);
  m_honourTagsBox->setText(QStringLiteral("&Honour tags"));
  m_honourTagsBox->setToolTip(
      QStringLiteral("Draw <i>, <b> and <u> as italic, bold and underlined text and put {\\an7}, {\\an8} and "
                     "{\\an9} entries at the top of the frame. Unchecked, tags and codes are left out."));

  // Each label's letter takes the focus to the control below or beside it.
  m_frameRateLabel->setBuddy(m_frameRateList);
  m_languageLabel->setBuddy(m_languageList);
  m_outlineWidthLabel->setBuddy(m_outlineWidthList);
  m_fontNameLabel->setBuddy(m_fontNameList);
  m_charsetLabel->setBuddy(m_charsetList);
  m_styleLabel->setBuddy(m_styleList);
  m_fontSizeLabel->setBuddy(m_fontSizeList);
  m_offsetsLabel->setBuddy(m_bottomOffsetBar);
  m_loadButton->setToolTip(QStringLiteral("Load a subtitle file (Ctrl+O); right-click for the recent files"));
  m_loadButton->setContextMenuPolicy(Qt::CustomContextMenu);

  // The keyboard goes through the top row from left to right, then through the second row.
  const std::vector<QWidget *> tabOrder = {m_loadButton,     m_frameRateList, m_languageList,      m_outlineWidthList,
                                           m_honourTagsBox,  m_coloursButton, m_moreOptionsButton, m_changeImagesButton,
                                           m_defaultsButton, m_aboutButton,   m_fontNameList,      m_charsetList,
                                           m_styleList,      m_fontSizeList,  m_bottomOffsetBar,   m_lineGapBar,
                                           m_generateButton, m_entryList};
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
  for (QObject *child : children()) {
    if (auto *control = qobject_cast<QWidget *>(child)) {
      m_designedPlaces.emplace_back(control, control->geometry());
    }
  }
}

namespace {

// Controls from this left edge on make the right half of the top strip; in a window narrower than
// designed they go below the left half.
constexpr int kRightHalfLeft = 440;
constexpr int kRightHalfShift = kRightHalfLeft - 8;
constexpr int kStripHeight = 72;
constexpr int kPreviewTop = 74;
constexpr int kPreviewLeft = 16;
constexpr int kPreviewRightMargin = 17;
// A third of the height beyond the designed one goes to the entry list, up to this much.
constexpr int kMostExtraListHeight = 240;

} // namespace

void TMainWindow::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  LayoutControls();
}

void TMainWindow::LayoutControls() {
  const bool narrow = width() < kClientWidth;
  const int extraListHeight = std::clamp((height() - kClientHeight) / 3, 0, kMostExtraListHeight);
  for (const auto &[control, designed] : m_designedPlaces) {
    if (control == m_framePreview || control == m_subtitlePreview) {
      continue;
    }
    QRect place = designed;
    if (narrow && designed.left() >= kRightHalfLeft) {
      place.translate(-kRightHalfShift, kStripHeight);
    }
    if (control == m_entryList) {
      place.setWidth(place.width() + std::max(0, width() - kClientWidth));
      place.setHeight(place.height() + extraListHeight);
    }
    if (qobject_cast<QLabel *>(control) != nullptr) {
      control->move(place.topLeft()); // a label keeps the size of its text
    } else {
      control->setGeometry(place);
    }
  }
  LayoutPreview();
}

// The frame picture is shown whole at the largest scale the window leaves room for (1 at the
// designed size); a picture smaller than the frame keeps its place at the top left.
void TMainWindow::LayoutPreview() {
  const bool narrow = width() < kClientWidth;
  const int extraListHeight = std::clamp((height() - kClientHeight) / 3, 0, kMostExtraListHeight);
  const int top = kPreviewTop + (narrow ? kStripHeight : 0) + extraListHeight;
  const QSize frame(kFrameWidth, FrameHeight(m_isPal));
  const double scale = std::min(double(width() - kPreviewLeft - kPreviewRightMargin) / frame.width(),
                                double(height() - top - 1) / frame.height());
  m_previewScale = std::max(scale, 0.1);
  auto scaled = [this](int length) { return qRound(length * m_previewScale); };
  m_framePreview->setGeometry(kPreviewLeft, top, scaled(frame.width()), scaled(frame.height()));
  auto show = [this, &scaled](QLabel *label, const QImage &picture) {
    if (picture.isNull()) {
      label->clear();
    } else if (m_previewScale == 1.0) {
      label->setPixmap(QPixmap::fromImage(picture));
    } else {
      label->setPixmap(QPixmap::fromImage(picture.scaled(scaled(picture.width()), scaled(picture.height()),
                                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
  };
  show(m_framePreview, m_framePicture);
  m_subtitlePreview->setGeometry(kPreviewLeft + scaled(m_subtitlePlace.x()), top + scaled(m_subtitlePlace.y()),
                                 scaled(m_subtitlePicture.width()), scaled(m_subtitlePicture.height()));
  show(m_subtitlePreview, m_subtitlePicture);
}

void TMainWindow::ConnectHandlers() {
  auto guard = [this](auto handler) { return [this, handler] { Guarded(handler); }; };
  connect(m_defaultsButton, &QPushButton::clicked, this, guard([this] { ResetToDefaults(true); }));
  connect(m_loadButton, &QPushButton::clicked, this, guard([this] { LoadSubtitle(true); }));
  connect(m_loadButton, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &place) { RecentFilesMenu()->popup(m_loadButton->mapToGlobal(place)); });
  connect(m_generateButton, &QPushButton::clicked, this, guard([this] { OnGenerateClicked(); }));
  connect(m_aboutButton, &QPushButton::clicked, this, guard([this] { OnAboutClicked(); }));
  connect(m_coloursButton, &QPushButton::clicked, this, guard([this] { OnColoursClicked(); }));
  connect(m_moreOptionsButton, &QPushButton::clicked, this, guard([this] { OnMoreOptionsClicked(); }));
  connect(m_changeImagesButton, &QPushButton::clicked, this, guard([this] { OnChangeImagesClicked(); }));
  // Lists react to the user's choice only; selecting an index from code fires nothing.
  connect(m_frameRateList, &QComboBox::activated, this, guard([this] { OnFrameRateChanged(); }));
  connect(m_languageList, &QComboBox::activated, this, guard([this] { OnLanguageChanged(); }));
  connect(m_charsetList, &QComboBox::activated, this, guard([this] { OnPositionChanged(); }));
  for (QComboBox *list : {m_fontNameList, m_fontSizeList, m_styleList, m_outlineWidthList}) {
    connect(list, &QComboBox::activated, this, guard([this] { OnStyleChanged(); }));
  }
  // Ctrl+O is Load, Ctrl+G is Generate (and Stop while a job runs).
  auto *loadKey = new QShortcut(QKeySequence::Open, this);
  connect(loadKey, &QShortcut::activated, m_loadButton, &QPushButton::click);
  auto *generateKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
  connect(generateKey, &QShortcut::activated, m_generateButton, &QPushButton::click);
  // The box is the markup option's honour and strip; how tags are read changes the widths.
  connect(m_honourTagsBox, &QCheckBox::clicked, this, guard([this] {
            m_optionChoices.SetValue("--markup", m_honourTagsBox->isChecked() ? "honour" : "strip");
            m_optionsWindow->ShowChoices();
            OnOptionsChanged();
          }));
  // A track bar moved from code runs its handler as a move by the user does.
  connect(m_bottomOffsetBar, &QSlider::valueChanged, this, guard([this] { OnPositionChanged(); }));
  connect(m_lineGapBar, &QSlider::valueChanged, this, guard([this] { OnPositionChanged(); }));
  // The entry list runs OnPositionChanged on every click, also on the entry already selected, and when
  // the keyboard moves the selection. Code that fills or selects blocks its signals.
  m_entryList->viewport()->installEventFilter(this);
  connect(m_entryList, &QListWidget::currentRowChanged, this, guard([this] {
            if (!m_listClickInProgress) {
              OnPositionChanged();
            }
          }));
}

void TMainWindow::FillFontList() {
  QStringList families = QFontDatabase::families();
  std::sort(families.begin(), families.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  m_fontNameList->addItem(QStringLiteral("Arial"));
  m_fontNameList->addItem(QStringLiteral("Default"));
  m_fontNameList->addItems(families);
  m_fontNameList->view()->setMinimumWidth(m_fontNameList->view()->sizeHintForColumn(0) + 24);
}
