// Every command's --json output read back as JSON and checked against docs/json-lines.schema.json;
// --quiet on a clean run; --help-json from the option table.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/job/OptionTable.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Two entries out of time order: converted with a warning.
const char *const kUnordered = "1\n00:00:05,000 --> 00:00:06,000\nlate\n\n2\n00:00:01,000 --> 00:00:02,000\nearly\n\n";
// Two entries in time order with short lines, so no command has a reason to warn or refuse.
const char *const kClean = "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n";

// Each line of the output as a JSON object; a line that is no object fails the test.
std::vector<QJsonObject> JsonLines(const std::string &out) {
  std::vector<QJsonObject> objects;
  std::istringstream lines(out);
  // A final line break gives no extra line here, but an empty line in the middle of the output is
  // read as one and fails the parse.
  for (std::string line; std::getline(lines, line);) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    // EXPECT and not ASSERT, since the fatal form returns without a value and does not compile in
    // a function that returns one.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_TRUE(document.isObject()) << line;
    // A line that failed still adds an empty object, so positions keep matching the output's
    // lines, and Events passes over it because its event reads as "".
    objects.push_back(document.object());
  }
  return objects;
}

// Keeps the order of the output, so index 0 is the earliest event of that kind. The name must
// match in full.
std::vector<QJsonObject> Events(const std::vector<QJsonObject> &lines, const char *event) {
  std::vector<QJsonObject> found;
  for (const QJsonObject &line : lines) {
    if (line["event"].toString() == QLatin1String(event)) {
      found.push_back(line);
    }
  }
  return found;
}

// Every line valid against the documented schema (when Python's jsonschema is installed).
void ExpectSchemaHolds(const qctest::TScratchDir &dir, const std::string &out) {
  // Without Python or its jsonschema module the check is left out and the test goes on with its
  // other expectations. The order of the two conditions keeps python3 from being started where it
  // is not installed.
  if (!qctest::HaveProgram("python3") || qctest::RunProgram("python3", {"-c", "import jsonschema"}).exitCode != 0) {
    return;
  }
  // This adds lines.json to the caller's scratch folder, so a test that lists the folder has to do
  // so before calling here.
  const fs::path lines = dir.Write("lines.json", out);
  const fs::path schema = fs::path(QC_SOURCE_DIR) / "docs" / "json-lines.schema.json";
  // With -c, sys.argv[0] is "-c" itself, so the schema is argv[1] and the output argv[2]. The
  // first line that breaks the schema raises an exception, which ends Python with a nonzero status
  // and leaves the reason on stderr.
  const qctest::TRunResult check = qctest::RunProgram("python3", {"-c",
                                                                  "import json, sys, jsonschema\n"
                                                                  "schema = json.load(open(sys.argv[1]))\n"
                                                                  "for line in open(sys.argv[2]):\n"
                                                                  "    jsonschema.validate(json.loads(line), schema)\n",
                                                                  schema.string(), lines.string()});
  EXPECT_EQ(check.exitCode, 0) << check.err << "\n" << out;
}

// One input is converted with a warning and the other refused, so a single run has to give both
// kinds of event and still write the good file.
TEST(JsonLines, ConvertWithAWarningAndARefusal) {
  qctest::TScratchDir dir;
  const fs::path unordered = dir.Write("films/unordered.en.srt", kUnordered);
  const fs::path wide =
      dir.Write("films/wide.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(70, 'W') + "\n\n");
  const qctest::TRunResult run =
      qctest::RunCli({"convert", "--json", "--name-after-input", unordered.string(), wide.string()});
  // One refused file is enough for status 1, even though the other was converted.
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<QJsonObject> lines = JsonLines(run.out);
  // Fatal, because front() and back() below are undefined on an empty vector.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front()["event"].toString(), "start");
  EXPECT_EQ(lines.front()["version"].toInt(), 1);
  EXPECT_EQ(lines.front()["command"].toString(), "convert");

  const std::vector<QJsonObject> warnings = Events(lines, "warning");
  ASSERT_EQ(warnings.size(), 1u) << run.out;
  // Entry 2 is the one reported: it starts at 1 s, after an entry that starts at 5 s. The number
  // and time are those of the file, not of the sorted order.
  EXPECT_EQ(warnings[0]["entry"].toInt(), 2);
  EXPECT_EQ(warnings[0]["time"].toString(), "00:00:01,000 --> 00:00:02,000");
  EXPECT_TRUE(warnings[0]["text"].toString().contains("starts before the entry above it"));

  const std::vector<QJsonObject> written = Events(lines, "written");
  ASSERT_EQ(written.size(), 1u);
  // The .idx and the .sub, with the index first.
  EXPECT_EQ(written[0]["results"].toArray().size(), 2);
  EXPECT_EQ(written[0]["results"].toArray()[0].toString().toStdString(),
            (dir.Path() / "films/unordered.en.idx").string());
  // Both entries are drawn: the one out of order is warned about but not dropped.
  EXPECT_EQ(written[0]["pictures"].toInt(), 2);
  EXPECT_EQ(written[0]["languages"].toArray()[0].toString(), "en");
  // Only unordered.en.srt carries a language in its name; wide.srt gives no note.
  EXPECT_EQ(Events(lines, "note").size(), 1u) << "the language guessed from the name";

  const std::vector<QJsonObject> refusals = Events(lines, "refusal");
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0]["file"].toString().toStdString(), wide.string());
  EXPECT_EQ(refusals[0]["entry"].toInt(), 1);
  EXPECT_EQ(refusals[0]["time"].toString(), "00:00:01,000 --> 00:00:02,000");
  // The width depends on how the font draws 70 letters, so only a lower bound is tested, while the
  // limit is an exact number.
  EXPECT_GE(refusals[0]["width"].toInt(), 680);
  EXPECT_EQ(refusals[0]["limit"].toInt(), 680);
  EXPECT_TRUE(refusals[0]["fix"].toString().contains("--wrap"));

  const QJsonObject summary = lines.back();
  EXPECT_EQ(summary["event"].toString(), "summary");
  EXPECT_EQ(summary["files"].toInt(), 2);
  EXPECT_EQ(summary["converted"].toInt(), 1);
  EXPECT_EQ(summary["refused"].toArray()[0].toString().toStdString(), wide.string());
  // The refusal is an error: said on stderr too.
  EXPECT_NE(run.err.find(wide.string() + ": entry 1 ("), std::string::npos) << run.err;
  ExpectSchemaHolds(dir, run.out);
}

TEST(JsonLines, CheckVerifyAndDump) {
  qctest::TScratchDir dir;
  const fs::path clean = dir.Write("clean.srt", kClean);
  const fs::path wide =
      dir.Write("wide.srt", std::string(kClean) + "3\n00:00:05,000 --> 00:00:06,000\n" + std::string(70, 'W') + "\n\n");
  // Collects the output of all three commands so that one run of the schema check covers them.
  std::string all;

  const qctest::TRunResult check = qctest::RunCli({"check", "--json", wide.string()});
  EXPECT_EQ(check.exitCode, 1);
  const std::vector<QJsonObject> checked = JsonLines(check.out);
  ASSERT_EQ(Events(checked, "refusal").size(), 1u) << check.out;
  EXPECT_EQ(Events(checked, "refusal")[0]["entry"].toInt(), 3);
  // The total counts the refused entry too: two that fit and one too wide.
  EXPECT_EQ(checked.back()["entries"].toInt(), 3);
  EXPECT_EQ(checked.back()["tooWide"].toInt(), 1);
  EXPECT_FALSE(checked.back()["fit"].toBool());
  all += check.out;

  // Tests two spellings at once: the value joined with "=", and the rate as a fraction instead of
  // thousandths.
  const qctest::TRunResult dump = qctest::RunCli({"dump", "--json", "--fps=24000/1001", clean.string()});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  const std::vector<QJsonObject> dumped = JsonLines(dump.out);
  const std::vector<QJsonObject> entries = Events(dumped, "entry");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1]["entry"].toInt(), 2);
  // 3 × 24000 / 1001 is 71.93, rounded to 72; at 25 fps it would be 75, so this also shows that
  // the option was taken.
  EXPECT_EQ(entries[1]["startFrame"].toInt(), 72); // 3 s at 23.976
  EXPECT_EQ(entries[1]["lines"].toArray()[0].toString(), "World");
  EXPECT_EQ(dumped.back()["fps"].toString(), "23.976");
  all += dump.out;

  // A finding: the pair's index names a sub-picture beyond its stream.
  const std::string base = (dir.Path() / "pair").string();
  // Verify needs a pair that is sound before it is damaged, so a failure here ends the test.
  ASSERT_EQ(qctest::RunCli({"convert", clean.string(), "--out", base, "-q"}).exitCode, 0);
  std::string idx = qctest::ReadBytes(base + ".idx");
  // The last "filepos: " belongs to the second entry. The 9 skips the label, and nine digits
  // replace nine, so the rest of the index keeps its place. Read as hexadecimal, ff000 is
  // 1,044,480 bytes, far past the end of two short pictures.
  idx.replace(idx.rfind("filepos: ") + 9, 9, "0000ff000");
  // Only the index is written back; pair.sub stays as convert made it.
  dir.Write("pair.idx", idx);
  // The damaged pair and a missing file go into one run, to show that the second is still reported
  // after findings in the first.
  const qctest::TRunResult verify =
      qctest::RunCli({"verify", "--json", base + ".idx", (dir.Path() / "missing.sup").string()});
  EXPECT_EQ(verify.exitCode, 1);
  const std::vector<QJsonObject> verified = JsonLines(verify.out);
  const std::vector<QJsonObject> findings = Events(verified, "finding");
  // One damaged offset may break more than one rule, so the number of findings is left open.
  ASSERT_FALSE(findings.empty()) << verify.out;
  EXPECT_FALSE(findings[0]["rule"].toString().isEmpty());
  EXPECT_EQ(findings[0]["profile"].toString(), "player");
  EXPECT_EQ(Events(verified, "error").size(), 1u) << "the missing file";
  // One summary for the whole run, not one per file.
  EXPECT_EQ(Events(verified, "summary").size(), 1u);
  all += verify.out;
  ExpectSchemaHolds(dir, all);
}

TEST(QuietAndHelpJson, QuietPrintsNothingOnACleanRunAndTheHelpJsonHoldsTheTable) {
  qctest::TScratchDir dir;
  const fs::path clean = dir.Write("film.en.srt", kClean);
  // The order matters: verify reads the Converted.idx that the first run writes beside its input.
  const std::vector<std::vector<std::string>> runs = {
      {"convert", "-q", clean.string()},
      {"check", "--quiet", clean.string()},
      {"dump", "-q", clean.string()},
      {"verify", "-q", (dir.Path() / "Converted.idx").string()},
  };
  for (const std::vector<std::string> &args : runs) {
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
    // For dump this means that -q holds back even the entries themselves.
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(run.err, "") << args[0];
  }

  const qctest::TRunResult help = qctest::RunCli({"--help-json"});
  ASSERT_EQ(help.exitCode, 0);
  // Output that is not JSON gives an empty object here, and the version check then fails with 0.
  const QJsonObject described = QJsonDocument::fromJson(QByteArray::fromStdString(help.out)).object();
  EXPECT_EQ(described["version"].toInt(), 1);
  std::size_t options = 0;
  for (const QJsonValue &command : described["commands"].toArray()) {
    options += static_cast<std::size_t>(command.toObject()["options"].toArray().size());
  }
  std::size_t declared = 0;
  // An option shared by several commands counts once for each of them, on both sides of the
  // comparison. Only the totals are compared, so a wrong name would not show here.
  for (const TOptionCommand command : kOptionCommands) {
    declared += OptionsOf(command).size();
  }
  EXPECT_EQ(options, declared) << "every command's every option, as the table declares them";
  EXPECT_TRUE(described["exitStatuses"].toObject().contains("128+N"));
}

// --video and --mux-into: the film's values and the Matroska file as events of their own.
TEST(JsonLines, ConvertForAVideoSaysWhatWasTakenAndMuxed) {
  if (!qctest::HaveProgram("ffmpeg") || !qctest::HaveProgram("ffprobe") || !qctest::HaveProgram("mkvmerge")) {
    GTEST_SKIP() << "FFmpeg or MKVToolNix is not installed (scripts/install-deps.sh)";
  }
  qctest::TScratchDir dir;
  const fs::path srt = dir.Write("film.en.srt", kClean);
  const fs::path video = dir.Path() / "film.mkv";
  // Five seconds of plain gray at 25 fps, long enough for the last subtitle, which ends at 4 s.
  ASSERT_EQ(
      qctest::RunProgram("ffmpeg", {"-v", "error", "-nostdin", "-f", "lavfi", "-i", "color=c=gray:s=720x576:r=25:d=5",
                                    "-c:v", "libx264", "-preset", "ultrafast", video.string()})
          .exitCode,
      0);
  // No --fps is given, so the rate in the events below can only come from the video.
  const qctest::TRunResult run =
      qctest::RunCli({"convert", "--json", srt.string(), "--video", video.string(), "--name-after-input", "--mux-into",
                      (dir.Path() / "subbed.mkv").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<QJsonObject> lines = JsonLines(run.out);
  const std::vector<QJsonObject> taken = Events(lines, "video");
  ASSERT_EQ(taken.size(), 1u) << run.out;
  EXPECT_EQ(taken[0]["rate"].toString(), "25/1");
  EXPECT_EQ(taken[0]["height"].toInt(), 576);
  // The rate 25/1 is reported as the option it stands for, in thousandths: 25 × 1000 = 25000.
  // Array equality also checks the order and that nothing else was taken.
  EXPECT_EQ(taken[0]["taken"].toArray(), QJsonArray({"--fps", "25000"}));
  const std::vector<QJsonObject> muxed = Events(lines, "muxed");
  ASSERT_EQ(muxed.size(), 1u) << run.out;
  EXPECT_EQ(muxed[0]["result"].toString().toStdString(), (dir.Path() / "subbed.mkv").string());
  ExpectSchemaHolds(dir, run.out);
}

} // namespace
