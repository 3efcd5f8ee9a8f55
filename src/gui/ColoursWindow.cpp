// The Colors window TColoursWindow: the colour method and the text, antialias and outline colours.
#include "gui/ColoursWindow.h"
#include "gui/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

// Builds the window in which the user picks a colour method and three colours, and answers the
// IColourChoice calls from the live state of its controls. The constructor lays everything out at
// fixed coordinates, checks the two-palette method, connects the signals and fills the lists. From
// then on, a newly chosen radio button refills the three colour boxes and puts their colours back
// to that method's defaults. No separate copy of the choice is kept, so the getters return
// whatever the radio buttons and boxes hold at the moment of the call.
TColoursWindow *g_coloursWindow = nullptr;

namespace {

// The rectangle is fixed and does not grow with the text: a longer text wraps onto more lines and
// is cut off at the bottom unless its height is raised too. The parent owns the label.
QLabel *WrappingLabel(QWidget *parent, const char *text, QRect place) {
  auto *label = new QLabel(QString::fromLatin1(text), parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(place);
  return label;
}

// adjustSize measures the text in the font the label has at that moment, so the parent's font must
// be set before this is called.
QLabel *AutoSizeLabel(QWidget *parent, const char *text, QPoint place) {
  auto *label = new QLabel(QString::fromLatin1(text), parent);
  label->move(place);
  label->adjustSize();
  return label;
}

// Starts from the font inherited from the parent, so only the weight changes and the family and
// pixel size stay. Radio buttons exclude each other only among siblings, so the method buttons
// must all get the same parent.
QRadioButton *BoldRadioButton(QWidget *parent, const char *text, QRect place) {
  auto *button = new QRadioButton(QString::fromLatin1(text), parent);
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  button->setGeometry(place);
  return button;
}

} // namespace

// The order matters: the window font comes first because the children inherit it, and FillLists
// comes last because it needs the three boxes to exist.
TColoursWindow::TColoursWindow(QWidget *parent) : TToolWindow(parent) {
  setWindowTitle(QStringLiteral("Colors"));
  setObjectName(QStringLiteral("g_coloursWindow"));
  // The layout is measured for an 11-pixel Arial-wide font; Liberation Sans has Arial's metrics.
  QFont windowFont = font();
  windowFont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), windowFont.family()});
  windowFont.setPixelSize(11);
  setFont(windowFont);
  // No layout manager moves the controls, so the window must keep the size their coordinates were
  // chosen for.
  setFixedSize(463, 451);

  m_methodGroup = new QGroupBox(QStringLiteral("Select Method"), this);
  m_methodGroup->setGeometry(8, 16, 449, 353);

  m_methodQuestion = new QLabel(QStringLiteral("I want to use the vobsub on :"), m_methodGroup);
  QFont titleFont = m_methodQuestion->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(16);
  m_methodQuestion->setFont(titleFont);
  m_methodQuestion->setStyleSheet(QStringLiteral("color: #FF0000"));
  m_methodQuestion->setGeometry(96, 16, 233, 20);

  // Places inside the group box count from its own corner: y 48 here is y 64 in the window, as the
  // group starts at 16.
  m_pcButton = BoldRadioButton(m_methodGroup, "PC ONLY", {16, 48, 73, 17});
  m_pcNote =
      WrappingLabel(m_methodGroup,
                    "RGB palette is generated. Standard vobsub. This solution will not display the correct colors "
                    "on the most of the dvd devices that support sub/idx subtitles",
                    {16, 72, 362, 26});
  m_dvdButton = BoldRadioButton(m_methodGroup, "DVD ONLY", {16, 120, 89, 17});
  m_dvdNote = WrappingLabel(m_methodGroup,
                            "YCRCB palette is generated. This solution works on well on standalone dvd devices that "
                            "support sub/idx but does not render correctly the colors on pc . In order to watch the "
                            "subtitles on pc enable poligonize on directvobsub filter. ",
                            {16, 144, 403, 39});
  m_twoPalettesButton =
      BoldRadioButton(m_methodGroup, "PC + DVD By using two palettes (recommended)", {16, 208, 313, 17});
  m_twoPalettesNote = WrappingLabel(
      m_methodGroup, "Both palettes are being generated. Most recommended solution at this time. ", {16, 232, 393, 25});
  m_safePaletteButton = BoldRadioButton(m_methodGroup, "PC + DVD By using an safe color palette", {16, 272, 273, 17});
  m_safePaletteNote =
      WrappingLabel(m_methodGroup,
                    "Hybrid palette is generated. Since RGB and YCRCB have some similar colors, an palette that "
                    "is indipendent from RGB/YCRCB can be found. This solution offers strange colors and you "
                    "might notice a small color difference playing the subtitles from pc to dvd.",
                    {16, 296, 417, 52});
  // Checked before the signals are connected, so OnMethodChanged does not run during construction.
  m_twoPalettesButton->setChecked(true);

  m_textColourLabel = AutoSizeLabel(this, "Text", {96, 384});
  m_antialiasColourLabel = AutoSizeLabel(this, "Antialias", {168, 384});
  m_outlineColourLabel = AutoSizeLabel(this, "Outline", {243, 384});

  m_textColourList = new TColorListBox(this);
  m_textColourList->setGeometry(96, 406, 41, 22);
  m_textColourList->SetHiliteColor(ColorFromRGB(2, 0, 0));
  m_antialiasColourList = new TColorListBox(this);
  m_antialiasColourList->setGeometry(166, 406, 41, 22);
  m_outlineColourList = new TColorListBox(this);
  m_outlineColourList->setGeometry(246, 406, 41, 22);
  // The window defaults; FillLists selects the entries of these same colours.
  m_textColourList->SetColorValue(DefaultTextColor(ColourMethod::TwoPalettes));
  m_antialiasColourList->SetColorValue(DefaultAntialiasColor(ColourMethod::TwoPalettes));
  m_outlineColourList->SetColorValue(DefaultOutlineColor(ColourMethod::TwoPalettes));

  m_doneButton = new QPushButton(QStringLiteral("Done"), this);
  m_doneButton->setGeometry(376, 400, 75, 25);

  // Each call links one pair, and the second control of a call is the first of the next. The chain
  // runs through the three boxes, then the four radio buttons, then Done.
  setTabOrder(m_textColourList, m_antialiasColourList);
  setTabOrder(m_antialiasColourList, m_outlineColourList);
  setTabOrder(m_outlineColourList, m_pcButton);
  setTabOrder(m_pcButton, m_dvdButton);
  setTabOrder(m_dvdButton, m_twoPalettesButton);
  setTabOrder(m_twoPalettesButton, m_safePaletteButton);
  setTabOrder(m_safePaletteButton, m_doneButton);

  // toggled(true) comes only when a button becomes the chosen one, never for a click on the
  // button already chosen.
  for (QRadioButton *button : {m_pcButton, m_dvdButton, m_twoPalettesButton, m_safePaletteButton}) {
    // Going from one method to another sends two signals, false from the old button and true from
    // the new one; testing the flag makes the lists refill once.
    connect(button, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) {
        OnMethodChanged();
      }
    });
  }
  connect(m_doneButton, &QPushButton::clicked, this, &TColoursWindow::OnDoneClicked);

  FillLists();
}

// Clearing first keeps a refill from appending to the old entries. The selection comes last
// because its index refers to the new list, so both must be looked up with the same method and
// role.
void TColoursWindow::FillBox(TColorListBox *box, ColourMethod method, ColourRole role) {
  box->clear();
  for (const NamedColour &entry : ColourList(method, role)) {
    box->AddColor(entry.Value, entry.Name);
  }
  box->setCurrentIndex(DefaultColourIndex(method, role));
}

// Does not look at the radio buttons: it fits the method the constructor has just checked. It sets
// entries and selection only; the constructor sets the colour values itself.
void TColoursWindow::FillLists() {
  FillBox(m_textColourList, ColourMethod::TwoPalettes, ColourRole::Text);
  FillBox(m_antialiasColourList, ColourMethod::TwoPalettes, ColourRole::Antialias);
  FillBox(m_outlineColourList, ColourMethod::TwoPalettes, ColourRole::Outline);
}

// Colours picked by hand are lost on every change of method, even between two that share the
// standard lists: a text colour picked under PC ONLY goes back to the default when DVD ONLY is
// chosen.
void TColoursWindow::OnMethodChanged() {
  // Only the safe method has lists of its own; the other three share the standard lists.
  const ColourMethod method = m_safePaletteButton->isChecked() ? ColourMethod::SafePalette : ColourMethod::TwoPalettes;
  const std::pair<TColorListBox *, ColourRole> boxes[] = {{m_textColourList, ColourRole::Text},
                                                          {m_antialiasColourList, ColourRole::Antialias},
                                                          {m_outlineColourList, ColourRole::Outline}};
  for (const auto &[box, role] : boxes) {
    FillBox(box, method, role);
    // Takes the value from the entry FillBox has just selected, so the colour the getters return
    // agrees with the selected entry.
    box->SetColorValue(box->ColorAt(box->currentIndex()));
    box->update();
  }
}

void TColoursWindow::OnDoneClicked() {
  hide();
}

// Tells all four methods apart, unlike OnMethodChanged. The two-palette method is the fallback, so
// it is also the answer if no button is checked.
ColourMethod TColoursWindow::Method() const {
  if (m_pcButton->isChecked()) {
    return ColourMethod::PcOnly;
  }
  if (m_dvdButton->isChecked()) {
    return ColourMethod::DvdOnly;
  }
  if (m_safePaletteButton->isChecked()) {
    return ColourMethod::SafePalette;
  }
  return ColourMethod::TwoPalettes;
}

TColor TColoursWindow::TextColor() const {
  return m_textColourList->ColorValue();
}
TColor TColoursWindow::AntialiasColor() const {
  return m_antialiasColourList->ColorValue();
}
TColor TColoursWindow::OutlineColor() const {
  return m_outlineColourList->ColorValue();
}

TColoursWindow *CreateColoursWindow(QWidget *mainWindow) {
  return CreateToolWindowOnce(g_coloursWindow, mainWindow);
}
