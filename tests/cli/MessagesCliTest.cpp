// quillcraft-cli tells the truth: no display needed, every refusal names file, place and reason,
// nothing that would be lost passes without a word, and a failed job leaves no result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char *const kTwoEntries =
    "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n";

std::string Cli() {
  const char *cli = std::getenv("QC_CLI");
  return cli ? cli : "quillcraft-cli";
}

bool Has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// Neither the pair nor the job folder: nothing that could pass for a result.
void ExpectNoResult(const fs::path &folder, const std::string &what) {
  for (const char *name : {"Converted.idx", "Converted.sub", "TempQuillcraft"}) {
    EXPECT_FALSE(fs::exists(folder / name)) << what << ": " << name;
  }
}

// A display that cannot be reached, or a platform that is not there, changes nothing: the
// command line draws offscreen.
TEST(CliEnvironment, EveryDrawingCommandRunsWithoutADisplay) {
  qctest::TScratchDir dir;
  const std::string input = dir.Write("film.srt", kTwoEntries).string();
  const std::string picture = (dir.Path() / "one.bmp").string();
  const std::string frame = (dir.Path() / "frame.png").string();
  const std::vector<std::vector<std::string>> environments = {
      {"DISPLAY=:97"},
      {"DISPLAY=", "WAYLAND_DISPLAY=wayland-97"},
      {"DISPLAY=nowhere.invalid:0", "QT_QPA_PLATFORM=xcb"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"check", input},
      {"render", input, "--entry", "1", "--out", picture},
      {"preview", "--sample", "--out", frame},
      {"convert", input},
  };
  for (const auto &environment : environments) {
    for (const auto &command : commands) {
      std::vector<std::string> args = environment;
      args.push_back(Cli());
      args.insert(args.end(), command.begin(), command.end());
      const qctest::TRunResult run = qctest::RunProgram("env", args);
      EXPECT_EQ(run.exitCode, 0) << environment.front() << " " << command.front() << "\n" << run.err;
    }
  }
  EXPECT_TRUE(fs::exists(dir.Path() / "Converted.sub"));
}

// Each refusal: the exit code, and on stderr the file, the line or entry, the designed text and
// the reason.
TEST(CliMessages, RefusalsNameFilePlaceTextAndReason) {
  qctest::TScratchDir dir;
  const std::string badTime = dir.Write("time.srt", "1\n99999999:00:01,000 --> 99999999:00:02,000\nHi\n").string();
  const std::string badFrame = dir.Write("frames.sub", "{1}{2}A\n{3}{four}B\n").string();
  const std::string lateMpl2 = dir.Write("late.mpl", "[10][20]ok\n[2147483648][2147483649]Hello\n").string();
  const std::string unknown = dir.Write("notes.doc", "Dear diary,\n00:00:01 is no time line\n").string();
  const std::string longField = dir.Write("long.sub", "{1}{2}A\n{" + std::string(100000, '7') + "x}{9}B\n").string();
  const std::string wide = dir.Write("wide.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(80, 'W') +
                                                     "\n\n2\n00:00:03,000 --> 00:00:04,000\nfits\n\n"
                                                     "3\n00:00:05,000 --> 00:00:06,000\nshort\n" +
                                                     std::string(90, 'M') + "\n\n")
                               .string();
  struct TCase {
    const char *what;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> parts;
  };
  const std::vector<TCase> cases = {
      {"SubRip time beyond the frames counted",
       {"dump", badTime},
       1,
       {badTime + ": line 2: '8999999910025' is not a valid integer value: the time is too large to count in frames"}},
      {"MPL2 time beyond the frames counted, quoted as written",
       {"dump", lateMpl2},
       1,
       {lateMpl2 + ": line 2: '[2147483648]' is too large a time: an MPL2 time counts tenths of a second"}},
      {"bad frame number",
       {"check", badFrame},
       1,
       {badFrame + ": line 2: 'four' is not a valid integer value: each line must start with {start frame}"}},
      {"bad frame number in convert", {"convert", badFrame}, 1, {badFrame + ": line 2: 'four' is not"}},
      {"long field cut to a readable length",
       {"dump", longField},
       1,
       {longField + ": line 2: '777", "... (100001 bytes)' is not a valid integer value"}},
      {"unsupported file",
       {"check", unknown},
       1,
       {unknown + ": Unsupported Subtitle Format !: it does not start with WEBVTT and no line of it is a SubRip time "
                  "line (00:00:01,000 --> "
                  "00:00:04,000), a MicroDVD line ({25}{100}text) or an MPL2 line ([10][40]text)"}},
      {"missing file",
       {"check", unknown + ".srt"},
       1,
       {unknown + ".srt: Cannot open subtitle file: No such file or directory"}},
      {"every too-wide entry in one pass",
       {"check", wide},
       1,
       {wide + ": entry 1 (00:00:01,000 --> 00:00:02,000): too wide", "entry 3 (00:00:05,000 --> 00:00:06,000)",
        "line 2 is ", "the 720-pixel frame takes lines narrower than 680", "\n  give --wrap",
        wide + ": 2 of 3 entries do not fit"}},
      {"too-wide entry in convert", {"convert", wide}, 1, {wide + ": entry 1 (", wide + ": entry 3 ("}},
      {"entry beyond the file",
       {"render", wide, "--entry", "9", "--out", (dir.Path() / "x.bmp").string()},
       1,
       {wide + ": There is no entry 9: the file has 3 entries"}},
      {"language code of digits",
       {"son2vobsub", badTime, "--palette", "p", "--pictures", ".", "--idx", "o.idx", "--lang", "12", "--height", "576",
        "--fps", "25"},
       2,
       {"--lang takes an ISO 639-1 or 639-2 code"}},
  };
  for (const TCase &c : cases) {
    const qctest::TRunResult run = qctest::RunCli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    for (const std::string &part : c.parts) {
      EXPECT_TRUE(Has(run.err, part)) << c.what << ": " << part << "\n" << run.err;
    }
    // A usage error prints the whole usage (about 2 KB); long input is 100,000 bytes.
    EXPECT_LT(run.err.size(), 2500u) << c.what << ": long input is cut";
  }
  EXPECT_TRUE(Has(qctest::RunCli({"check", wide}).err, "entry 2 (") == false) << "entry 2 fits";
}

// Text the pictures would not show is reported, entry by entry, and the check still passes.
TEST(CliMessages, WarningsForTextThatWouldBeLost) {
  qctest::TScratchDir dir;
  const std::string swallowed = dir.Write("swallowed.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne line\n"
                                                           "2\n00:00:03,000 --> 00:00:04,000\nKept\n\n"
                                                           "3\n00:00:05,000 --> 00:00:06,000\nA\nB\nC\n\n"
                                                           "4\n00:0x:07,000 --> 00:00:08,000\nBroken\n\n")
                                    .string();
  // U+10FFFD, a private character no font draws.
  const std::string glyphs = dir.Write("glyphs.sub", "{1}{2}Plain\n{3}{4}Snow \xf4\x8f\xbf\xbd man\n").string();
  struct TCase {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> parts;
  };
  const std::vector<TCase> cases = {
      {"a missing blank line takes nothing; a third line and a broken time line are named",
       {"check", swallowed},
       {swallowed + ": warning: lines 14 to 16 after entry 3 are neither entry numbers, time lines nor the text of "
                    "an entry; they are left out: '4', '00:0x:07,000 --> 00:00:08,000', 'Broken'",
        swallowed + ": warning: entry 3 (00:00:05,000 --> 00:00:06,000) has a third line, which is not drawn"}},
      {"font that is not installed",
       {"check", swallowed, "--font", "No Such Font Family"},
       {swallowed + ": warning: The font 'No Such Font Family' is not installed; '"}},
      {"character no installed font can draw",
       {"check", glyphs, "--font", "Liberation Sans"},
       {glyphs + ": warning: entry 2 (", "has a character no installed font can draw, U+10FFFD"}},
  };
  for (const TCase &c : cases) {
    const qctest::TRunResult run = qctest::RunCli(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.err;
    for (const std::string &part : c.parts) {
      EXPECT_TRUE(Has(run.err, part)) << c.what << ": " << part << "\n" << run.err;
    }
  }
}

// convert goes on after a failed input, names each failure and ends with a summary.
TEST(CliMessages, ConvertGoesOnAndSummarises) {
  qctest::TScratchDir dir;
  const std::string good = dir.Write("a/good.srt", kTwoEntries).string();
  const std::string bad = dir.Write("b/bad.srt", "1\n00:00:01,000 --> 999999999:00:02,000\nHi\n").string();
  const std::string missing = (dir.Path() / "c" / "missing.srt").string();
  const std::string alsoGood = dir.Write("d/also.srt", kTwoEntries).string();
  const qctest::TRunResult run = qctest::RunCli({"convert", good, bad, missing, alsoGood});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(fs::exists(dir.Path() / "a" / "Converted.sub"));
  EXPECT_TRUE(fs::exists(dir.Path() / "d" / "Converted.sub"));
  ExpectNoResult(dir.Path() / "b", "bad input");
  EXPECT_TRUE(Has(run.err, "bad.srt: line 2: '89999999910050' is not a valid integer value")) << run.err;
  EXPECT_TRUE(Has(run.err, "missing.srt: Cannot open subtitle file: No such file or directory")) << run.err;
  EXPECT_TRUE(Has(run.err, "convert: 2 of 4 files converted; not converted: " + bad + " " + missing)) << run.err;
}

// A job that would make a result missing entries, or could not measure a line, leaves nothing.
TEST(CliMessages, FailedJobsLeaveNoResult) {
  qctest::TScratchDir dir;
  const std::string unseen = dir.Write("unseen/film.srt", kTwoEntries).string();
  const std::string huge =
      dir.Write("huge/film.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(2000000, 'W') + "\n\n").string();
  struct TCase {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> parts;
  };
  const std::vector<TCase> cases = {
      {"every picture above the NTSC frame",
       {"convert", unseen, "--fps", "29970", "--offset", "500"},
       {unseen + ": entry 1 (00:00:01,001 --> 00:00:02,002): No VobSub was made: entries 1 and 2 would not be seen at "
                 "all: the picture of entry 1 lies at (",
        "wholly outside the 720 x 480 frame"}},
      {"a line of millions of characters",
       {"convert", huge},
       {huge + ": entry 1 (", "line 1 is more than 65535 pixels wide", "... (2000000 bytes)"}},
  };
  for (const TCase &c : cases) {
    const qctest::TRunResult run = qctest::RunCli(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.err;
    for (const std::string &part : c.parts) {
      EXPECT_TRUE(Has(run.err, part)) << c.what << ": " << part << "\n" << run.err;
    }
    EXPECT_FALSE(Has(run.out + run.err, "All Done!")) << c.what;
    EXPECT_LT(run.err.size(), 2500u) << c.what;
    ExpectNoResult(fs::path(c.args[1]).parent_path(), c.what);
  }
}

} // namespace
