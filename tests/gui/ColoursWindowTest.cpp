// The Colors window: layout, lists and defaults, method switching, hiding, what the job reads.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/ColoursWindow.h"

namespace {

// Checks the Colors window by clicking its method buttons and picking list entries, then reading
// back the colours and method it offers to its users. Lists are compared by entry names and by
// colours written as RRGGBB, and Choice condenses the state of the three boxes into one list of
// strings. A new window is made for each test, so each begins with the two-palettes method and its
// default colours. A change of method refills the lists with defaults, so tests that pick colours
// do so after choosing the method.
QStringList EntryNames(const TColorListBox *box) {
  QStringList names;
  for (int i = 0; i < box->count(); ++i) {
    names << box->itemText(i);
  }
  return names;
}

QString Hex(TColor color) {
  return QString::fromStdString(ColorToRGBHex(color));
}

} // namespace

class ColorsWindowTest : public QObject {
  Q_OBJECT

private:
  TColoursWindow *m_form = nullptr;

  // The three boxes' selected index and ColorValue, as "index:RRGGBB".
  QStringList Choice() const {
    // The order is text, antialias, outline, and the expected lists in the tests rely on it. Both
    // index and colour are kept, so a box whose selection and value disagree shows up.
    QStringList choice;
    for (const TColorListBox *box :
         {m_form->m_textColourList, m_form->m_antialiasColourList, m_form->m_outlineColourList}) {
      choice << QString::number(box->currentIndex()) + ":" + Hex(box->ColorValue());
    }
    return choice;
  }

  // Holds for the three methods other than the safe palette. As a failed comparison returns only
  // from this helper, the calling test continues after it.
  void CheckStandardLists() const {
    const QStringList standard = {"Maroon", "Green", "Olive green", "Navy blue", "Purple",  "Teal", "Gray",
                                  "Silver", "Red",   "Lime",        "Yellow",    "Fuchsia", "Aqua", "White"};
    QCOMPARE(EntryNames(m_form->m_textColourList), standard);
    QCOMPARE(EntryNames(m_form->m_antialiasColourList), standard);
    // Black comes first for the outline alone, which shifts its other entries by one: White is 13
    // in the text list and 14 here.
    QCOMPARE(EntryNames(m_form->m_outlineColourList), QStringList{"Black"} + standard);
    QCOMPARE(Choice(), (QStringList{"13:FFFFFF", "6:808080", "0:000000"}));
  }

private slots:
  // The window is created hidden and without a parent, so cleanup has to delete it.
  void init() { m_form = new TColoursWindow(); }
  void cleanup() { delete m_form; }

  void WindowFrameAndStart() {
    QCOMPARE(m_form->windowTitle(), QString("Colors"));
    QCOMPARE(m_form->size(), QSize(463, 451));
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QVERIFY(m_form->windowFlags().testFlag(Qt::Tool));
    QVERIFY(m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_form->m_twoPalettesButton->isChecked());
    QCOMPARE(m_form->Method(), ColourMethod::TwoPalettes);
    QCOMPARE(m_form->TextColor(), ColorFromRGB(255, 255, 255));
    QCOMPARE(m_form->AntialiasColor(), ColorFromRGB(128, 128, 128));
    QCOMPARE(m_form->OutlineColor(), ColorFromRGB(0, 0, 0));
    CheckStandardLists();
    // The value is optional, so this fails both when no highlight colour is set and when it is a
    // different one.
    QCOMPARE(m_form->m_textColourList->HiliteColor(), std::optional<TColor>(ColorFromRGB(2, 0, 0)));
  }

  void ControlsTextsAndPlaces() {
    // Expected text and rectangle of one control. Rectangles are relative to the control's parent,
    // so "PC ONLY" at (16, 48) inside the group at (8, 16) sits at (24, 64) in the window.
    struct Place {
      QWidget *control;
      QString text;
      QRect rect;
    };
    const Place places[] = {
        {m_form->m_methodGroup, "Select Method", {8, 16, 449, 353}},
        {m_form->m_methodQuestion, "I want to use the vobsub on :", {96, 16, 233, 20}},
        {m_form->m_pcButton, "PC ONLY", {16, 48, 73, 17}},
        {m_form->m_dvdButton, "DVD ONLY", {16, 120, 89, 17}},
        {m_form->m_twoPalettesButton, "PC + DVD By using two palettes (recommended)", {16, 208, 313, 17}},
        {m_form->m_safePaletteButton, "PC + DVD By using an safe color palette", {16, 272, 273, 17}},
        {m_form->m_pcNote,
         "RGB palette is generated. Standard vobsub. This solution will not display the correct colors on the most "
         "of the dvd devices that support sub/idx subtitles",
         {16, 72, 362, 26}},
        {m_form->m_dvdNote,
         "YCRCB palette is generated. This solution works on well on standalone dvd devices that support sub/idx but "
         "does not render correctly the colors on pc . In order to watch the subtitles on pc enable poligonize on "
         "directvobsub filter. ",
         {16, 144, 403, 39}},
        {m_form->m_twoPalettesNote,
         "Both palettes are being generated. Most recommended solution at this time. ",
         {16, 232, 393, 25}},
        {m_form->m_safePaletteNote,
         "Hybrid palette is generated. Since RGB and YCRCB have some similar colors, an palette that is indipendent "
         "from RGB/YCRCB can be found. This solution offers strange colors and you might notice a small color "
         "difference playing the subtitles from pc to dvd.",
         {16, 296, 417, 52}},
        {m_form->m_textColourList, "", {96, 406, 41, 22}},
        {m_form->m_antialiasColourList, "", {166, 406, 41, 22}},
        {m_form->m_outlineColourList, "", {246, 406, 41, 22}},
        {m_form->m_doneButton, "Done", {376, 400, 75, 25}},
    };
    for (const Place &place : places) {
      QCOMPARE(place.control->geometry(), place.rect);
      // What counts as text depends on the kind of control. The three colour lists match none of
      // these casts, so their empty text is not compared and only their place is checked.
      if (auto *label = qobject_cast<QLabel *>(place.control)) {
        QCOMPARE(label->text(), place.text);
      } else if (auto *button = qobject_cast<QAbstractButton *>(place.control)) {
        QCOMPARE(button->text(), place.text);
      } else if (auto *group = qobject_cast<QGroupBox *>(place.control)) {
        QCOMPARE(group->title(), place.text);
      }
    }
    for (QRadioButton *button :
         {m_form->m_pcButton, m_form->m_dvdButton, m_form->m_twoPalettesButton, m_form->m_safePaletteButton}) {
      // The parent matters twice: it gives the table's coordinates their origin and makes the
      // buttons exclude one another.
      QCOMPARE(button->parentWidget(), m_form->m_methodGroup);
      QVERIFY(button->font().bold());
    }
    QVERIFY(m_form->m_methodQuestion->font().bold());
    QCOMPARE(m_form->m_methodQuestion->font().pixelSize(), 16);
    const struct {
      QLabel *label;
      QString text;
      QPoint at;
    } captions[] = {{m_form->m_textColourLabel, "Text", {96, 384}},
                    {m_form->m_antialiasColourLabel, "Antialias", {168, 384}},
                    {m_form->m_outlineColourLabel, "Outline", {243, 384}}};
    for (const auto &caption : captions) {
      QCOMPARE(caption.label->text(), caption.text);
      // Only the top left corner is fixed here; the size of a caption is left open.
      QCOMPARE(caption.label->pos(), caption.at);
    }
  }

  void KeyboardOrder() {
    // The colour lists come before the method buttons, although they lie below them in the window.
    const QList<QWidget *> order = {
        m_form->m_textColourList, m_form->m_antialiasColourList, m_form->m_outlineColourList, m_form->m_pcButton,
        m_form->m_dvdButton,      m_form->m_twoPalettesButton,   m_form->m_safePaletteButton, m_form->m_doneButton};
    QWidget *at = order.first();
    for (int i = 1; i < order.size(); ++i) {
      // The step is taken before the test, so the search leaves the current control, and controls
      // without a Tab stop are passed over.
      do {
        at = at->nextInFocusChain();
      } while (!(at->focusPolicy() & Qt::TabFocus));
      QCOMPARE(at, order[i]);
    }
  }

  void SafeMethodAndBack() {
    m_form->m_safePaletteButton->click();
    QCOMPARE(m_form->Method(), ColourMethod::SafePalette);
    // Safe entries are named by their own hex value, so one list serves for both names and
    // colours. A name that drifts from its colour fails one of the two comparisons.
    const QStringList safe = {"7F7F7F", "FFE614", "0A00FF", "50821E", "FFC8FF", "1D500F", "003700", "001E00"};
    for (const TColorListBox *box :
         {m_form->m_textColourList, m_form->m_antialiasColourList, m_form->m_outlineColourList}) {
      QCOMPARE(EntryNames(box), safe);
      QStringList values;
      for (int i = 0; i < box->count(); ++i) {
        values << Hex(box->ColorAt(i));
      }
      QCOMPARE(values, safe);
    }
    // The safe method has defaults of its own: entries 1, 0 and 7 for text, antialias and outline.
    QCOMPARE(Choice(), (QStringList{"1:FFE614", "0:7F7F7F", "7:001E00"}));
    QCOMPARE(Hex(m_form->TextColor()), QString("FFE614"));

    // Going back must bring the standard names and defaults again, not just the old indices in a
    // shorter list.
    m_form->m_pcButton->click();
    QCOMPARE(m_form->Method(), ColourMethod::PcOnly);
    CheckStandardLists();
  }

  void EveryChangeOfMethodPutsBackTheDefaults() {
    // The steps form a chain that starts at the default method: each one begins where the previous
    // ended, so their order cannot be changed freely.
    const struct {
      QRadioButton *from;
      QRadioButton *to;
      ColourMethod method;
    } changes[] = {
        {m_form->m_twoPalettesButton, m_form->m_pcButton, ColourMethod::PcOnly},
        {m_form->m_pcButton, m_form->m_dvdButton, ColourMethod::DvdOnly},
        {m_form->m_dvdButton, m_form->m_twoPalettesButton, ColourMethod::TwoPalettes},
    };
    for (const auto &change : changes) {
      QVERIFY(change.from->isChecked());
      // Both picks differ from the defaults of 13 and 0, so the check after the switch fails if
      // either survives it.
      m_form->m_textColourList->setCurrentIndex(8); // Red, as a user pick
      m_form->m_outlineColourList->setCurrentIndex(14);
      QCOMPARE(Hex(m_form->TextColor()), QString("FF0000"));
      QCOMPARE(Hex(m_form->OutlineColor()), QString("FFFFFF"));
      change.to->click();
      QCOMPARE(m_form->Method(), change.method);
      CheckStandardLists();
    }
  }

  void ClickingTheChosenMethodKeepsThePicks() {
    m_form->m_textColourList->setCurrentIndex(9); // Lime
    m_form->m_antialiasColourList->setCurrentIndex(7);
    // A click on a radio button that is already checked does not toggle it, so the lists must not
    // be refilled.
    m_form->m_twoPalettesButton->click();
    QVERIFY(m_form->m_twoPalettesButton->isChecked());
    QCOMPARE(Choice(), (QStringList{"9:00FF00", "7:C0C0C0", "0:000000"}));
  }

  void PickingSetsColorValueAndDuplicatesAreNotAdded() {
    m_form->m_outlineColourList->setCurrentIndex(0);
    // Entry 13 is White in both lists, while the outline stays Black.
    m_form->m_antialiasColourList->setCurrentIndex(13);
    m_form->m_textColourList->setCurrentIndex(13);
    QCOMPARE(m_form->AntialiasColor(), m_form->TextColor()); // the same colour twice is allowed
    const int count = m_form->m_textColourList->count();
    // Red is already in the list, so a new name for the same colour must not add an entry.
    m_form->m_textColourList->AddColor(ColorFromRGB(255, 0, 0), "Red again");
    QCOMPARE(m_form->m_textColourList->count(), count);
    // Neither black nor pure blue is offered for text; pure blue nowhere.
    QCOMPARE(m_form->m_textColourList->findText("Black"), -1);
    for (const TColorListBox *box :
         {m_form->m_textColourList, m_form->m_antialiasColourList, m_form->m_outlineColourList}) {
      for (int i = 0; i < box->count(); ++i) {
        QVERIFY(box->ColorAt(i) != ColorFromRGB(0, 0, 255));
      }
    }
  }

  void DoneAndCloseOnlyHide() {
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The method goes first because switching it later would undo the colour pick.
    m_form->m_dvdButton->click();
    // Entry 10 is Yellow, the FFFF00 expected after both ways of hiding the window.
    m_form->m_textColourList->setCurrentIndex(10);
    m_form->m_doneButton->click();
    QVERIFY(!m_form->isVisible());
    m_form->BringToFront();
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->Method(), ColourMethod::DvdOnly);
    QCOMPARE(Hex(m_form->TextColor()), QString("FFFF00"));
    // The refused close returns false and leaves the window hidden with its picks intact, just as
    // the Done button does.
    QVERIFY(!m_form->close());
    QVERIFY(!m_form->isVisible());
    QCOMPARE(Hex(m_form->TextColor()), QString("FFFF00"));
  }

  void ClosedBoxShowsTheChosenSwatch() {
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->m_textColourList->setCurrentIndex(8); // Red
    // The box is drawn into an image as it appears when closed, so the test sees painted pixels
    // and not the stored value.
    const QImage picture = m_form->m_textColourList->grab().toImage();
    // Samples a little left of the centre: at one pixel per unit the 41 by 22 box is read at (16,
    // 11).
    const QColor middle = picture.pixelColor(picture.width() / 2 - 4, picture.height() / 2);
    QCOMPARE(middle, QColor(255, 0, 0));
  }

  void CreatedOnceAndHidden() {
    // This window must be separate from m_form, as both get deleted.
    TColoursWindow *form = CreateColoursWindow();
    QCOMPARE(CreateColoursWindow(), form);
    QCOMPARE(g_coloursWindow, form);
    QVERIFY(!form->isVisible());
    // Reads through the interface, which has to give the same answer as the window itself.
    const IColourChoice &choice = *g_coloursWindow;
    QCOMPARE(choice.Method(), ColourMethod::TwoPalettes);
    delete form;
    // The global pointer must not outlive the window it names.
    QCOMPARE(g_coloursWindow, nullptr);
  }
};

// Supplies main() with an application object, which widgets need before they can be created, and
// then runs the private slots.
QTEST_MAIN(ColorsWindowTest)
#include "ColoursWindowTest.moc"
