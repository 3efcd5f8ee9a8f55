// The More options window: rows from the option table, the same bytes as the command line for the
// same choices, further tracks, the choices kept in the settings file, the preview following them.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>

#include <filesystem>
#include <map>

#include "MainWindowSupport.h"
#include "core/common/FrameSize.h"
#include "core/job/JobPlan.h"
#include "core/job/OptionTable.h"
#include "core/render/NameTables.h"
#include "core/render/SubtitleRenderer.h"
#include "core/sup/SupWriter.h"
#include "gui/DialogParent.h"
#include "gui/OptionWords.h"
#include "gui/OptionsWindow.h"
#include "gui/SettingsStore.h"

using namespace qctest;
namespace fs = std::filesystem;

namespace {

// Italic and an entity, a top entry, and (with wrap) an entry too wide for one line.
constexpr const char *kFilm = "1\r\n00:00:01,000 --> 00:00:03,000\r\n<i>Rethymno</i> &amp; Crete\r\n\r\n"
                              "2\r\n00:00:04,000 --> 00:00:06,000\r\n{\\an8}Hellas at the top\r\n\r\n";
constexpr const char *kLongEntry = "3\r\n00:00:07,000 --> 00:00:09,500\r\nA line of many words that is far too "
                                   "wide for the frame to hold in one single line of text\r\n\r\n";

// Every file under folder (recursing) with its bytes, by its path inside the folder.
std::map<std::string, std::string> FilesIn(const fs::path &folder, const std::set<std::string> &inputs) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_regular_file() && !inputs.count(name)) {
      files[name] = ReadBytes(entry.path());
    }
  }
  return files;
}

void RemoveResults(const fs::path &folder, const std::set<std::string> &inputs) {
  for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
    if (!inputs.count(entry.path().filename().string())) {
      fs::remove_all(entry.path());
    }
  }
}

// The user sets an option's control to value as the window offers it: a list's item, a box
// checked ("1") or not, a number, a text.
void Choose(TOptionsWindow &options, const std::string &name, const std::string &value) {
  QWidget *control = options.Control(name);
  if (control == nullptr) {
    throw std::runtime_error("no control for " + name);
  }
  if (!control->isEnabled()) {
    throw std::runtime_error("the control of " + name + " is not enabled");
  }
  if (auto *list = qobject_cast<QComboBox *>(control)) {
    const int index = list->findData(QString::fromStdString(value));
    if (index < 0) {
      throw std::runtime_error("no item " + value + " for " + name);
    }
    Pick(list, index);
  } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
    if (box->isChecked() != (value == "1")) {
      box->click();
    }
  } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
    spin->setValue(std::stoi(value));
  } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
    edit->setText(QString::fromStdString(value));
    emit edit->editingFinished();
  }
}

bool GenerateAndWait(TWindowUnderTest &window) {
  QSignalSpy finished(&window.Form(), &TMainWindow::JobFinished);
  window.Form().m_generateButton->click();
  return finished.wait(30000) && window.m_unforeseenErrors.empty();
}

// The command line given the window's start choices that the options leave alone.
std::vector<std::string> ConvertWords(const std::string &file, const std::vector<std::string> &options) {
  std::vector<std::string> words = {"convert", file, "--lang", "el", "--method", "two-palettes"};
  words.insert(words.end(), options.begin(), options.end());
  return words;
}

} // namespace

class TOptionsWindowTest : public QObject {
  Q_OBJECT

private slots:
  void EveryConvertOptionHasARowWithItsDefault();
  void OptionsOfAnotherFormatAreGreyed();
  void OptionsThatDoNotGoTogetherAreTold();
  void OptionSetsGiveTheCommandLinesBytes();
  void TwoTracksGiveTheCommandLinesPair();
  void RefusedTrackNamesItsFile();
  void DroppedFilesAreConvertedInTurn();
  void StopEndsTheQueueAfterTheCurrentFile();
  void SeveralFilesGoIntoTheChosenFolder();
  void TheEntryListShowsTheLinesAsReflowed();
  void ChoicesAreKeptAndTodaysFilesStillLoad();
  void PreviewDrawsWhatTheOptionsWillWrite();
  void TheWheelOverTheRowsChangesNothing();
  void TheMainWindowFollowsTheFormatAndTheFilesName();
  void DialogsOpenOverTheWindowTheUserWorksIn();
};

// Each option convert takes is offered once, its control showing the table's default, unless a
// control of the main window or a row of its own sets it.
void TOptionsWindowTest::EveryConvertOptionHasARowWithItsDefault() {
  TWindowUnderTest window;
  TOptionsWindow &options = window.Form().OptionsWindow();
  int offered = 0;
  for (const TOptionDeclaration *option : OptionsOf(TOptionCommand::Convert)) {
    QWidget *control = options.Control(option->name);
    QCOMPARE(control == nullptr, IsSetElsewhereInTheWindow(option->name));
    if (control == nullptr) {
      continue;
    }
    ++offered;
    const TOptionWords words = WordsOf(*option);
    if (auto *list = qobject_cast<QComboBox *>(control)) {
      QCOMPARE(list->currentData().toString().toStdString(), option->defaultValue);
      QCOMPARE(list->count(), int(words.values.size()));
      if (option->values == TOptionValues::List) {
        QCOMPARE(list->count(), int(option->allowed.size()) + (option->defaultValue.empty() ? 1 : 0));
      }
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
      QVERIFY(!box->isChecked());
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
      QCOMPARE(std::to_string(spin->value()), option->defaultValue);
      QCOMPARE(spin->minimum(), option->min);
      QCOMPARE(spin->maximum(), option->max);
    }
    // Its help stands under the control, as plain text in the user's words: no option names.
    const QLabel *help = options.Help(option->name);
    QVERIFY2(help != nullptr && help->text().toStdString() == words.help, option->name.c_str());
    QCOMPARE(help->textFormat(), Qt::PlainText);
    QVERIFY2(!help->text().contains(QStringLiteral("--")), qPrintable(help->text()));
    QVERIFY2(!options.Label(option->name)->text().contains(QStringLiteral("--")), option->name.c_str());
  }
  QVERIFY(offered >= 10);
  QVERIFY(window.Form().JobWords(true) ==
          std::vector<std::string>({"--fps", "25000", "--font", "Arial", "--size", "22", "--charset", "DEFAULT",
                                    "--style", "Normal", "--outline", "2", "--offset", "30", "--line-gap", "-4"}));
}

// Options that do not go together, or a value an option does not take, are told as the command
// line tells them, and nothing is written.
void TOptionsWindowTest::OptionsThatDoNotGoTogetherAreTold() {
  struct TCase {
    std::vector<std::pair<std::string, std::string>> choices;
    const char *said;
  };
  const TCase cases[] = {
      {{{"--format", "sup"}, {"--aspect", "16:9"}}, "--aspect 16:9 squeezes the text"},
      {{{"--box", "line"}, {"--box-color", "tealish"}}, "'tealish' is not a colour"},
  };
  for (const TCase &test : cases) {
    TScratchDir dir;
    const fs::path film = dir.Write("film.srt", kFilm);
    TWindowUnderTest window;
    for (const auto &[name, value] : test.choices) {
      Choose(window.Form().OptionsWindow(), name, value);
    }
    window.m_picker.m_answers.push_back(film.string());
    window.Form().m_loadButton->click();
    window.m_sink.m_messages.clear();
    window.Form().m_generateButton->click();
    QVERIFY(!window.Form().JobRunning());
    QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
    QVERIFY2(window.m_sink.m_messages.front().find(test.said) != std::string::npos,
             window.m_sink.m_messages.front().c_str());
    QCOMPARE(NamesIn(dir.Path()), std::set<std::string>{"film.srt"});
  }
}

void TOptionsWindowTest::OptionsOfAnotherFormatAreGreyed() {
  TWindowUnderTest window;
  TOptionsWindow &options = window.Form().OptionsWindow();
  QVERIFY(!options.Control("--resolution")->isEnabled());
  QVERIFY(options.Control("--keep-job-folder")->isEnabled());
  Choose(options, "--format", "sup");
  QVERIFY(options.Control("--resolution")->isEnabled());
  QVERIFY(!options.Control("--keep-job-folder")->isEnabled());
  QVERIFY(!options.Control("--png")->isEnabled());
  QVERIFY(!options.Control("--box-color")->isEnabled());
  Choose(options, "--box", "line");
  QVERIFY(options.Control("--box-color")->isEnabled());
  Choose(options, "--resolution", "720");
  // Back at a VobSub pair, the Blu-ray frame stays chosen but is not given.
  Choose(options, "--format", "vobsub");
  const std::vector<std::string> words = window.Form().JobWords(false);
  QVERIFY(std::find(words.begin(), words.end(), "--resolution") == words.end());
}

// Each set of choices in the window writes the bytes that the command line writes for the same
// options, every result file compared.
void TOptionsWindowTest::OptionSetsGiveTheCommandLinesBytes() {
  struct TCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> choices; // in the order the user sets them
    std::vector<std::string> words;                           // the command line's
    bool longEntry = false;
    std::string saveAs; // the save dialog's answer, in the film's folder; empty: Converted
  };
  const TCase cases[] = {
      {"defaults", {}, {}, false, ""},
      {"Blu-ray 720",
       {{"--format", "sup"}, {"--resolution", "720"}},
       {"--format", "sup", "--resolution", "720"},
       false,
       ""},
      {"Blu-ray four colours",
       {{"--format", "sup"}, {"--colours", "4"}},
       {"--format", "sup", "--colours", "4"},
       false,
       ""},
      {"spumux", {{"--format", "spumux"}}, {"--format", "spumux"}, false, ""},
      {"BDN 32-bit", {{"--format", "bdn"}, {"--png", "32"}}, {"--format", "bdn", "--png", "32"}, false, ""},
      {"16:9 forced", {{"--aspect", "16:9"}, {"--forced", "1"}}, {"--aspect", "16:9", "--forced"}, false, ""},
      {"honour", {{"--markup", "honour"}}, {"--markup", "honour"}, false, ""},
      {"keep", {{"--markup", "keep"}}, {"--markup", "keep"}, false, ""},
      {"wrap", {{"--wrap", "1"}}, {"--wrap"}, true, ""},
      {"top left", {{"--align", "7"}, {"--margin-h", "40"}}, {"--align", "7", "--margin-h", "40"}, false, ""},
      {"BDN drop-frame NTSC",
       {{"--fps", "29970"}, {"--format", "bdn"}, {"--drop-frame", "1"}},
       {"--fps", "29970", "--format", "bdn", "--drop-frame"},
       false,
       ""},
      {"shadow and line boxes",
       {{"--shadow", "2"}, {"--box", "line"}, {"--box-padding", "6"}},
       {"--shadow", "2", "--box", "line", "--box-padding", "6"},
       false,
       ""},
      {"box of its own colour on Blu-ray",
       {{"--format", "sup"}, {"--box", "block"}, {"--box-color", "203040"}, {"--box-opacity", "60"}},
       {"--format", "sup", "--box", "block", "--box-color", "203040", "--box-opacity", "60"},
       false,
       ""},
      {"shadow colour on BDN",
       {{"--format", "bdn"}, {"--shadow", "3"}, {"--shadow-color", "402010"}},
       {"--format", "bdn", "--shadow", "3", "--shadow-color", "402010"},
       false,
       ""},
      {"two lines at most", {{"--wrap", "1"}, {"--max-lines", "2"}}, {"--wrap", "--max-lines", "2"}, true, ""},
      {"job folder", {{"--keep-job-folder", "1"}}, {"--keep-job-folder"}, false, ""},
      {"named", {{"--format", "sup"}}, {"--format", "sup", "--out", "film"}, false, "film.sup"},
  };
  for (const TCase &test : cases) {
    TScratchDir dir;
    const fs::path film = dir.Write("film.srt", std::string(kFilm) + (test.longEntry ? kLongEntry : ""));
    const std::set<std::string> inputs = {"film.srt"};
    {
      TWindowUnderTest window;
      TOptionsWindow &options = window.Form().OptionsWindow();
      for (const auto &[name, value] : test.choices) {
        if (name == "--fps") {
          Pick(window.Form().m_frameRateList, QString::fromStdString(value)); // the main window's own list
        } else {
          Choose(options, name, value);
        }
      }
      window.Form().show();
      QVERIFY(QTest::qWaitForWindowExposed(&window.Form()));
      window.m_picker.m_answers.push_back(film.string());
      window.Form().m_loadButton->click();
      if (!test.saveAs.empty()) {
        window.m_picker.m_answers.push_back((dir.Path() / test.saveAs).string());
        options.m_chooseOutputButton->click();
      }
      QVERIFY2(GenerateAndWait(window), test.what);
      QVERIFY2(window.Form().SubtitleReady() || window.m_sink.m_messages.back().find("All Done") == 0, test.what);
    }
    const std::map<std::string, std::string> fromWindow = FilesIn(dir.Path(), inputs);
    QVERIFY2(!fromWindow.empty(), test.what);
    RemoveResults(dir.Path(), inputs);
    std::vector<std::string> words = test.words;
    for (std::string &word : words) {
      if (word == "film") {
        word = (dir.Path() / "film").string();
      }
    }
    const TRunResult cli = RunCli(ConvertWords(film.string(), words));
    QVERIFY2(cli.exitCode == 0, (std::string(test.what) + ": " + cli.err).c_str());
    const std::map<std::string, std::string> fromCli = FilesIn(dir.Path(), inputs);
    QCOMPARE(fromWindow.size(), fromCli.size());
    for (const auto &[name, bytes] : fromCli) {
      QVERIFY2(fromWindow.count(name), (std::string(test.what) + ": the window wrote no " + name).c_str());
      QVERIFY2(fromWindow.at(name) == bytes, (std::string(test.what) + ": " + name + " differs").c_str());
    }
  }
}

// Further tracks of the window go into the pair as --track puts them there, the language taken
// from the file's name.
void TOptionsWindowTest::TwoTracksGiveTheCommandLinesPair() {
  TScratchDir dir;
  const fs::path first = dir.Write("film.srt", kFilm);
  const fs::path second =
      dir.Write("film.fr.srt", "1\r\n00:00:02,000 --> 00:00:05,000\r\nBonjour la Cr\xc3\xa8te\r\n\r\n");
  const std::set<std::string> inputs = {"film.srt", "film.fr.srt"};
  {
    TWindowUnderTest window;
    TOptionsWindow &options = window.Form().OptionsWindow();
    window.m_picker.m_answers = {second.string(), std::nullopt};
    options.m_addTracksButton->click();
    QCOMPARE(options.m_tracksTable->rowCount(), 1);
    QCOMPARE(options.m_tracksTable->item(0, 1)->text(), QStringLiteral("fr"));
    window.Form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.Form()));
    window.m_picker.m_answers.push_back(first.string());
    window.Form().m_loadButton->click();
    QVERIFY(GenerateAndWait(window));
  }
  const std::map<std::string, std::string> fromWindow = FilesIn(dir.Path(), inputs);
  QVERIFY(fromWindow.at("Converted.idx").find("id: fr, index: 1") != std::string::npos);
  RemoveResults(dir.Path(), inputs);
  const TRunResult cli =
      RunCli({"convert", "--track", "el=" + first.string(), "--track", second.string(), "--method", "two-palettes"});
  QVERIFY2(cli.exitCode == 0, cli.err.c_str());
  QVERIFY(FilesIn(dir.Path(), inputs) == fromWindow);
}

// A further track is read and fitted on its own: one too wide for the frame, one no reader takes,
// or one with a language code that is none refuses the job naming its file (and the entry), and
// nothing is written.
void TOptionsWindowTest::RefusedTrackNamesItsFile() {
  struct TCase {
    const char *name;
    std::string bytes;
    const char *lang; // typed into the list; null: as its name gives it
    const char *said; // in the message, after the file's name
  };
  const TCase cases[] = {
      {"film.de.srt", kLongEntry, nullptr, ": entry 1 ("},
      {"film.de.txt", "no subtitle here\r\n", nullptr, "Unsupported Subtitle Format"},
      {"film.de.srt", kFilm, "EN", "'EN' is given"},
  };
  for (const TCase &test : cases) {
    TScratchDir dir;
    const fs::path first = dir.Write("film.srt", kFilm);
    const fs::path track = dir.Write(test.name, test.bytes);
    TWindowUnderTest window;
    TOptionsWindow &options = window.Form().OptionsWindow();
    options.AddExtraTracks({track.string()});
    if (test.lang != nullptr) {
      options.m_tracksTable->item(0, 1)->setText(QString::fromLatin1(test.lang));
    }
    window.m_picker.m_answers.push_back(first.string());
    window.Form().m_loadButton->click();
    window.m_sink.m_messages.clear();
    window.Form().m_generateButton->click();
    QVERIFY(!window.Form().JobRunning());
    QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
    const std::string &said = window.m_sink.m_messages.front();
    QVERIFY2(said.find(track.string()) != std::string::npos && said.find(test.said) != std::string::npos, said.c_str());
    QCOMPARE(NamesIn(dir.Path()), (std::set<std::string>{"film.srt", test.name}));
  }
}

// Three files dropped together are converted one after the other with the choices made, each
// named after itself as convert --name-after-input names them; the one that does not fit is
// refused with its reason, and one message sums up.
void TOptionsWindowTest::DroppedFilesAreConvertedInTurn() {
  TScratchDir dir;
  const std::vector<fs::path> films = {dir.Write("a.srt", kFilm), dir.Write("b.en.srt", kFilm),
                                       dir.Write("c.srt", kLongEntry)};
  const std::set<std::string> inputs = {"a.srt", "b.en.srt", "c.srt"};
  QList<QUrl> urls;
  for (const fs::path &film : films) {
    urls << QUrl::fromLocalFile(QString::fromStdString(film.string()));
  }
  {
    TWindowUnderTest window;
    TMainWindow &form = window.Form();
    Choose(form.OptionsWindow(), "--format", "sup");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QSignalSpy finished(&form, &TMainWindow::JobFinished);
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QVERIFY(form.JobRunning());
    QVERIFY(finished.wait(60000));
    QCOMPARE(window.m_sink.m_messages,
             std::vector<std::string>{"2 of 3 files converted.\rNot converted:\r" + films[2].string() +
                                      "\rMore options lists each file's state."});
    const TQueueView &queue = form.OptionsWindow().Queue();
    QCOMPARE(queue.RowCount(), 3);
    QCOMPARE(queue.State(0), TQueueState::Done);
    QCOMPARE(queue.Details(0), std::string("a.sup"));
    QCOMPARE(queue.Details(1), std::string("b.en.sup"));
    QCOMPARE(queue.State(2), TQueueState::Refused);
    const std::string refused = queue.Details(2);
    QVERIFY2(refused.find(films[2].string() + ": entry 1 (") == 0 && refused.find("680") != std::string::npos,
             refused.c_str());
    // The table names each file and says its state; the whole reason is in its tip and in the
    // details box of the selected row.
    QCOMPARE(queue.m_table->item(2, TQueueView::kFileColumn)->text(), QStringLiteral("c.srt"));
    QCOMPARE(queue.m_table->item(2, TQueueView::kFileColumn)->toolTip(), QString::fromStdString(films[2].string()));
    QCOMPARE(queue.m_table->item(2, TQueueView::kStateColumn)->text(), QStringLiteral("refused"));
    QVERIFY(queue.m_table->item(2, TQueueView::kDetailsColumn)
                ->toolTip()
                .contains(QString::fromStdString(refused).toHtmlEscaped()));
    QCOMPARE(queue.m_table->item(0, TQueueView::kProgressColumn)->text(), QStringLiteral("100 %"));
    QCOMPARE(queue.m_overallBar->value(), queue.m_overallBar->maximum());
    queue.m_table->setCurrentCell(2, 0);
    QVERIFY(queue.m_detailsBox->toPlainText().contains(QString::fromStdString(refused)));
    // Open results folder opens the folder of the selected row's results.
    std::vector<std::string> opened;
    form.OptionsWindow().Queue().m_openFolder = [&opened](const std::string &folder) { opened.push_back(folder); };
    queue.m_table->setCurrentCell(0, 0);
    queue.m_openFolderButton->click();
    QCOMPARE(opened, std::vector<std::string>{dir.Path().string()});
  }
  const std::map<std::string, std::string> fromWindow = FilesIn(dir.Path(), inputs);
  QCOMPARE(fromWindow.size(), std::size_t(2));
  RemoveResults(dir.Path(), inputs);
  const TRunResult cli = RunCli({"convert", films[0].string(), films[1].string(), films[2].string(),
                                 "--name-after-input", "--format", "sup", "--method", "two-palettes"});
  QCOMPARE(cli.exitCode, 1);
  QVERIFY(FilesIn(dir.Path(), inputs) == fromWindow);
}

// Stop while the first of three files is converted: that file's job removes what it wrote, the
// others are not started, and each says so.
void TOptionsWindowTest::StopEndsTheQueueAfterTheCurrentFile() {
  TScratchDir dir;
  const std::string film = LongSubRip(3000);
  const std::vector<std::string> files = {dir.Write("a.srt", film).string(), dir.Write("b.srt", film).string(),
                                          dir.Write("c.srt", film).string()};
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QSignalSpy finished(&form, &TMainWindow::JobFinished);
  window.m_picker.m_answers = {files[0], files[1], files[2], std::nullopt};
  form.OptionsWindow().m_convertSeveralButton->click();
  QVERIFY(form.JobRunning());
  QCOMPARE(form.m_generateButton->text(), QStringLiteral("&Stop"));
  // Nothing that would change the queue's work can be chosen meanwhile.
  QVERIFY(!form.OptionsWindow().Control("--format")->isEnabled());
  QVERIFY(!form.OptionsWindow().m_convertSeveralButton->isEnabled());
  QTest::mouseClick(form.m_generateButton, Qt::LeftButton);
  QVERIFY(finished.wait(60000));
  QCOMPARE(NamesIn(dir.Path()), (std::set<std::string>{"a.srt", "b.srt", "c.srt"}));
  QCOMPARE(window.m_sink.m_messages.size(), std::size_t(1));
  QVERIFY(window.m_sink.m_messages.front().find("Stopped. 0 of 3 files converted.") == 0);
  const TQueueView &queue = form.OptionsWindow().Queue();
  QCOMPARE(queue.State(0), TQueueState::Stopped);
  QCOMPARE(queue.Details(0), std::string("what it had written was removed"));
  QCOMPARE(queue.State(2), TQueueState::Stopped);
  QCOMPARE(queue.Details(2), std::string("before it started"));
  QCOMPARE(form.m_generateButton->text(), QStringLiteral("&Generate VobSub"));
  QVERIFY(form.OptionsWindow().Control("--format")->isEnabled());
}

// A folder chosen for the queue's results takes them all, each named after its file, as
// convert --out-dir names them; "Beside each file" goes back to the files' own folders.
void TOptionsWindowTest::SeveralFilesGoIntoTheChosenFolder() {
  TScratchDir dir;
  const fs::path out = dir.Path() / "results";
  fs::create_directories(out);
  const std::vector<std::string> files = {dir.Write("a.srt", kFilm).string(), dir.Write("b.fr.srt", kFilm).string()};
  {
    TWindowUnderTest window;
    TMainWindow &form = window.Form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TOptionsWindow &options = form.OptionsWindow();
    QVERIFY(!options.m_batchBesideButton->isEnabled());
    window.m_picker.m_answers = {out.string()};
    options.m_batchFolderButton->click();
    QCOMPARE(options.m_batchFolderLabel->text(), QString::fromStdString("Results in " + out.string()));
    QVERIFY(options.m_batchBesideButton->isEnabled());
    QSignalSpy finished(&form, &TMainWindow::JobFinished);
    window.m_picker.m_answers = {files[0], files[1], std::nullopt};
    options.m_convertSeveralButton->click();
    QVERIFY(finished.wait(60000));
    options.m_batchBesideButton->click();
    QCOMPARE(options.m_batchFolderLabel->text(), QStringLiteral("Results beside each file"));
  }
  QCOMPARE(NamesIn(dir.Path()), (std::set<std::string>{"a.srt", "b.fr.srt", "results"}));
  const std::map<std::string, std::string> fromWindow = FilesIn(out, {});
  QCOMPARE(fromWindow.size(), std::size_t(4));
  QVERIFY(fromWindow.count("b.fr.idx") == 1);
  fs::remove_all(out);
  // A file whose name gives no language: the window labels it with its own default, el, while the
  // command line writes it undetermined unless --lang says otherwise.
  const TRunResult cli =
      RunCli({"convert", files[0], "--lang", "el", "--out-dir", out.string(), "--method", "two-palettes"});
  QCOMPARE(cli.exitCode, 0);
  QCOMPARE(RunCli({"convert", files[1], "--out-dir", out.string(), "--method", "two-palettes"}).exitCode, 0);
  QVERIFY(FilesIn(out, {}) == fromWindow);
}

// With wrapping on, the entry list shows each entry as re-flowed, and again after a font change
// re-flows it otherwise.
void TOptionsWindowTest::TheEntryListShowsTheLinesAsReflowed() {
  TScratchDir dir;
  const fs::path film = dir.Write("film.srt", kLongEntry);
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  Choose(form.OptionsWindow(), "--wrap", "1");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  window.m_picker.m_answers.push_back(film.string());
  form.m_loadButton->click();
  QCOMPARE(form.m_entryList->count(), 1);
  const QString atDefault = form.m_entryList->item(0)->text();
  QCOMPARE(atDefault.count(QLatin1Char('|')), 1);
  Pick(form.m_fontSizeList, QStringLiteral("28"));
  const QString larger = form.m_entryList->item(0)->text();
  QVERIFY2(larger.count(QLatin1Char('|')) == 2, qPrintable(atDefault + QStringLiteral(" / ") + larger));
  QVERIFY(larger.startsWith(QStringLiteral("00:00:07,000  A line")));
}

// The choices go into the settings file's own section and come back at the next start; a file
// of today's build, without that section, loads every control as before with the defaults.
void TOptionsWindowTest::ChoicesAreKeptAndTodaysFilesStillLoad() {
  TScratchDir dir;
  const fs::path ini = dir.Path() / TSettingsStore::kFileName;
  fs::copy_file(DataDir() / "app" / "settings-every-control.ini", ini);
  {
    TSettingsStore store(ini);
    TWindowUnderTest window(&store);
    window.Form().show();
    // The markup box of that file is the markup option's honour.
    QCOMPARE(window.Form().OptionChoices().Words(), (std::vector<std::string>{"--markup", "honour"}));
    QCOMPARE(window.Form().m_fontSizeList->currentText(), QStringLiteral("28"));
    Choose(window.Form().OptionsWindow(), "--format", "sup");
    Choose(window.Form().OptionsWindow(), "--resolution", "576");
    Choose(window.Form().OptionsWindow(), "--wrap", "1");
    window.Form().close();
  }
  const std::string text = ReadBytes(ini);
  for (const char *line : {"[Options]\r\n", "format=sup\r\n", "resolution=576\r\n", "wrap=1\r\n", "forced=0\r\n",
                           "markup=honour\r\n", "ComboBox6_ItemIndex=13\r\n"}) {
    QVERIFY2(text.find(line) != std::string::npos, text.c_str());
  }
  TSettingsStore store(ini);
  TWindowUnderTest window(&store);
  window.Form().show();
  QCOMPARE(window.Form().OptionChoices().Words(),
           (std::vector<std::string>{"--wrap", "--markup", "honour", "--format", "sup", "--resolution", "576"}));
  QCOMPARE(qobject_cast<QComboBox *>(window.Form().OptionsWindow().Control("--format"))->currentText(),
           QStringLiteral("Blu-ray stream (.sup)"));
  window.Form().close();
  // Values no option takes are left aside, each option keeping what it had.
  std::string garbled = ReadBytes(ini);
  for (const auto &[from, to] : {std::pair{"format=sup", "format=dvd"}, std::pair{"resolution=576", "resolution=999"},
                                 std::pair{"wrap=1", "wrap=no"}, std::pair{"forced=0", "forced=yes"}}) {
    garbled.replace(garbled.find(from), std::string(from).size(), to);
  }
  dir.Write(TSettingsStore::kFileName, garbled);
  TSettingsStore garbledStore(ini);
  TWindowUnderTest again(&garbledStore);
  again.Form().show();
  QCOMPARE(again.Form().OptionChoices().Words(), (std::vector<std::string>{"--markup", "honour", "--forced"}));
}

// The sample is drawn as the job would draw it: squeezed to three quarters for 16:9, at the top
// for alignment 8, with the shadow, on the Blu-ray frame scaled into the preview's.
void TOptionsWindowTest::PreviewDrawsWhatTheOptionsWillWrite() {
  TWindowUnderTest window;
  TMainWindow &form = window.Form();
  const QRect plain = form.m_subtitlePreview->geometry();
  Choose(form.OptionsWindow(), "--aspect", "16:9");
  const QRect squeezed = form.m_subtitlePreview->geometry();
  QVERIFY2(squeezed.width() < plain.width() * 0.85 && squeezed.width() > plain.width() * 0.65,
           qPrintable(QStringLiteral("%1 then %2").arg(plain.width()).arg(squeezed.width())));
  Choose(form.OptionsWindow(), "--align", "8");
  QVERIFY(form.m_subtitlePreview->geometry().top() < plain.top() / 2);
  Choose(form.OptionsWindow(), "--align", "2");
  Choose(form.OptionsWindow(), "--aspect", "4:3");
  QCOMPARE(form.m_subtitlePreview->geometry(), plain);
  // A shadow reaches further down and right; a box takes its padding around the text.
  Choose(form.OptionsWindow(), "--shadow", "4");
  const QRect shadowed = form.m_subtitlePreview->geometry();
  QVERIFY2(shadowed.width() >= plain.width() + 4 && shadowed.height() >= plain.height() + 4,
           qPrintable(QStringLiteral("%1x%2 for %3x%4")
                          .arg(shadowed.width())
                          .arg(shadowed.height())
                          .arg(plain.width())
                          .arg(plain.height())));
  Choose(form.OptionsWindow(), "--shadow", "0");
  QCOMPARE(form.m_subtitlePreview->geometry(), plain);
  // A Blu-ray frame of 1920 x 1080 (or 1280 x 720) is shown at its own proportions, as wide as
  // the preview's frame: the stream's picture at that one scale, its text as wide as on a 16:9
  // screen and not squeezed.
  for (const int lines : {1080, 720}) {
    Choose(form.OptionsWindow(), "--format", "sup");
    Choose(form.OptionsWindow(), "--resolution", std::to_string(lines));
    const TSupFrame frame = SupFrameOfLines(lines).value();
    const TSubtitlePicture stream =
        DrawSubtitlePicture(kSampleLine1, kSampleLine2, ScaledRenderSettings(form.CurrentRenderSettings(), lines));
    const double scale = double(kFrameWidth) / frame.width;
    const QRect bluRay = form.m_subtitlePreview->geometry();
    const double wide = stream.picture.width() * scale;
    const double high = stream.picture.height() * scale;
    QVERIFY2(std::abs(bluRay.width() - wide) <= wide * 0.02 && std::abs(bluRay.height() - high) <= high * 0.02 + 1,
             qPrintable(QStringLiteral("%1 lines: %2x%3 for %4x%5")
                            .arg(lines)
                            .arg(bluRay.width())
                            .arg(bluRay.height())
                            .arg(wide)
                            .arg(high)));
    // Inside the band that the 16:9 frame takes in the middle of the preview's.
    const int band = qRound(frame.height * scale);
    QVERIFY(bluRay.bottom() <= plain.bottom() && bluRay.bottom() >= plain.bottom() - (576 - band));
  }
}

// The wheel turned over every list and number box of the rows, as when scrolling them, changes no
// choice and no word of the job; a box the user clicked into takes it.
void TOptionsWindowTest::TheWheelOverTheRowsChangesNothing() {
  TWindowUnderTest window;
  TOptionsWindow &options = window.Form().OptionsWindow();
  options.show();
  const std::vector<std::string> before = window.Form().JobWords(true);
  const auto wheel = [](QWidget *control) {
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(control, &event);
  };
  int turned = 0;
  for (const TOptionDeclaration *option : OptionsOf(TOptionCommand::Convert)) {
    QWidget *control = options.Control(option->name);
    if (control != nullptr && (qobject_cast<QComboBox *>(control) || qobject_cast<QSpinBox *>(control))) {
      wheel(control);
      ++turned;
    }
  }
  QVERIFY(turned >= 5);
  QVERIFY(window.Form().JobWords(true) == before);
  auto *format = qobject_cast<QComboBox *>(options.Control("--format"));
  QVERIFY(format != nullptr);
  QCOMPARE(format->currentIndex(), 0);
  format->setFocus();
  QVERIFY(format->hasFocus() || !QGuiApplication::focusWindow());
  if (format->hasFocus()) {
    wheel(format);
    QCOMPARE(format->currentIndex(), 1);
  }
}

// Generate and the language's label say the chosen format; a file whose name carries a language
// is generated in that language, as the command line makes it.
void TOptionsWindowTest::TheMainWindowFollowsTheFormatAndTheFilesName() {
  TScratchDir dir;
  const fs::path film = dir.Write("film.en.srt", kFilm);
  TWindowUnderTest window;
  TOptionsWindow &options = window.Form().OptionsWindow();
  const struct {
    const char *format;
    const char *caption;
  } cases[] = {{"sup", "&Generate Blu-ray stream"},
               {"bdn", "&Generate BDN script"},
               {"spumux", "&Generate spumux script"},
               {"vobsub", "&Generate VobSub"}};
  for (const auto &c : cases) {
    Choose(options, "--format", c.format);
    QCOMPARE(window.Form().m_generateButton->text(), QString::fromUtf8(c.caption));
  }
  QCOMPARE(window.Form().m_languageLabel->text(), QStringLiteral("&VobSub Lang "));
  window.Form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&window.Form()));
  window.m_picker.m_answers.push_back(film.string());
  window.Form().m_loadButton->click();
  QVERIFY(GenerateAndWait(window));
  QVERIFY(ReadBytes(dir.Path() / "Converted.idx").find("id: en, index: 0") != std::string::npos);
}

// A dialog opened while the user works in More options (kept above the main window) belongs to
// More options, so that it opens on top of it; otherwise to the main window.
void TOptionsWindowTest::DialogsOpenOverTheWindowTheUserWorksIn() {
  TWindowUnderTest window;
  window.Form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&window.Form()));
  window.Form().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window.Form()));
  QCOMPARE(DialogParent(&window.Form()), &window.Form());
  TOptionsWindow &options = window.Form().OptionsWindow();
  options.BringToFront();
  options.windowHandle()->requestActivate();
  QTRY_VERIFY(QGuiApplication::focusWindow() == options.windowHandle());
  QCOMPARE(DialogParent(&window.Form()), static_cast<QWidget *>(&options));
}

QTEST_MAIN(TOptionsWindowTest)
#include "OptionsWindowTest.moc"
