// Settings store: the file's keys and values, restore at the next start, failures and the fallback folder.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QtTest>

#include <cstdlib>
#include <filesystem>

#include "MainWindowSupport.h"
#include "gui/SettingsStore.h"

using namespace qctest;

namespace {

// Drives the main window against a settings file in a scratch folder and checks what passes
// between the two. A test seeds the file by hand or by running a session, lets a window load it
// when it is created and shown, and reads the result back through the controls or through a fresh
// TSettingsStore. Saving happens when the window closes or is destroyed, so the file is inspected
// only after that point. The last tests cover the choice of the file's folder and a stored sample
// file.
std::filesystem::path IniIn(const TScratchDir &dir) {
  return dir.Path() / TSettingsStore::kFileName;
}

// Runs one session of the program: the window is created, shown, changed by `use`, and closed.
template <typename TUse> void RunSession(const std::filesystem::path &ini, TUse use) {
  // The store is declared before the window because the window keeps using it until its own
  // destruction, which may still save. Locals are destroyed in reverse order, so the store
  // outlives the window.
  TSettingsStore store(ini);
  TWindowUnderTest window(&store);
  window.Form().show();
  // A QCOMPARE that fails inside `use` returns from the lambda only. The window is still closed
  // and saved, and the calling test goes on to its next statement.
  use(window.Form());
  window.Form().close();
}

// Builds the ending of the keys kept per screen size. A 1920 by 1080 screen gives "(1920x1080)",
// so the full key is "NormPos(1920x1080)". The size is the whole screen's, not the area left free
// by panels.
std::string ScreenSuffix() {
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  return "(" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ")";
}

} // namespace

// QtTest runs the private slots in the order of their declaration. Each one makes its own scratch
// folder, so none depends on a file left by another.
class TSettingsStoreTest : public QObject {
  Q_OBJECT

private slots:
  void ChoicesAreWrittenAndShownAtTheNextStart();
  void FileHoldsEveryKeyInItsForm();
  void NothingIsWrittenBeforeTheEnd();
  void DeletedFileRestoresTheDefaults();
  void ReadOnlyFileIsReadButNeverWritten();
  void IndexBeyondTheListSelectsNothing();
  void GarbledValuesAreIgnored();
  void RestoredValuesReachTheHandlers();
  void PlacementNeedsTheSamePixelDensity();
  void FallsBackToTheConfigurationFolder();
  void FileOfTheFirstVersionRestoresEveryControl();
};

void TSettingsStoreTest::ChoicesAreWrittenAndShownAtTheNextStart() {
  TScratchDir dir;
  RunSession(IniIn(dir), [](TMainWindow &form) {
    Pick(form.m_languageList, QStringLiteral("fr FRENCH"));
    Pick(form.m_fontSizeList, QStringLiteral("28"));
    form.m_bottomOffsetBar->setValue(120);
    form.m_honourTagsBox->click();
  });
  const std::string text = ReadBytes(IniIn(dir));
  // The line ending is part of each searched text, so it also fixes where the value stops:
  // "offset_Position=120\r\n" does not match a stored 1200. The lists are stored by index, not by
  // text: size 28 is entry 13.
  for (const char *line : {"[Form1]\r\n", "ComboBox4_ItemIndex=35\r\n", "ComboBox6_ItemIndex=13\r\n",
                           "offset_Position=120\r\n", "CheckBoxHonourMarkup_Checked=1\r\n"}) {
    QVERIFY2(text.find(line) != std::string::npos, text.c_str());
  }
  RunSession(IniIn(dir), [](TMainWindow &form) {
    QCOMPARE(form.m_languageList->currentText(), QStringLiteral("fr FRENCH"));
    QCOMPARE(form.m_fontSizeList->currentText(), QStringLiteral("28"));
    QCOMPARE(form.m_bottomOffsetBar->value(), 120);
    QCOMPARE(form.m_bottomOffsetValue->text(), QStringLiteral("120"));
    QVERIFY(form.m_honourTagsBox->isChecked());
    // The restored list shows French at once, but the language code in use stays "el" until
    // OnActivated takes over the list's choice.
    QCOMPARE(form.VobSubLang(), std::string("el"));
    form.OnActivated();
    QCOMPARE(form.VobSubLang(), std::string("fr"));
  });
}

void TSettingsStoreTest::FileHoldsEveryKeyInItsForm() {
  TScratchDir dir;
  RunSession(IniIn(dir), [](TMainWindow &form) {
    form.m_palPicturePath->setText(QStringLiteral("/pictures/harbour pal.bmp"));
    form.m_styleList->setFocus();
  });
  // A new store reads what the closed session left on disk.
  TSettingsStore store(IniIn(dir));
  const std::string suffix = ScreenSuffix();
  // Apart from the PAL picture path set above, these are the values of an untouched window. The
  // keys with the suffix must be present beside the plain ones.
  const std::pair<std::string, std::string> expected[] = {
      {"FormVersion", "0"},
      {"ShowCmd", "1"},
      {"Flags", "0"},
      {"PixelsPerInch", std::to_string(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()))},
      {"MinMaxPos", "-1,-1,-1,-1"},
      {"MinMaxPos" + suffix, "-1,-1,-1,-1"},
      {"ComboBox4_ItemIndex", "41"},
      {"ComboBox5_ItemIndex", "0"},
      {"ComboBox6_ItemIndex", "8"},
      {"ComboBox7_ItemIndex", "4"},
      {"ComboBox8_ItemIndex", "0"},
      {"ComboBoxOutlineWidth_ItemIndex", "0"},
      {"offset_Position", "30"},
      {"offset_or_Position", "-4"},
      {"LabelImageChangedPAL_Caption", "/pictures/harbour pal.bmp"},
      {"LabelImageChangedNTSC_Caption", ""},
      {"CheckBoxHonourMarkup_Checked", "0"},
  };
  for (const auto &[key, value] : expected) {
    QCOMPARE(store.Value(key).value_or("<missing>"), value);
  }
  // The position depends on where the platform puts the window, so it is checked for its form and
  // smallest size instead of exact numbers.
  const auto normPos = store.Value("NormPos");
  QVERIFY(normPos.has_value());
  QCOMPARE(store.Value("NormPos" + suffix), normPos);
  int left = 0, top = 0, right = 0, bottom = 0;
  // sscanf returns the number of fields it converted; 4 means that left, top, right and bottom
  // were all read.
  QCOMPARE(std::sscanf(normPos->c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom), 4);
  // The outer rectangle: the client area and the frame around it.
  QVERIFY(right - left >= 753);
  QVERIFY(bottom - top >= 651);
  // The focused control is named when the window had the focus; under the offscreen platform it may not.
  QVERIFY(store.Value("ActiveControl").has_value());
}

void TSettingsStoreTest::NothingIsWrittenBeforeTheEnd() {
  TScratchDir dir;
  // The store stands outside the inner block, so it is still alive when the block's end destroys
  // the window and triggers the save.
  TSettingsStore store(IniIn(dir));
  {
    TWindowUnderTest window(&store);
    window.Form().show();
    Pick(window.Form().m_fontSizeList, QStringLiteral("32"));
    // Checked while the window is alive and already changed: picking a value alone must not create
    // the file.
    QVERIFY(!std::filesystem::exists(IniIn(dir)));
  }
  // A window destroyed without being closed still saves.
  TSettingsStore again(IniIn(dir));
  QCOMPARE(again.Value("ComboBox6_ItemIndex").value_or(""), std::string("14"));
}

void TSettingsStoreTest::DeletedFileRestoresTheDefaults() {
  TScratchDir dir;
  RunSession(IniIn(dir), [](TMainWindow &form) {
    Pick(form.m_styleList, QStringLiteral("Italic"));
    form.m_lineGapBar->setValue(5);
  });
  // The first session must have closed by now, or its save would bring the file back.
  std::filesystem::remove(IniIn(dir));
  RunSession(IniIn(dir), [](TMainWindow &form) {
    QCOMPARE(form.m_styleList->currentText(), QStringLiteral("Normal"));
    QCOMPARE(form.m_lineGapBar->value(), -4);
    QCOMPARE(form.m_lineGapValue->text(), QStringLiteral("-4"));
  });
}

void TSettingsStoreTest::ReadOnlyFileIsReadButNeverWritten() {
  TScratchDir dir;
  const std::string text = "[Form1]\r\nComboBox6_ItemIndex=3\r\n";
  const auto ini = dir.Write(TSettingsStore::kFileName, text);
  // Replaces the whole mode, which takes away the owner's write permission too.
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
  RunSession(ini, [](TMainWindow &form) {
    QCOMPARE(form.m_fontSizeList->currentText(), QStringLiteral("16"));
    Pick(form.m_fontSizeList, QStringLiteral("40"));
  });
  // The session picked 40 after loading 16, so a save would have changed these bytes.
  QCOMPARE(ReadBytes(ini), text);
  // No temporary file may be left beside the settings either.
  QVERIFY(!std::filesystem::exists(ini.string() + ".tmp"));
}

void TSettingsStoreTest::IndexBeyondTheListSelectsNothing() {
  TScratchDir dir;
  dir.Write(TSettingsStore::kFileName,
            "[Form1]\r\nComboBox5_ItemIndex=100000\r\nComboBox7_ItemIndex=18\r\nComboBox8_ItemIndex=-1\r\n"
            "ComboBox4_ItemIndex=135\r\noffset_Position=900\r\n");
  RunSession(IniIn(dir), [](TMainWindow &form) {
    // 100000 and 18 lie past the end of their lists and -1 is stored as such; all three end as no
    // selection. Index 135 is still valid and selects "zu ZULU", while the slider turns 900 into
    // its maximum of 500.
    QCOMPARE(form.m_fontNameList->currentIndex(), -1);
    QCOMPARE(form.m_charsetList->currentIndex(), -1);
    QCOMPARE(form.m_styleList->currentIndex(), -1);
    QCOMPARE(form.m_languageList->currentText(), QStringLiteral("zu ZULU"));
    // A track bar keeps a position inside its range.
    QCOMPARE(form.m_bottomOffsetBar->value(), 500);
    QCOMPARE(form.m_bottomOffsetValue->text(), QStringLiteral("500"));
  });
}

void TSettingsStoreTest::GarbledValuesAreIgnored() {
  TScratchDir dir;
  dir.Write(TSettingsStore::kFileName, "[Form1]\r\nComboBox6_ItemIndex=big\r\noffset_Position=12x\r\n"
                                       "offset_or_Position=\r\nComboBox8_ItemIndex=2\r\nPixelsPerInch=lots\r\n"
                                       "NormPos=1,2,three,4\r\nActiveControl=NoSuchControl\r\nnot a line at all\r\n");
  RunSession(IniIn(dir), [](TMainWindow &form) {
    // A value must be a number as a whole: "12x" is not taken as 12, so the slider keeps its
    // default of 30. Bad entries do not stop the good one among them, ComboBox8_ItemIndex=2, which
    // selects Italic.
    QCOMPARE(form.m_fontSizeList->currentText(), QStringLiteral("22"));
    QCOMPARE(form.m_bottomOffsetBar->value(), 30);
    QCOMPARE(form.m_lineGapBar->value(), -4);
    QCOMPARE(form.m_styleList->currentText(), QStringLiteral("Italic"));
  });
  // An empty file and a file that is no INI text at all.
  for (const char *text : {"", "\x01\x02\xff garbage"}) {
    // Overwrites what the session before saved when it closed, so each pass starts from its own
    // text.
    dir.Write(TSettingsStore::kFileName, text);
    RunSession(IniIn(dir),
               [](TMainWindow &form) { QCOMPARE(form.m_fontSizeList->currentText(), QStringLiteral("22")); });
  }
}

void TSettingsStoreTest::RestoredValuesReachTheHandlers() {
  TScratchDir dir;
  TScratchDir pictures;
  // A picture of one plain colour, so a single pixel of the preview is enough to tell that this
  // file was loaded.
  QImage picture(720, 576, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  const auto path = pictures.Path() / "own frame.bmp";
  QVERIFY(picture.save(QString::fromStdString(path.string()), "BMP"));
  dir.Write(TSettingsStore::kFileName, "[Form1]\r\noffset_or_Position=9\r\nLabelImageChangedPAL_Caption=" +
                                           path.string() + "\r\nComboBox4_ItemIndex=33\r\n");
  RunSession(IniIn(dir), [](TMainWindow &form) {
    // The label beside the slider follows the restored position, which shows that the restore does
    // more than set the slider.
    QCOMPARE(form.m_lineGapValue->text(), QStringLiteral("9"));
    form.OnActivated();
    QCOMPARE(form.VobSubLang(), std::string("fj"));
    QCOMPARE(form.m_framePreview->pixmap().toImage().pixelColor(5, 5), QColor(Qt::blue));
  });
}

void TSettingsStoreTest::PlacementNeedsTheSamePixelDensity() {
  const int density = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // An offset from the corner of the usable screen area. With that corner at 0,0 the stored
  // rectangle becomes "37,21,790,672".
  const QPoint stored = screen.topLeft() + QPoint(37, 21);
  const std::string normPos = std::to_string(stored.x()) + "," + std::to_string(stored.y()) + "," +
                              std::to_string(stored.x() + 753) + "," + std::to_string(stored.y() + 651);
  struct TCase {
    int pixelsPerInch;
    bool placed;
  };
  // Both cases store the same rectangle and differ only in density, for example 96 against 120 on
  // a 96 dpi screen. Only the matching one may move the window there.
  for (const TCase &test : {TCase{density, true}, TCase{density + 24, false}}) {
    TScratchDir dir;
    dir.Write(TSettingsStore::kFileName, "[Form1]\r\nPixelsPerInch=" + std::to_string(test.pixelsPerInch) +
                                             "\r\nNormPos=" + normPos + "\r\nShowCmd=1\r\n");
    TSettingsStore store(IniIn(dir));
    TWindowUnderTest window(&store);
    window.Form().show();
    QCOMPARE(window.Form().frameGeometry().topLeft() == stored, test.placed);
  }
}

void TSettingsStoreTest::FallsBackToTheConfigurationFolder() {
  TScratchDir exeDir;
  // A writable folder of an installed program (a bin folder root can write to) is no place for
  // them; a portable folder (marked, or a build folder) is.
  QVERIFY(SettingsFilePath(exeDir.Path()) != exeDir.Path() / "Quillcraft_Settings.ini");
  exeDir.Write("quillcraft-portable", "");
  QCOMPARE(SettingsFilePath(exeDir.Path()), exeDir.Path() / "Quillcraft_Settings.ini");
  // A second folder, so that the build folder's mark is tested without the portable one.
  TScratchDir buildDir;
  buildDir.Write("CMakeCache.txt", "");
  QCOMPARE(SettingsFilePath(buildDir.Path()), buildDir.Path() / "Quillcraft_Settings.ini");
  // No file can be created under /proc, not even by the superuser.
  TScratchDir config;
  const char *oldXdg = std::getenv("XDG_CONFIG_HOME");
  // The text is copied before the variable changes, because the pointer from getenv may no longer
  // be valid afterwards. Later on the pointer is only compared with null.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path().string()));
  const auto fallback = SettingsFilePath("/proc");
  QCOMPARE(fallback, config.Path() / "quillcraft" / "Quillcraft_Settings.ini");
  qunsetenv("XDG_CONFIG_HOME");
  const char *home = std::getenv("HOME");
  QVERIFY(home != nullptr);
  // Must run while XDG_CONFIG_HOME is unset; only then does the path come from HOME.
  QCOMPARE(SettingsFilePath("/proc"),
           std::filesystem::path(home) / ".config" / "quillcraft" / "Quillcraft_Settings.ini");
  if (oldXdg != nullptr) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(savedXdg));
  }
  // The fallback folder is created when the file is first written.
  RunSession(fallback, [](TMainWindow &form) { Pick(form.m_fontSizeList, QStringLiteral("10")); });
  TSettingsStore store(fallback);
  QCOMPARE(store.Value("ComboBox6_ItemIndex").value_or(""), std::string("0"));
}

// settings-every-control.ini was written by the window before its controls were renamed: every
// stored control holds a value other than its default, and the focus was on the style list.
void TSettingsStoreTest::FileOfTheFirstVersionRestoresEveryControl() {
  TScratchDir dir;
  // Works on a copy, since closing the window writes the file again.
  std::filesystem::copy_file(DataDir() / "app" / "settings-every-control.ini", IniIn(dir));
  TSettingsStore store(IniIn(dir));
  TWindowUnderTest window(&store);
  TMainWindow &form = window.Form();
  form.show();
  struct TListCase {
    QComboBox *list;
    int index;
  };
  for (const TListCase &test :
       {TListCase{form.m_languageList, 35}, TListCase{form.m_fontNameList, 1}, TListCase{form.m_fontSizeList, 13},
        TListCase{form.m_charsetList, 0}, TListCase{form.m_styleList, 2}, TListCase{form.m_outlineWidthList, 2}}) {
    QCOMPARE(test.list->currentIndex(), test.index);
  }
  QCOMPARE(form.m_languageList->currentText(), QStringLiteral("fr FRENCH"));
  QCOMPARE(form.m_bottomOffsetBar->value(), 120);
  QCOMPARE(form.m_lineGapBar->value(), 5);
  QCOMPARE(form.m_palPicturePath->text(), QStringLiteral("/pictures/harbour pal.bmp"));
  QCOMPARE(form.m_ntscPicturePath->text(), QStringLiteral("/pictures/harbour ntsc.bmp"));
  QVERIFY(form.m_honourTagsBox->isChecked());
  // The file names the focused control by its stored name, ComboBox8, which maps to the style
  // list.
  QCOMPARE(form.focusWidget(), form.m_styleList);
  QCOMPARE(form.frameGeometry().topLeft(), QPoint(40, 60));
  // The stored rectangle 40,60,797,715 is 757 by 655, four more each way than this client size,
  // because it includes the frame.
  QCOMPARE(form.size(), QSize(753, 651));
  // Saved again, the file keeps its keys and values.
  form.close();
  TSettingsStore again(IniIn(dir));
  for (const auto &[key, value] :
       std::initializer_list<std::pair<const char *, const char *>>{{"ComboBox4_ItemIndex", "35"},
                                                                    {"ComboBox8_ItemIndex", "2"},
                                                                    {"offset_or_Position", "5"},
                                                                    {"CheckBoxHonourMarkup_Checked", "1"},
                                                                    {"ActiveControl", "ComboBox8"},
                                                                    {"NormPos", "40,60,797,715"}}) {
    QCOMPARE(again.Value(key).value_or("<missing>"), std::string(value));
  }
}

// Supplies main with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TSettingsStoreTest)
#include "SettingsStoreTest.moc"
