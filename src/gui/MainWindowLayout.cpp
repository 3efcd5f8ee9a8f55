// The main window's controls: places, sizes, texts, lists, tab order and event wiring.
#include "gui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include <algorithm>

#include "core/render/NameTables.h"
#include "gui/LanguageList.h"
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

QPushButton *MakePictureButton(QWidget *form, const char *name, int left, int top, const char *picture,
                               const char *words) {
  auto *button = Make<QPushButton>(form, name, left, top, 54, 25);
  button->setIcon(QIcon(QString::fromLatin1(picture)));
  button->setIconSize(QSize(46, 20));
  button->setAccessibleName(QString::fromLatin1(words));
  return button;
}

} // namespace

void TForm1::BuildControls() {
  Label4 = MakeLabel(this, "Label4", 112, 0, QStringLiteral("Fps"));
  Label5 = MakeLabel(this, "Label5", 200, 0, QStringLiteral("VobSub Lang "));
  preview = Make<QLabel>(this, "preview", 16, 74, 713, 553);
  // The frame image paints only its picture: where a user's picture is smaller than the frame,
  // the rest of the frame is left empty and shows the window's own background.
  preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label7 = MakeLabel(this, "Label7", 8, 36, QStringLiteral("Font Name"));
  Label11 = MakeLabel(this, "Label11", 288, 36, QStringLiteral("Font Size"));
  Label1 = MakeLabel(this, "Label1", 112, 36, QStringLiteral("Font Charset"));
  Label12 = MakeLabel(this, "Label12", 200, 36, QStringLiteral("Font Style"));
  Label10 = MakeLabel(this, "Label10", 340, 36, QStringLiteral("Offsets"));
  LabelOffset = MakeLabel(this, "LabelOffset", 376, 40, QString());
  LabelOffset->setEnabled(false);
  LabelOffset_or = MakeLabel(this, "LabelOffset_or", 400, 40, QString());
  LabelOffset_or->setEnabled(false);
  LabelImageChangedPAL = Make<QLabel>(this, "LabelImageChangedPAL", 51, 456, 46, 13);
  LabelImageChangedPAL->hide();
  LabelImageChangedNTSC = Make<QLabel>(this, "LabelImageChangedNTSC", 51, 488, 46, 13);
  LabelImageChangedNTSC->hide();
  // Created after preview, so the subtitle picture lies over the frame picture (and under the
  // controls that follow).
  preview2 = Make<QLabel>(this, "preview2", 24, 490, 700, 121);
  preview2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelOutlineWidth = MakeLabel(this, "LabelOutlineWidth", 291, 0, QStringLiteral("Width"));

  Button1 = Make<QPushButton>(this, "Button1", 8, 8, 97, 25);
  Button1->setText(QStringLiteral("Load srt,txt,sub"));
  QFont bold = Button1->font();
  bold.setBold(true);
  Button1->setFont(bold);
  ListBox1 = Make<QListWidget>(this, "ListBox1", 578, 32, 170, 36);
  ListBox1->setUniformItemSizes(true);
  // An entry wider than the list is cut at its edge; a horizontal scroll bar would cover the
  // second of the two rows the list has room for.
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setTextElideMode(Qt::ElideNone);
  ComboBoxFps = MakeList(this, "ComboBoxFps", 112, 16, 57, 21, FrameRateItems());
  ComboBox4 = MakeList(this, "ComboBox4", 200, 14, 81, 21, VobSubLanguageItems());
  ComboBox5 = MakeList(this, "ComboBox5", 8, 50, 97, 21, {});
  ComboBox6 = MakeList(this, "ComboBox6", 288, 50, 41, 21, FontSizeItems());
  ComboBox7 = MakeList(this, "ComboBox7", 112, 50, 81, 22, CharsetItems());
  ComboBox8 = MakeList(this, "ComboBox8", 200, 50, 81, 22, StyleItems());
  offset = MakeTrackBar(this, "offset", Qt::Horizontal, 332, 52, 85, 17, kBottomOffsetMin, kBottomOffsetMax, 50);
  offset_or = MakeTrackBar(this, "offset_or", Qt::Vertical, 418, 34, 15, 36, kLineGapMin, kLineGapMax, -4);
  // The smallest line gap at the top, as on a vertical track bar of the desktop.
  offset_or->setInvertedAppearance(true);
  offset_or->setInvertedControls(true);
  Button2 = Make<QPushButton>(this, "Button2", 440, 50, 134, 20);
  Button2->setText(QStringLiteral("Generate VobSub"));
  ProgressBar1 = Make<QProgressBar>(this, "ProgressBar1", 440, 38, 134, 12);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  Button3 = Make<QPushButton>(this, "Button3", 694, 4, 54, 25);
  Button3->setText(QStringLiteral("About"));
  ComboBoxOutlineWidth = MakeList(this, "ComboBoxOutlineWidth", 288, 14, 33, 21, OutlineWidthItems());
  BitBtnSetDefaultValues =
      MakePictureButton(this, "BitBtnSetDefaultValues", 636, 4, ":/app/SetDefaultValues.png", "Set Default Values");
  BitBtnChangeImage = MakePictureButton(this, "BitBtnChangeImage", 578, 4, ":/app/ChangeImages.png", "Change Images");
  ButtonColors = Make<QPushButton>(this, "ButtonColors", 440, 4, 75, 25);
  ButtonColors->setText(QStringLiteral("Colors"));
  CheckBoxHonourMarkup = Make<QCheckBox>(this, "CheckBoxHonourMarkup", 332, 14, 104, 17);
  CheckBoxHonourMarkup->setText(QStringLiteral("Honour tags"));
  CheckBoxHonourMarkup->setToolTip(
      QStringLiteral("Draw <i>, <b> and <u> as italic, bold and underlined text and put {\\an7}, {\\an8} and "
                     "{\\an9} entries at the top of the frame. Unchecked, tags and codes are left out."));

  const std::vector<QWidget *> tabOrder = {Button1,
                                           ListBox1,
                                           ComboBoxFps,
                                           ComboBox4,
                                           ComboBox5,
                                           ComboBox6,
                                           ComboBox7,
                                           ComboBox8,
                                           offset,
                                           offset_or,
                                           Button2,
                                           Button3,
                                           ComboBoxOutlineWidth,
                                           BitBtnSetDefaultValues,
                                           BitBtnChangeImage,
                                           ButtonColors,
                                           CheckBoxHonourMarkup};
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
}

void TForm1::ConnectHandlers() {
  auto guard = [this](auto handler) { return [this, handler] { Guarded(handler); }; };
  connect(BitBtnSetDefaultValues, &QPushButton::clicked, this, guard([this] { FormCreate(BitBtnSetDefaultValues); }));
  connect(Button1, &QPushButton::clicked, this, guard([this] { Button1Click(Button1); }));
  connect(Button2, &QPushButton::clicked, this, guard([this] { Button2Click(); }));
  connect(Button3, &QPushButton::clicked, this, guard([this] { Button3Click(); }));
  connect(ButtonColors, &QPushButton::clicked, this, guard([this] { ButtonColorsClick(); }));
  connect(BitBtnChangeImage, &QPushButton::clicked, this, guard([this] { BitBtnChangeImageClick(); }));
  // Lists react to the user's choice only; selecting an index from code fires nothing.
  connect(ComboBoxFps, &QComboBox::activated, this, guard([this] { ComboBoxFpsChange(); }));
  connect(ComboBox4, &QComboBox::activated, this, guard([this] { ComboBox4Change(); }));
  connect(ComboBox7, &QComboBox::activated, this, guard([this] { offsetchange(); }));
  for (QComboBox *list : {ComboBox5, ComboBox6, ComboBox8, ComboBoxOutlineWidth}) {
    connect(list, &QComboBox::activated, this, guard([this] { sizechange(); }));
  }
  // Ctrl+O is Load, Ctrl+G is Generate (and Stop while a job runs).
  auto *loadKey = new QShortcut(QKeySequence::Open, this);
  connect(loadKey, &QShortcut::activated, Button1, &QPushButton::click);
  auto *generateKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
  connect(generateKey, &QShortcut::activated, Button2, &QPushButton::click);
  // How tags are read changes the widths: the same as a change of font.
  connect(CheckBoxHonourMarkup, &QCheckBox::clicked, this, guard([this] { sizechange(); }));
  // A track bar moved from code runs its handler as a move by the user does.
  connect(offset, &QSlider::valueChanged, this, guard([this] { offsetchange(); }));
  connect(offset_or, &QSlider::valueChanged, this, guard([this] { offsetchange(); }));
  // The entry list runs offsetchange on every click, also on the entry already selected, and when
  // the keyboard moves the selection. Code that fills or selects blocks its signals.
  ListBox1->viewport()->installEventFilter(this);
  connect(ListBox1, &QListWidget::currentRowChanged, this, guard([this] {
            if (!m_listClickInProgress) {
              offsetchange();
            }
          }));
}

void TForm1::FillFontList() {
  QStringList families = QFontDatabase::families();
  std::sort(families.begin(), families.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  ComboBox5->addItem(QStringLiteral("Arial"));
  ComboBox5->addItem(QStringLiteral("Default"));
  ComboBox5->addItems(families);
  ComboBox5->view()->setMinimumWidth(ComboBox5->view()->sizeHintForColumn(0) + 24);
}
