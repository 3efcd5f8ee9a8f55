// Main window: layout, first-start defaults, frame-rate and language choice, defaults button, frame pictures.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include "MainWindowSupport.h"
#include "core/common/Errors.h"
#include "core/job/GenerationJob.h"
#include "gui/AboutWindow.h"
#include "gui/ColorsWindow.h"
#include "gui/LanguageList.h"

using namespace qctest;

namespace {

QImage ShownPicture(const QLabel *label) {
  return label->pixmap().toImage();
}

QString WritePicture(const TScratchDir &dir, const std::string &name, QColor colour, QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(colour);
  const QString path = QString::fromStdString((dir.Path() / name).string());
  picture.save(path, "BMP");
  return path;
}

} // namespace

class TMainWindowTest : public QObject {
  Q_OBJECT

private slots:
  void LayoutMatchesTheWindowDescription();
  void WindowIsFixedWithMinimizeOnly();
  void TabOrderFollowsTheDescription();
  void ListsHoldTheirItems();
  void FirstStartShowsTheDefaults();
  void FrameRateSwitchesFrameSizeAndMode();
  void LanguageChoiceGivesTwoLetterCode();
  void DefaultsButtonRestoresValuesAndKeepsFontList();
  void OffsetLabelsFollowTheTrackBars();
  void ChangeImageWithBothDialogsCancelledChangesNothing();
  void ChangeImageStoresPathsAndShowsThePictureOfTheCurrentFrame();
  void SmallUserPictureLeavesTheRestOfTheFrameEmpty();
  void MissingUserPictureFallsBackSilently();
  void UnreadableUserPictureIsAnErrorAndTheFrameKeepsItsPicture();
  void ColorsAndAboutButtonsShowTheirWindows();
  void KeyboardOpensLoadsAndCloses();
};

void TMainWindowTest::LayoutMatchesTheWindowDescription() {
  struct TControl {
    const char *name;
    const char *kind;
    QRect place;
    const char *text;
  };
  // Labels are sized to their text, so only their place is checked.
  const TControl controls[] = {
      {"Label4", "QLabel", {112, 0, 0, 0}, "Fps"},
      {"Label5", "QLabel", {200, 0, 0, 0}, "VobSub Lang "},
      {"Label7", "QLabel", {8, 36, 0, 0}, "Font Name"},
      {"Label11", "QLabel", {288, 36, 0, 0}, "Font Size"},
      {"Label1", "QLabel", {112, 36, 0, 0}, "Font Charset"},
      {"Label12", "QLabel", {200, 36, 0, 0}, "Font Style"},
      {"Label10", "QLabel", {340, 36, 0, 0}, "Offsets"},
      {"LabelOffset", "QLabel", {376, 40, 0, 0}, "30"},
      {"LabelOffset_or", "QLabel", {400, 40, 0, 0}, "-4"},
      {"LabelImageChangedPAL", "QLabel", {51, 456, 46, 13}, ""},
      {"LabelImageChangedNTSC", "QLabel", {51, 488, 46, 13}, ""},
      {"LabelOutlineWidth", "QLabel", {291, 0, 0, 0}, "Width"},
      {"Button1", "QPushButton", {8, 8, 97, 25}, "Load srt,txt,sub"},
      {"ListBox1", "QListWidget", {578, 32, 170, 36}, nullptr},
      {"ComboBoxFps", "QComboBox", {112, 16, 57, 21}, nullptr},
      {"ComboBox4", "QComboBox", {200, 14, 81, 21}, nullptr},
      {"ComboBox5", "QComboBox", {8, 50, 97, 21}, nullptr},
      {"ComboBox6", "QComboBox", {288, 50, 41, 21}, nullptr},
      {"ComboBox7", "QComboBox", {112, 50, 81, 22}, nullptr},
      {"ComboBox8", "QComboBox", {200, 50, 81, 22}, nullptr},
      {"offset", "QSlider", {332, 52, 85, 17}, nullptr},
      {"offset_or", "QSlider", {418, 34, 15, 36}, nullptr},
      {"Button2", "QPushButton", {440, 50, 134, 20}, "Generate VobSub"},
      {"ProgressBar1", "QProgressBar", {440, 38, 134, 12}, nullptr},
      {"Button3", "QPushButton", {694, 4, 54, 25}, "About"},
      {"ComboBoxOutlineWidth", "QComboBox", {288, 14, 33, 21}, nullptr},
      {"BitBtnSetDefaultValues", "QPushButton", {636, 4, 54, 25}, ""},
      {"BitBtnChangeImage", "QPushButton", {578, 4, 54, 25}, ""},
      {"ButtonColors", "QPushButton", {440, 4, 75, 25}, "Colors"},
  };
  TWindowUnderTest window;
  for (const TControl &expected : controls) {
    const QWidget *control = window.Form().findChild<QWidget *>(QString::fromLatin1(expected.name));
    QVERIFY2(control != nullptr, expected.name);
    QVERIFY2(control->parentWidget() == &window.Form(), expected.name);
    QCOMPARE(control->metaObject()->className(), expected.kind);
    QCOMPARE(control->pos(), expected.place.topLeft());
    if (expected.place.width() > 0) {
      QCOMPARE(control->size(), expected.place.size());
    }
    if (expected.text != nullptr) {
      if (const auto *label = qobject_cast<const QLabel *>(control)) {
        QCOMPARE(label->text(), QString::fromLatin1(expected.text));
        QVERIFY2(label->width() >= label->sizeHint().width(), expected.name);
      } else {
        QCOMPARE(qobject_cast<const QPushButton *>(control)->text(), QString::fromLatin1(expected.text));
      }
    }
  }
  TForm1 &form = window.Form();
  QVERIFY(form.Button1->font().bold());
  QVERIFY(!form.LabelOffset->isEnabled());
  QVERIFY(!form.LabelOffset_or->isEnabled());
  QVERIFY(form.LabelImageChangedPAL->isHidden());
  QVERIFY(form.LabelImageChangedNTSC->isHidden());
  for (QPushButton *button : {form.BitBtnSetDefaultValues, form.BitBtnChangeImage}) {
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->iconSize(), QSize(46, 20));
  }
  QCOMPARE(form.offset->orientation(), Qt::Horizontal);
  QCOMPARE(form.offset->minimum(), 0);
  QCOMPARE(form.offset->maximum(), 500);
  QCOMPARE(form.offset_or->orientation(), Qt::Vertical);
  QCOMPARE(form.offset_or->minimum(), -14);
  QCOMPARE(form.offset_or->maximum(), 10);
  // The subtitle picture is drawn over the frame picture.
  QVERIFY(form.children().indexOf(form.preview2) > form.children().indexOf(form.preview));
}

void TMainWindowTest::WindowIsFixedWithMinimizeOnly() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  QCOMPARE(form.objectName(), QStringLiteral("Form1"));
  QCOMPARE(form.windowTitle(), QStringLiteral("Quillcraft By Corvane"));
  QCOMPARE(form.size(), QSize(753, 651));
  QCOMPARE(form.minimumSize(), form.maximumSize());
  const Qt::WindowFlags flags = form.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
}

void TMainWindowTest::TabOrderFollowsTheDescription() {
  TWindowUnderTest window;
  const char *order[] = {"Button1",
                         "ListBox1",
                         "ComboBoxFps",
                         "ComboBox4",
                         "ComboBox5",
                         "ComboBox6",
                         "ComboBox7",
                         "ComboBox8",
                         "offset",
                         "offset_or",
                         "Button2",
                         "Button3",
                         "ComboBoxOutlineWidth",
                         "BitBtnSetDefaultValues",
                         "BitBtnChangeImage",
                         "ButtonColors"};
  // The focus chain also passes the inner parts of some controls; only the window's own controls count.
  QWidget *first = window.Form().findChild<QWidget *>(QString::fromLatin1(order[0]));
  QStringList chain;
  for (QWidget *control = first; chain.size() < int(std::size(order)); control = control->nextInFocusChain()) {
    if (control->parentWidget() == &window.Form() && (control->focusPolicy() & Qt::TabFocus)) {
      chain << control->objectName();
    }
  }
  QStringList expected;
  for (const char *name : order) {
    expected << QString::fromLatin1(name);
  }
  QCOMPARE(chain, expected);
}

void TMainWindowTest::ListsHoldTheirItems() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  struct TList {
    QComboBox *list;
    int count;
    QStringList someItems; // item 0, then the last item
  };
  const TList lists[] = {
      {form.ComboBoxFps, 5, {"23976", "30000"}},    {form.ComboBox4, 136, {"ab ABKHAZIAN", "zu ZULU"}},
      {form.ComboBox6, 21, {"10", "48"}},           {form.ComboBox7, 18, {"ANSI", "TURKISH"}},
      {form.ComboBox8, 9, {"Normal", "StrikeOut"}}, {form.ComboBoxOutlineWidth, 3, {"2", "4"}},
  };
  for (const TList &expected : lists) {
    QCOMPARE(expected.list->count(), expected.count);
    QVERIFY(!expected.list->isEditable());
    QCOMPARE(expected.list->itemText(0), expected.someItems[0]);
    QCOMPARE(expected.list->itemText(expected.count - 1), expected.someItems[1]);
  }
  QCOMPARE(form.ComboBox4->itemText(41), QStringLiteral("el GREEK"));
  QCOMPARE(form.ComboBox4->itemText(35), QStringLiteral("fr FRENCH"));
  const QStringList tabItems = {QStringLiteral("aa AFAR\tAA"), QStringLiteral("fj FIJI\tFJ"),
                                QStringLiteral("th THAI\tTH")};
  int withTab = 0;
  for (int i = 0; i < form.ComboBox4->count(); ++i) {
    const QString item = form.ComboBox4->itemText(i);
    QVERIFY2(item.size() > 3 && item[2] == QLatin1Char(' ') && item.left(2) == item.left(2).toLower(),
             qPrintable(item));
    withTab += item.contains(QLatin1Char('\t')) ? 1 : 0;
  }
  QCOMPARE(withTab, 3);
  for (const QString &item : tabItems) {
    QVERIFY2(form.ComboBox4->findText(item) >= 0, qPrintable(item));
  }
  // The font list: "Arial", then "Default" and the installed families sorted without regard to case.
  QCOMPARE(form.ComboBox5->itemText(0), QStringLiteral("Arial"));
  QCOMPARE(form.ComboBox5->itemText(1), QStringLiteral("Default"));
  QVERIFY(form.ComboBox5->count() > 2);
  for (int i = 3; i < form.ComboBox5->count(); ++i) {
    QVERIFY(form.ComboBox5->itemText(i - 1).compare(form.ComboBox5->itemText(i), Qt::CaseInsensitive) <= 0);
  }
}

void TMainWindowTest::FirstStartShowsTheDefaults() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  QCOMPARE(form.ComboBoxFps->currentText(), QStringLiteral("25000"));
  QCOMPARE(form.ComboBox4->currentText(), QStringLiteral("el GREEK"));
  QCOMPARE(form.ComboBox5->currentText(), QStringLiteral("Arial"));
  QCOMPARE(form.ComboBox6->currentText(), QStringLiteral("22"));
  QCOMPARE(form.ComboBox7->currentText(), QStringLiteral("DEFAULT"));
  QCOMPARE(form.ComboBox8->currentText(), QStringLiteral("Normal"));
  QCOMPARE(form.ComboBoxOutlineWidth->currentText(), QStringLiteral("2"));
  QCOMPARE(form.offset->value(), 30);
  QCOMPARE(form.offset_or->value(), -4);
  QCOMPARE(form.LabelOffset->text(), QStringLiteral("30"));
  QCOMPARE(form.LabelOffset_or->text(), QStringLiteral("-4"));
  QCOMPARE(form.preview->size(), QSize(720, 576));
  QCOMPARE(ShownPicture(form.preview).size(), QSize(720, 576));
  // The sample lines in the key colours, their box standing on the bottom offset of the PAL frame.
  const QImage sample = ShownPicture(form.preview2);
  QVERIFY(!sample.isNull());
  QCOMPARE(form.preview2->size(), sample.size());
  const int bottomGap = (form.preview->y() + 576) - (form.preview2->y() + form.preview2->height());
  QVERIFY2(std::abs(bottomGap - 30) <= 1, qPrintable(QString::number(bottomGap)));
  QVERIFY(sample.convertToFormat(QImage::Format_RGB32).pixelColor(sample.width() / 2, 0) == QColor(Qt::white));
  QVERIFY(form.IsPal());
  QCOMPARE(form.VobSubLang(), std::string("el"));
  QVERIFY(form.StyleFits());
  QVERIFY(!form.SubtitleReady());
  QCOMPARE(form.ListBox1->count(), 0);
  QCOMPARE(form.ProgressBar1->value(), 0);
  QVERIFY(window.m_sink.m_messages.empty());
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::FrameRateSwitchesFrameSizeAndMode() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  struct TStep {
    const char *rate;
    bool pal;
  };
  const TStep steps[] = {{"29970", false}, {"24000", true}, {"23976", false}, {"25000", true}, {"30000", false}};
  for (const TStep &step : steps) {
    Pick(form.ComboBoxFps, QString::fromLatin1(step.rate));
    QCOMPARE(form.IsPal(), step.pal);
    const QSize frame(720, step.pal ? 576 : 480);
    QCOMPARE(form.preview->size(), frame);
    QCOMPARE(ShownPicture(form.preview).size(), frame);
  }
  // Before any file was chosen nothing is loaded and nothing is said.
  QVERIFY(window.m_picker.m_requests.empty());
  QVERIFY(window.m_sink.m_messages.empty());
  QCOMPARE(form.windowTitle(), QStringLiteral("Quillcraft By Corvane"));
}

void TMainWindowTest::LanguageChoiceGivesTwoLetterCode() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  const std::pair<int, const char *> choices[] = {{33, "fj"}, {2, "aa"}, {35, "fr"}, {135, "zu"}, {41, "el"}};
  for (const auto &[index, code] : choices) {
    Pick(form.ComboBox4, index);
    QCOMPARE(form.VobSubLang(), std::string(code));
  }
  // Set from code the list fires nothing; the next reload of the frame takes the code up.
  form.ComboBox4->setCurrentIndex(29);
  QCOMPARE(form.VobSubLang(), std::string("el"));
  form.FormActivate();
  QCOMPARE(form.VobSubLang(), std::string("en"));
  QCOMPARE(VobSubLanguageCode("x"), std::string("x"));
}

void TMainWindowTest::DefaultsButtonRestoresValuesAndKeepsFontList() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  const int fontCount = form.ComboBox5->count();
  Pick(form.ComboBox4, 35);
  Pick(form.ComboBox6, QStringLiteral("28"));
  Pick(form.ComboBox7, QStringLiteral("GREEK"));
  Pick(form.ComboBox8, QStringLiteral("Bold"));
  Pick(form.ComboBoxOutlineWidth, 2);
  Pick(form.ComboBox5, 1);
  Pick(form.ComboBoxFps, QStringLiteral("29970"));
  form.offset->setValue(120);
  form.offset_or->setValue(7);
  form.LabelImageChangedPAL->setText(QStringLiteral("/nowhere/pal.bmp"));
  form.LabelImageChangedNTSC->setText(QStringLiteral("/nowhere/ntsc.bmp"));
  for (int press = 0; press < 2; ++press) {
    form.BitBtnSetDefaultValues->click();
    QCOMPARE(form.ComboBox5->count(), fontCount);
    QCOMPARE(form.ComboBox5->currentIndex(), 0);
    QCOMPARE(form.ComboBox4->currentIndex(), 41);
    QCOMPARE(form.ComboBox6->currentText(), QStringLiteral("22"));
    QCOMPARE(form.ComboBox7->currentText(), QStringLiteral("DEFAULT"));
    QCOMPARE(form.ComboBox8->currentText(), QStringLiteral("Normal"));
    QCOMPARE(form.ComboBoxOutlineWidth->currentText(), QStringLiteral("2"));
    QCOMPARE(form.ComboBoxFps->currentText(), QStringLiteral("25000"));
    QCOMPARE(form.offset->value(), 30);
    QCOMPARE(form.offset_or->value(), -4);
    QCOMPARE(form.LabelOffset->text(), QStringLiteral("30"));
    QCOMPARE(form.LabelOffset_or->text(), QStringLiteral("-4"));
    QVERIFY(form.LabelImageChangedPAL->text().isEmpty());
    QVERIFY(form.LabelImageChangedNTSC->text().isEmpty());
    QVERIFY(form.IsPal());
    QCOMPARE(form.preview->size(), QSize(720, 576));
    QCOMPARE(form.VobSubLang(), std::string("el"));
  }
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::OffsetLabelsFollowTheTrackBars() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  const std::pair<int, int> positions[] = {{0, -14}, {500, 10}, {123, 0}, {31, -5}};
  for (const auto &[bottom, gap] : positions) {
    form.offset->setValue(bottom);
    form.offset_or->setValue(gap);
    QCOMPARE(form.LabelOffset->text(), QString::number(bottom));
    QCOMPARE(form.LabelOffset_or->text(), QString::number(gap));
    QVERIFY(form.LabelOffset->width() >= form.LabelOffset->sizeHint().width());
  }
}

void TMainWindowTest::ChangeImageWithBothDialogsCancelledChangesNothing() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  const QImage before = ShownPicture(form.preview);
  form.BitBtnChangeImage->click();
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(2));
  QCOMPARE(window.m_picker.m_requests[0].title, std::string("Load 720x576 PAL image"));
  QCOMPARE(window.m_picker.m_requests[0].filter, std::string("Load your PAL 720x576 BMP (*.bmp)"));
  QCOMPARE(window.m_picker.m_requests[1].title, std::string("Load 720x480 NTSC image"));
  QCOMPARE(window.m_picker.m_requests[1].filter, std::string("Load your NTSC 720x480 BMP (*.bmp)"));
  QVERIFY(form.LabelImageChangedPAL->text().isEmpty());
  QVERIFY(form.LabelImageChangedNTSC->text().isEmpty());
  QCOMPARE(ShownPicture(form.preview), before);
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::ChangeImageStoresPathsAndShowsThePictureOfTheCurrentFrame() {
  TScratchDir dir;
  const QString pal = WritePicture(dir, "pal.bmp", Qt::red, {720, 576});
  const QString ntsc = WritePicture(dir, "ntsc.bmp", Qt::green, {360, 240});
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  Pick(form.ComboBoxFps, QStringLiteral("29970"));
  window.m_picker.m_answers = {pal.toStdString(), std::nullopt};
  form.BitBtnChangeImage->click();
  QCOMPARE(form.LabelImageChangedPAL->text(), pal);
  QVERIFY(form.LabelImageChangedNTSC->text().isEmpty());
  // The NTSC frame is active: it keeps its built-in picture.
  QCOMPARE(ShownPicture(form.preview).size(), QSize(720, 480));
  QVERIFY(ShownPicture(form.preview).pixelColor(10, 10) != QColor(Qt::red));
  Pick(form.ComboBoxFps, QStringLiteral("25000"));
  QCOMPARE(ShownPicture(form.preview).pixelColor(10, 10), QColor(Qt::red));

  // Cancelling the PAL dialog later puts the name picked earlier in again; a small picture is shown
  // at its own size from the top-left corner.
  window.m_picker.m_answers = {std::nullopt, ntsc.toStdString()};
  form.BitBtnChangeImage->click();
  QCOMPARE(form.LabelImageChangedPAL->text(), pal);
  QCOMPARE(form.LabelImageChangedNTSC->text(), ntsc);
  Pick(form.ComboBoxFps, QStringLiteral("30000"));
  QCOMPARE(ShownPicture(form.preview).size(), QSize(360, 240));
  QCOMPARE(form.preview->size(), QSize(720, 480));
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::SmallUserPictureLeavesTheRestOfTheFrameEmpty() {
  TScratchDir dir;
  const QString small = WritePicture(dir, "small.bmp", Qt::red, {300, 200});
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  form.LabelImageChangedPAL->setText(small);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.FormActivate();
  const QImage shot = form.grab().toImage();
  const QColor windowGrey = form.palette().color(form.backgroundRole());
  const QPoint frame = form.preview->pos();
  QCOMPARE(shot.pixelColor(frame + QPoint(10, 10)), QColor(Qt::red));
  // Beside and below the picture the frame area shows the window's own background.
  for (const QPoint inFrame : {QPoint(500, 100), QPoint(100, 300), QPoint(700, 10)}) {
    QCOMPARE(shot.pixelColor(frame + inFrame), windowGrey);
  }
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::MissingUserPictureFallsBackSilently() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  const QImage builtIn = ShownPicture(form.preview);
  form.LabelImageChangedPAL->setText(QStringLiteral("/no/such/folder/picture.bmp"));
  form.FormActivate();
  QCOMPARE(ShownPicture(form.preview), builtIn);
  QCOMPARE(form.LabelImageChangedPAL->text(), QStringLiteral("/no/such/folder/picture.bmp"));
  QVERIFY(window.m_unforeseenErrors.empty());
  QVERIFY(window.m_sink.m_messages.empty());
}

void TMainWindowTest::UnreadableUserPictureIsAnErrorAndTheFrameKeepsItsPicture() {
  TScratchDir dir;
  const auto broken = dir.Write("broken.bmp", "this is not a picture");
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  const QImage before = ShownPicture(form.preview);
  window.m_picker.m_answers = {broken.string(), std::nullopt};
  form.BitBtnChangeImage->click();
  QCOMPARE(window.m_unforeseenErrors.size(), std::size_t(1));
  QVERIFY2(window.m_unforeseenErrors[0].find(broken.string()) != std::string::npos,
           window.m_unforeseenErrors[0].c_str());
  QCOMPARE(ShownPicture(form.preview), before);
  // The handler ended at the error: the NTSC dialog was not opened.
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(1));
  // Every reload brings the error back until another picture is chosen.
  QVERIFY_THROWS_EXCEPTION(TFileError, form.FormActivate());
  QCOMPARE(ShownPicture(form.preview), before);
}

void TMainWindowTest::ColorsAndAboutButtonsShowTheirWindows() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  form.show();
  TForm2 *about = CreateForm2(&form);
  TForm3 *colours = CreateForm3(&form);
  QVERIFY(!about->isVisible());
  QVERIFY(!colours->isVisible());
  QTest::mouseClick(form.Button3, Qt::LeftButton);
  QVERIFY(about->isVisible());
  QTest::mouseClick(form.ButtonColors, Qt::LeftButton);
  QVERIFY(colours->isVisible());
  // The job reads the colour choice from the Colors window once it exists.
  QCOMPARE(&form.ColourChoice(), static_cast<const IColourChoice *>(colours));
  QVERIFY(window.m_unforeseenErrors.empty());
}

// Ctrl+O opens the Load dialog, Ctrl+G asks to generate, Escape hides the Colors and About windows.
void TMainWindowTest::KeyboardOpensLoadsAndCloses() {
  TWindowUnderTest window;
  TForm1 &form = window.Form();
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(1));
  QTest::keyClick(&form, Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(window.m_sink.m_messages, std::vector<std::string>({kPleaseLoadMessage}));
  for (QWidget *tool : std::initializer_list<QWidget *>{CreateForm2(&form), CreateForm3(&form)}) {
    tool->show();
    QVERIFY(tool->isVisible());
    QTest::keyClick(tool, Qt::Key_Escape);
    QVERIFY2(!tool->isVisible(), tool->metaObject()->className());
  }
}

QTEST_MAIN(TMainWindowTest)
#include "MainWindowTest.moc"
