// Main window: layout, first-start defaults, frame-rate and language choice, defaults button, frame pictures.
#include <QApplication>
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
#include "gui/ColoursWindow.h"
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
  void WindowStartsAtTheDesignedSizeAndResizes();
  void TabOrderFollowsTheDescription();
  void CaptionsAreTextInThePalettesColours();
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
      {"frameRateLabel", "QLabel", {112, 0, 0, 0}, "F&ps"},
      {"languageLabel", "QLabel", {200, 0, 0, 0}, "&VobSub Lang "},
      {"fontNameLabel", "QLabel", {8, 36, 0, 0}, "Font &Name"},
      {"fontSizeLabel", "QLabel", {288, 36, 0, 0}, "Font &Size"},
      {"charsetLabel", "QLabel", {112, 36, 0, 0}, "Font Cha&rset"},
      {"styleLabel", "QLabel", {200, 36, 0, 0}, "Font St&yle"},
      {"offsetsLabel", "QLabel", {340, 36, 0, 0}, "&Offsets"},
      {"bottomOffsetValue", "QLabel", {376, 40, 0, 0}, "30"},
      {"lineGapValue", "QLabel", {400, 40, 0, 0}, "-4"},
      {"palPicturePath", "QLabel", {51, 456, 46, 13}, ""},
      {"ntscPicturePath", "QLabel", {51, 488, 46, 13}, ""},
      {"outlineWidthLabel", "QLabel", {291, 0, 0, 0}, "&Width"},
      {"loadButton", "QPushButton", {8, 8, 97, 25}, "&Load srt,txt,sub"},
      {"entryList", "QListWidget", {578, 32, 170, 36}, nullptr},
      {"frameRateList", "QComboBox", {112, 16, 57, 21}, nullptr},
      {"languageList", "QComboBox", {200, 14, 81, 21}, nullptr},
      {"fontNameList", "QComboBox", {8, 50, 97, 21}, nullptr},
      {"fontSizeList", "QComboBox", {288, 50, 41, 21}, nullptr},
      {"charsetList", "QComboBox", {112, 50, 81, 22}, nullptr},
      {"styleList", "QComboBox", {200, 50, 81, 22}, nullptr},
      {"bottomOffsetBar", "QSlider", {332, 52, 85, 17}, nullptr},
      {"lineGapBar", "QSlider", {418, 34, 15, 36}, nullptr},
      {"generateButton", "QPushButton", {440, 50, 134, 20}, "&Generate VobSub"},
      {"progressBar", "QProgressBar", {440, 38, 134, 12}, nullptr},
      {"aboutButton", "QPushButton", {694, 4, 54, 25}, "&About"},
      {"outlineWidthList", "QComboBox", {288, 14, 33, 21}, nullptr},
      {"defaultsButton", "QPushButton", {636, 4, 54, 25}, "Set Default\nValues"},
      {"changeImagesButton", "QPushButton", {578, 4, 54, 25}, "Change\nImages"},
      {"coloursButton", "QPushButton", {440, 4, 75, 25}, "&Colors"},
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
  TMainWindow &form = window.Form();
  QVERIFY(form.m_loadButton->font().bold());
  QVERIFY(!form.m_bottomOffsetValue->isEnabled());
  QVERIFY(!form.m_lineGapValue->isEnabled());
  QVERIFY(form.m_palPicturePath->isHidden());
  QVERIFY(form.m_ntscPicturePath->isHidden());
  for (QPushButton *button : {form.m_defaultsButton, form.m_changeImagesButton}) {
    QVERIFY(button->icon().isNull());
    QCOMPARE(button->text().count(QLatin1Char('\n')), 1);
  }
  QCOMPARE(form.m_bottomOffsetBar->orientation(), Qt::Horizontal);
  QCOMPARE(form.m_bottomOffsetBar->minimum(), 0);
  QCOMPARE(form.m_bottomOffsetBar->maximum(), 500);
  QCOMPARE(form.m_lineGapBar->orientation(), Qt::Vertical);
  QCOMPARE(form.m_lineGapBar->minimum(), -14);
  QCOMPARE(form.m_lineGapBar->maximum(), 10);
  // The subtitle picture is drawn over the frame picture.
  QVERIFY(form.children().indexOf(form.m_subtitlePreview) > form.children().indexOf(form.m_framePreview));
}

void TMainWindowTest::WindowStartsAtTheDesignedSizeAndResizes() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  QCOMPARE(form.objectName(), QStringLiteral("mainWindow"));
  QCOMPARE(form.windowTitle(), QStringLiteral("Quillcraft By Corvane"));
  QCOMPARE(form.size(), QSize(753, 651));
  QCOMPARE(form.minimumSize(), QSize(TMainWindow::kMinimumWidth, TMainWindow::kMinimumHeight));
  const Qt::WindowFlags flags = form.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
}

void TMainWindowTest::TabOrderFollowsTheDescription() {
  TWindowUnderTest window;
  // The top row from left to right, then the second row.
  const char *order[] = {"loadButton",     "frameRateList", "languageList",      "outlineWidthList",
                         "honourTagsBox",  "coloursButton", "moreOptionsButton", "changeImagesButton",
                         "defaultsButton", "aboutButton",   "fontNameList",      "charsetList",
                         "styleList",      "fontSizeList",  "bottomOffsetBar",   "lineGapBar",
                         "generateButton", "entryList"};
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
  TMainWindow &form = window.Form();
  struct TList {
    QComboBox *list;
    int count;
    QStringList someItems; // item 0, then the last item
  };
  const TList lists[] = {
      {form.m_frameRateList, 5, {"23976", "30000"}},  {form.m_languageList, 136, {"ab ABKHAZIAN", "zu ZULU"}},
      {form.m_fontSizeList, 21, {"10", "48"}},        {form.m_charsetList, 18, {"ANSI", "TURKISH"}},
      {form.m_styleList, 9, {"Normal", "StrikeOut"}}, {form.m_outlineWidthList, 3, {"2", "4"}},
  };
  for (const TList &expected : lists) {
    QCOMPARE(expected.list->count(), expected.count);
    QVERIFY(!expected.list->isEditable());
    QCOMPARE(expected.list->itemText(0), expected.someItems[0]);
    QCOMPARE(expected.list->itemText(expected.count - 1), expected.someItems[1]);
  }
  QCOMPARE(form.m_languageList->itemText(41), QStringLiteral("el GREEK"));
  QCOMPARE(form.m_languageList->itemText(35), QStringLiteral("fr FRENCH"));
  const QStringList tabItems = {QStringLiteral("aa AFAR\tAA"), QStringLiteral("fj FIJI\tFJ"),
                                QStringLiteral("th THAI\tTH")};
  int withTab = 0;
  for (int i = 0; i < form.m_languageList->count(); ++i) {
    const QString item = form.m_languageList->itemText(i);
    QVERIFY2(item.size() > 3 && item[2] == QLatin1Char(' ') && item.left(2) == item.left(2).toLower(),
             qPrintable(item));
    withTab += item.contains(QLatin1Char('\t')) ? 1 : 0;
  }
  QCOMPARE(withTab, 3);
  for (const QString &item : tabItems) {
    QVERIFY2(form.m_languageList->findText(item) >= 0, qPrintable(item));
  }
  // The font list: "Arial", then "Default" and the installed families sorted without regard to case.
  QCOMPARE(form.m_fontNameList->itemText(0), QStringLiteral("Arial"));
  QCOMPARE(form.m_fontNameList->itemText(1), QStringLiteral("Default"));
  QVERIFY(form.m_fontNameList->count() > 2);
  for (int i = 3; i < form.m_fontNameList->count(); ++i) {
    QVERIFY(form.m_fontNameList->itemText(i - 1).compare(form.m_fontNameList->itemText(i), Qt::CaseInsensitive) <= 0);
  }
}

void TMainWindowTest::FirstStartShowsTheDefaults() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  QCOMPARE(form.m_frameRateList->currentText(), QStringLiteral("25000"));
  QCOMPARE(form.m_languageList->currentText(), QStringLiteral("el GREEK"));
  QCOMPARE(form.m_fontNameList->currentText(), QStringLiteral("Arial"));
  QCOMPARE(form.m_fontSizeList->currentText(), QStringLiteral("22"));
  QCOMPARE(form.m_charsetList->currentText(), QStringLiteral("DEFAULT"));
  QCOMPARE(form.m_styleList->currentText(), QStringLiteral("Normal"));
  QCOMPARE(form.m_outlineWidthList->currentText(), QStringLiteral("2"));
  QCOMPARE(form.m_bottomOffsetBar->value(), 30);
  QCOMPARE(form.m_lineGapBar->value(), -4);
  QCOMPARE(form.m_bottomOffsetValue->text(), QStringLiteral("30"));
  QCOMPARE(form.m_lineGapValue->text(), QStringLiteral("-4"));
  QCOMPARE(form.m_framePreview->size(), QSize(720, 576));
  QCOMPARE(ShownPicture(form.m_framePreview).size(), QSize(720, 576));
  // The sample lines in the key colours, their box standing on the bottom m_bottomOffsetBar of the PAL frame.
  const QImage sample = ShownPicture(form.m_subtitlePreview);
  QVERIFY(!sample.isNull());
  QCOMPARE(form.m_subtitlePreview->size(), sample.size());
  const int bottomGap =
      (form.m_framePreview->y() + 576) - (form.m_subtitlePreview->y() + form.m_subtitlePreview->height());
  QVERIFY2(std::abs(bottomGap - 30) <= 1, qPrintable(QString::number(bottomGap)));
  QVERIFY(sample.convertToFormat(QImage::Format_RGB32).pixelColor(sample.width() / 2, 0) == QColor(Qt::white));
  QVERIFY(form.IsPal());
  QCOMPARE(form.VobSubLang(), std::string("el"));
  QVERIFY(form.StyleFits());
  QVERIFY(!form.SubtitleReady());
  QCOMPARE(form.m_entryList->count(), 0);
  QCOMPARE(form.m_progressBar->value(), 0);
  QVERIFY(window.m_sink.m_messages.empty());
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::FrameRateSwitchesFrameSizeAndMode() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  struct TStep {
    const char *rate;
    bool pal;
  };
  const TStep steps[] = {{"29970", false}, {"24000", true}, {"23976", false}, {"25000", true}, {"30000", false}};
  for (const TStep &step : steps) {
    Pick(form.m_frameRateList, QString::fromLatin1(step.rate));
    QCOMPARE(form.IsPal(), step.pal);
    const QSize frame(720, step.pal ? 576 : 480);
    QCOMPARE(form.m_framePreview->size(), frame);
    QCOMPARE(ShownPicture(form.m_framePreview).size(), frame);
  }
  // Before any file was chosen nothing is loaded and nothing is said.
  QVERIFY(window.m_picker.m_requests.empty());
  QVERIFY(window.m_sink.m_messages.empty());
  QCOMPARE(form.windowTitle(), QStringLiteral("Quillcraft By Corvane"));
}

void TMainWindowTest::LanguageChoiceGivesTwoLetterCode() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  const std::pair<int, const char *> choices[] = {{33, "fj"}, {2, "aa"}, {35, "fr"}, {135, "zu"}, {41, "el"}};
  for (const auto &[index, code] : choices) {
    Pick(form.m_languageList, index);
    QCOMPARE(form.VobSubLang(), std::string(code));
  }
  // Set from code the list fires nothing; the next reload of the frame takes the code up.
  form.m_languageList->setCurrentIndex(29);
  QCOMPARE(form.VobSubLang(), std::string("el"));
  form.OnActivated();
  QCOMPARE(form.VobSubLang(), std::string("en"));
  QCOMPARE(VobSubLanguageCode("x"), std::string("x"));
}

void TMainWindowTest::DefaultsButtonRestoresValuesAndKeepsFontList() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  const int fontCount = form.m_fontNameList->count();
  Pick(form.m_languageList, 35);
  Pick(form.m_fontSizeList, QStringLiteral("28"));
  Pick(form.m_charsetList, QStringLiteral("GREEK"));
  Pick(form.m_styleList, QStringLiteral("Bold"));
  Pick(form.m_outlineWidthList, 2);
  Pick(form.m_fontNameList, 1);
  Pick(form.m_frameRateList, QStringLiteral("29970"));
  form.m_bottomOffsetBar->setValue(120);
  form.m_lineGapBar->setValue(7);
  form.m_palPicturePath->setText(QStringLiteral("/nowhere/pal.bmp"));
  form.m_ntscPicturePath->setText(QStringLiteral("/nowhere/ntsc.bmp"));
  for (int press = 0; press < 2; ++press) {
    form.m_defaultsButton->click();
    QCOMPARE(form.m_fontNameList->count(), fontCount);
    QCOMPARE(form.m_fontNameList->currentIndex(), 0);
    QCOMPARE(form.m_languageList->currentIndex(), 41);
    QCOMPARE(form.m_fontSizeList->currentText(), QStringLiteral("22"));
    QCOMPARE(form.m_charsetList->currentText(), QStringLiteral("DEFAULT"));
    QCOMPARE(form.m_styleList->currentText(), QStringLiteral("Normal"));
    QCOMPARE(form.m_outlineWidthList->currentText(), QStringLiteral("2"));
    QCOMPARE(form.m_frameRateList->currentText(), QStringLiteral("25000"));
    QCOMPARE(form.m_bottomOffsetBar->value(), 30);
    QCOMPARE(form.m_lineGapBar->value(), -4);
    QCOMPARE(form.m_bottomOffsetValue->text(), QStringLiteral("30"));
    QCOMPARE(form.m_lineGapValue->text(), QStringLiteral("-4"));
    QVERIFY(form.m_palPicturePath->text().isEmpty());
    QVERIFY(form.m_ntscPicturePath->text().isEmpty());
    QVERIFY(form.IsPal());
    QCOMPARE(form.m_framePreview->size(), QSize(720, 576));
    QCOMPARE(form.VobSubLang(), std::string("el"));
  }
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::OffsetLabelsFollowTheTrackBars() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  const std::pair<int, int> positions[] = {{0, -14}, {500, 10}, {123, 0}, {31, -5}};
  for (const auto &[bottom, gap] : positions) {
    form.m_bottomOffsetBar->setValue(bottom);
    form.m_lineGapBar->setValue(gap);
    QCOMPARE(form.m_bottomOffsetValue->text(), QString::number(bottom));
    QCOMPARE(form.m_lineGapValue->text(), QString::number(gap));
    QVERIFY(form.m_bottomOffsetValue->width() >= form.m_bottomOffsetValue->sizeHint().width());
  }
}

void TMainWindowTest::ChangeImageWithBothDialogsCancelledChangesNothing() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  const QImage before = ShownPicture(form.m_framePreview);
  form.m_changeImagesButton->click();
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(2));
  QCOMPARE(window.m_picker.m_requests[0].title, std::string("Load 720x576 PAL image"));
  QCOMPARE(window.m_picker.m_requests[0].filter, std::string("Load your PAL 720x576 BMP (*.bmp)"));
  QCOMPARE(window.m_picker.m_requests[1].title, std::string("Load 720x480 NTSC image"));
  QCOMPARE(window.m_picker.m_requests[1].filter, std::string("Load your NTSC 720x480 BMP (*.bmp)"));
  QVERIFY(form.m_palPicturePath->text().isEmpty());
  QVERIFY(form.m_ntscPicturePath->text().isEmpty());
  QCOMPARE(ShownPicture(form.m_framePreview), before);
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::ChangeImageStoresPathsAndShowsThePictureOfTheCurrentFrame() {
  TScratchDir dir;
  const QString pal = WritePicture(dir, "pal.bmp", Qt::red, {720, 576});
  const QString ntsc = WritePicture(dir, "ntsc.bmp", Qt::green, {360, 240});
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Pick(form.m_frameRateList, QStringLiteral("29970"));
  window.m_picker.m_answers = {pal.toStdString(), std::nullopt};
  form.m_changeImagesButton->click();
  QCOMPARE(form.m_palPicturePath->text(), pal);
  QVERIFY(form.m_ntscPicturePath->text().isEmpty());
  // The NTSC frame is active: it keeps its built-in picture.
  QCOMPARE(ShownPicture(form.m_framePreview).size(), QSize(720, 480));
  QVERIFY(ShownPicture(form.m_framePreview).pixelColor(10, 10) != QColor(Qt::red));
  Pick(form.m_frameRateList, QStringLiteral("25000"));
  QCOMPARE(ShownPicture(form.m_framePreview).pixelColor(10, 10), QColor(Qt::red));

  // Cancelling the PAL dialog later puts the name picked earlier in again; a small picture is shown
  // at its own size from the top-left corner.
  window.m_picker.m_answers = {std::nullopt, ntsc.toStdString()};
  form.m_changeImagesButton->click();
  QCOMPARE(form.m_palPicturePath->text(), pal);
  QCOMPARE(form.m_ntscPicturePath->text(), ntsc);
  Pick(form.m_frameRateList, QStringLiteral("30000"));
  QCOMPARE(ShownPicture(form.m_framePreview).size(), QSize(360, 240));
  QCOMPARE(form.m_framePreview->size(), QSize(720, 480));
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::SmallUserPictureLeavesTheRestOfTheFrameEmpty() {
  TScratchDir dir;
  const QString small = WritePicture(dir, "small.bmp", Qt::red, {300, 200});
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.m_palPicturePath->setText(small);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.OnActivated();
  const QImage shot = form.grab().toImage();
  const QColor windowGrey = form.palette().color(form.backgroundRole());
  const QPoint frame = form.m_framePreview->pos();
  QCOMPARE(shot.pixelColor(frame + QPoint(10, 10)), QColor(Qt::red));
  // Beside and below the picture the frame area shows the window's own background.
  for (const QPoint inFrame : {QPoint(500, 100), QPoint(100, 300), QPoint(700, 10)}) {
    QCOMPARE(shot.pixelColor(frame + inFrame), windowGrey);
  }
  QVERIFY(window.m_unforeseenErrors.empty());
}

void TMainWindowTest::MissingUserPictureFallsBackSilently() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  const QImage builtIn = ShownPicture(form.m_framePreview);
  form.m_palPicturePath->setText(QStringLiteral("/no/such/folder/picture.bmp"));
  form.OnActivated();
  QCOMPARE(ShownPicture(form.m_framePreview), builtIn);
  QCOMPARE(form.m_palPicturePath->text(), QStringLiteral("/no/such/folder/picture.bmp"));
  QVERIFY(window.m_unforeseenErrors.empty());
  QVERIFY(window.m_sink.m_messages.empty());
}

void TMainWindowTest::UnreadableUserPictureIsAnErrorAndTheFrameKeepsItsPicture() {
  TScratchDir dir;
  const auto broken = dir.Write("broken.bmp", "this is not a picture");
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  const QImage before = ShownPicture(form.m_framePreview);
  window.m_picker.m_answers = {broken.string(), std::nullopt};
  form.m_changeImagesButton->click();
  QCOMPARE(window.m_unforeseenErrors.size(), std::size_t(1));
  QVERIFY2(window.m_unforeseenErrors[0].find(broken.string()) != std::string::npos,
           window.m_unforeseenErrors[0].c_str());
  QCOMPARE(ShownPicture(form.m_framePreview), before);
  // The handler ended at the error: the NTSC dialog was not opened.
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(1));
  // Every reload brings the error back until another picture is chosen.
  QVERIFY_THROWS_EXCEPTION(TFileError, form.OnActivated());
  QCOMPARE(ShownPicture(form.m_framePreview), before);
}

void TMainWindowTest::ColorsAndAboutButtonsShowTheirWindows() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.show();
  TAboutWindow *about = CreateAboutWindow(&form);
  TColoursWindow *colours = CreateColoursWindow(&form);
  QVERIFY(!about->isVisible());
  QVERIFY(!colours->isVisible());
  QTest::mouseClick(form.m_aboutButton, Qt::LeftButton);
  QVERIFY(about->isVisible());
  QTest::mouseClick(form.m_coloursButton, Qt::LeftButton);
  QVERIFY(colours->isVisible());
  // The job reads the colour choice from the Colors window once it exists.
  QCOMPARE(&form.ColourChoice(), static_cast<const IColourChoice *>(colours));
  QVERIFY(window.m_unforeseenErrors.empty());
}

// Ctrl+O opens the Load dialog, Ctrl+G asks to generate, Escape hides the Colors and About windows.
void TMainWindowTest::KeyboardOpensLoadsAndCloses() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(window.m_picker.m_requests.size(), std::size_t(1));
  QTest::keyClick(&form, Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(window.m_sink.m_messages, std::vector<std::string>({kPleaseLoadMessage}));
  for (QWidget *tool : std::initializer_list<QWidget *>{CreateAboutWindow(&form), CreateColoursWindow(&form)}) {
    tool->show();
    QVERIFY(tool->isVisible());
    QTest::keyClick(tool, Qt::Key_Escape);
    QVERIFY2(!tool->isVisible(), tool->metaObject()->className());
  }
}

// The two small buttons' captions are drawn in the palette's button text, readable in a dark theme.
void TMainWindowTest::CaptionsAreTextInThePalettesColours() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
  for (const QPalette &palette : {QApplication::palette(), dark}) {
    form.setPalette(palette);
    for (QPushButton *button : {form.m_defaultsButton, form.m_changeImagesButton}) {
      const QImage shown = button->grab().toImage();
      // Pixels far from the button face and nearer to the text colour than to the face.
      const QColor ink = palette.color(QPalette::ButtonText);
      const QColor face = palette.color(QPalette::Button);
      auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
      };
      int inked = 0;
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          const QColor pixel = shown.pixelColor(x, y);
          inked += distance(pixel, face) > 200 && distance(pixel, ink) < distance(pixel, face);
        }
      }
      QVERIFY2(inked >= 60, qPrintable(button->objectName()));
    }
  }
}

QTEST_MAIN(TMainWindowTest)
#include "MainWindowTest.moc"
