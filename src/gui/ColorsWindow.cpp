// The Colors window TForm3: the colour method and the text, antialias and outline colours.
#include "gui/ColorsWindow.h"
#include "gui/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

TForm3 *Form3 = nullptr;

namespace {

QLabel *WrappingLabel(QWidget *parent, const char *text, QRect place) {
  auto *label = new QLabel(QString::fromLatin1(text), parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(place);
  return label;
}

QLabel *AutoSizeLabel(QWidget *parent, const char *text, QPoint place) {
  auto *label = new QLabel(QString::fromLatin1(text), parent);
  label->move(place);
  label->adjustSize();
  return label;
}

QRadioButton *BoldRadioButton(QWidget *parent, const char *text, QRect place) {
  auto *button = new QRadioButton(QString::fromLatin1(text), parent);
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  button->setGeometry(place);
  return button;
}

} // namespace

TForm3::TForm3(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Colors"));
  setObjectName(QStringLiteral("Form3"));
  // The layout is measured for an 11-pixel Arial-wide font; Liberation Sans has Arial's metrics.
  QFont windowFont = font();
  windowFont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), windowFont.family()});
  windowFont.setPixelSize(11);
  setFont(windowFont);
  setFixedSize(463, 451);

  GroupBox1 = new QGroupBox(QStringLiteral("Select Method"), this);
  GroupBox1->setGeometry(8, 16, 449, 353);

  Iwant = new QLabel(QStringLiteral("I want to use the vobsub on :"), GroupBox1);
  QFont titleFont = Iwant->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(16);
  Iwant->setFont(titleFont);
  Iwant->setStyleSheet(QStringLiteral("color: #FF0000"));
  Iwant->setGeometry(96, 16, 233, 20);

  RadioButtonPC = BoldRadioButton(GroupBox1, "PC ONLY", {16, 48, 73, 17});
  Label1 = WrappingLabel(GroupBox1,
                         "RGB palette is generated. Standard vobsub. This solution will not display the correct colors "
                         "on the most of the dvd devices that support sub/idx subtitles",
                         {16, 72, 362, 26});
  RadioButtonDVD = BoldRadioButton(GroupBox1, "DVD ONLY", {16, 120, 89, 17});
  Label2 = WrappingLabel(GroupBox1,
                         "YCRCB palette is generated. This solution works on well on standalone dvd devices that "
                         "support sub/idx but does not render correctly the colors on pc . In order to watch the "
                         "subtitles on pc enable poligonize on directvobsub filter. ",
                         {16, 144, 403, 39});
  RadioButtonPCDVD1 = BoldRadioButton(GroupBox1, "PC + DVD By using two palettes (recommended)", {16, 208, 313, 17});
  Label3 = WrappingLabel(GroupBox1, "Both palettes are being generated. Most recommended solution at this time. ",
                         {16, 232, 393, 25});
  RadioButtonPCDVD2 = BoldRadioButton(GroupBox1, "PC + DVD By using an safe color palette", {16, 272, 273, 17});
  Label4 = WrappingLabel(GroupBox1,
                         "Hybrid palette is generated. Since RGB and YCRCB have some similar colors, an palette that "
                         "is indipendent from RGB/YCRCB can be found. This solution offers strange colors and you "
                         "might notice a small color difference playing the subtitles from pc to dvd.",
                         {16, 296, 417, 52});
  RadioButtonPCDVD1->setChecked(true);

  LabelTextColor = AutoSizeLabel(this, "Text", {96, 384});
  LabelOutlineColor = AutoSizeLabel(this, "Antialias", {168, 384});
  LabelOutline = AutoSizeLabel(this, "Outline", {243, 384});

  JvColorButtonText = new TColorListBox(this);
  JvColorButtonText->setGeometry(96, 406, 41, 22);
  JvColorButtonText->SetHiliteColor(ColorFromRGB(2, 0, 0));
  JvColorButtonAntialias = new TColorListBox(this);
  JvColorButtonAntialias->setGeometry(166, 406, 41, 22);
  JvColorButtonOutline = new TColorListBox(this);
  JvColorButtonOutline->setGeometry(246, 406, 41, 22);
  // The window defaults; FormCreate selects the entries of these same colours.
  JvColorButtonText->SetColorValue(DefaultTextColor(ColourMethod::TwoPalettes));
  JvColorButtonAntialias->SetColorValue(DefaultAntialiasColor(ColourMethod::TwoPalettes));
  JvColorButtonOutline->SetColorValue(DefaultOutlineColor(ColourMethod::TwoPalettes));

  ButtonDone = new QPushButton(QStringLiteral("Done"), this);
  ButtonDone->setGeometry(376, 400, 75, 25);

  setTabOrder(JvColorButtonText, JvColorButtonAntialias);
  setTabOrder(JvColorButtonAntialias, JvColorButtonOutline);
  setTabOrder(JvColorButtonOutline, RadioButtonPC);
  setTabOrder(RadioButtonPC, RadioButtonDVD);
  setTabOrder(RadioButtonDVD, RadioButtonPCDVD1);
  setTabOrder(RadioButtonPCDVD1, RadioButtonPCDVD2);
  setTabOrder(RadioButtonPCDVD2, ButtonDone);

  // toggled(true) comes only when a button becomes the chosen one, never for a click on the
  // button already chosen.
  for (QRadioButton *button : {RadioButtonPC, RadioButtonDVD, RadioButtonPCDVD1, RadioButtonPCDVD2}) {
    connect(button, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) {
        RadioButtonPCDVD2Click();
      }
    });
  }
  connect(ButtonDone, &QPushButton::clicked, this, &TForm3::ButtonDoneClick);

  FormCreate();
}

void TForm3::FillBox(TColorListBox *box, ColourMethod method, ColourRole role) {
  box->clear();
  for (const NamedColour &entry : ColourList(method, role)) {
    box->AddColor(entry.Value, entry.Name);
  }
  box->setCurrentIndex(DefaultColourIndex(method, role));
}

void TForm3::FormCreate() {
  FillBox(JvColorButtonText, ColourMethod::TwoPalettes, ColourRole::Text);
  FillBox(JvColorButtonAntialias, ColourMethod::TwoPalettes, ColourRole::Antialias);
  FillBox(JvColorButtonOutline, ColourMethod::TwoPalettes, ColourRole::Outline);
}

void TForm3::RadioButtonPCDVD2Click() {
  // Only the safe method has lists of its own; the other three share the standard lists.
  const ColourMethod method = RadioButtonPCDVD2->isChecked() ? ColourMethod::SafePalette : ColourMethod::TwoPalettes;
  const std::pair<TColorListBox *, ColourRole> boxes[] = {{JvColorButtonText, ColourRole::Text},
                                                          {JvColorButtonAntialias, ColourRole::Antialias},
                                                          {JvColorButtonOutline, ColourRole::Outline}};
  for (const auto &[box, role] : boxes) {
    FillBox(box, method, role);
    box->SetColorValue(box->ColorAt(box->currentIndex()));
    box->update();
  }
}

void TForm3::ButtonDoneClick() {
  hide();
}

void TForm3::ShowForm() {
  show();
  raise();
  activateWindow();
}

// Escape hides the window, as its close button does.
void TForm3::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm3::closeEvent(QCloseEvent *event) {
  event->ignore();
  hide();
}

ColourMethod TForm3::Method() const {
  if (RadioButtonPC->isChecked()) {
    return ColourMethod::PcOnly;
  }
  if (RadioButtonDVD->isChecked()) {
    return ColourMethod::DvdOnly;
  }
  if (RadioButtonPCDVD2->isChecked()) {
    return ColourMethod::SafePalette;
  }
  return ColourMethod::TwoPalettes;
}

TColor TForm3::TextColor() const {
  return JvColorButtonText->ColorValue();
}
TColor TForm3::AntialiasColor() const {
  return JvColorButtonAntialias->ColorValue();
}
TColor TForm3::OutlineColor() const {
  return JvColorButtonOutline->ColorValue();
}

TForm3 *CreateForm3(QWidget *mainWindow) {
  if (Form3 == nullptr) {
    Form3 = new TForm3(mainWindow);
    CentreOnDesktop(*Form3);
    QObject::connect(Form3, &QObject::destroyed, [] { Form3 = nullptr; });
  }
  return Form3;
}
