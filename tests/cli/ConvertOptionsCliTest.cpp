// quillcraft-cli convert options beyond the window's choices, every command's --help, and the
// refusal of a value an option does not take.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The two start times, 1 s and 3 s, and the count of two entries are what the first test looks for
// in the result, so a change here has to be carried over to its numbers. The second entry has two
// lines of text.
const char *const kTwoEntries = "1\n00:00:01,000 --> 00:00:02,500\nThe lighthouse\n\n"
                                "2\n00:00:03,000 --> 00:00:05,000\nhas been dark\nfor a week.\n\n";

// Start times (seconds) of the sub-pictures ffprobe reads from an index.
std::vector<double> ProbeStarts(const fs::path &idx) {
  // With csv=p=0 ffprobe prints the bare pts_time of each packet on its own line, so the output
  // for kTwoEntries reads as 1.000000 and 3.000000 and needs no further parsing.
  const qctest::TRunResult probe = qctest::RunProgram(
      "ffprobe", {"-v", "error", "-show_entries", "packet=pts_time", "-of", "csv=p=0", idx.string()});
  // An ASSERT macro returns without a value and so does not compile in a function that returns
  // one. A failed probe is recorded here and the function goes on, which is why callers assert the
  // size of the list before they index it.
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
  std::vector<double> starts;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    // std::stod throws on an empty string, so blank lines must not reach it.
    if (!line.empty()) {
      starts.push_back(std::stod(line));
    }
  }
  return starts;
}

TEST(ConvertOut, ThePairTakesTheBaseNameAndTwoInputsOfOneFolderNoLongerCollide) {
  qctest::TScratchDir dir;
  const fs::path first = dir.Write("films/one.srt", kTwoEntries);
  const fs::path second = dir.Write("films/two.srt", "1\n00:00:07,000 --> 00:00:08,000\nAlone\n\n");
  fs::create_directory(dir.Path() / "out");
  // The base name holds a dot on purpose: the result must be one.el.idx and one.el.sub, so ".el"
  // has to be kept as part of the name and not be replaced as if it were an extension.
  const fs::path base1 = dir.Path() / "out" / "one.el";
  const fs::path base2 = dir.Path() / "out" / "two";

  const qctest::TRunResult run1 = qctest::RunCli({"convert", first.string(), "--out", base1.string()});
  ASSERT_EQ(run1.exitCode, 0) << run1.err;
  const qctest::TRunResult run2 = qctest::RunCli({"convert", second.string(), "--out", base2.string()});
  ASSERT_EQ(run2.exitCode, 0) << run2.err;

  // The summary names both files of the pair with the full base path and counts one picture per
  // entry, hence 2 for kTwoEntries.
  EXPECT_NE(run1.out.find("wrote " + base1.string() + ".idx + " + base1.string() + ".sub (2 pictures)\n"),
            std::string::npos)
      << run1.out;
  // Without --out the pair is named Converted and lands beside the input, where two inputs of one
  // folder would share it. With --out, neither that name nor a job folder may appear there, nor a
  // temp.idx in the target folder.
  EXPECT_FALSE(fs::exists(dir.Path() / "films" / "Converted.idx"));
  EXPECT_FALSE(fs::exists(dir.Path() / "films" / "TempQuillcraft"));
  EXPECT_FALSE(fs::exists(dir.Path() / "out" / "temp.idx"));
  EXPECT_TRUE(fs::exists(base1.string() + ".sub"));
  EXPECT_TRUE(fs::exists(base2.string() + ".sub"));
  // The skip returns from the test at this point, so the checks above still count on a machine
  // without ffprobe; a failure among them is reported as a failure, not as a skip.
  if (!qctest::HaveProgram("ffprobe")) {
    GTEST_SKIP() << "ffprobe missing";
  }
  const std::vector<double> starts1 = ProbeStarts(base1.string() + ".idx");
  ASSERT_EQ(starts1.size(), 2u);
  EXPECT_NEAR(starts1[0], 1.0, 0.001);
  EXPECT_NEAR(starts1[1], 3.0, 0.001);
  // A single start at 7 s can come from the second input alone, which shows that each pair holds
  // the entries of its own file.
  const std::vector<double> starts2 = ProbeStarts(base2.string() + ".idx");
  ASSERT_EQ(starts2.size(), 1u);
  EXPECT_NEAR(starts2[0], 7.0, 0.001);
}

TEST(ConvertOut, RefusalsLeaveNothingBehind) {
  // In these cases exit code 2 stands for a command line that is wrong in itself, such as two
  // inputs with one --out, and 1 for a well-formed command that the files on disk rule out, such
  // as a missing folder.
  struct Case {
    const char *name;
    std::vector<std::string> extra; // after "convert"; <D> is the scratch folder
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"missing folder",
       {"<D>/film.srt", "--out", "<D>/nowhere/film"},
       1,
       "Cannot write <D>/nowhere/film: the folder <D>/nowhere does not exist"},
      {"folder is a file", {"<D>/film.srt", "--out", "<D>/film.srt/x"}, 1, "<D>/film.srt is not a folder"},
      {"no file name", {"<D>/film.srt", "--out", "<D>/"}, 2, "option --out takes a path and a file name"},
      {"two inputs",
       {"<D>/film.srt", "<D>/other/film.srt", "--out", "<D>/film"},
       2,
       "convert takes one FILE with it, not 2"},
      {"the input itself",
       {"<D>/input.sub", "--out", "<D>/input"},
       1,
       "<D>/input.sub would be overwritten by the result <D>/input.sub"},
  };
  for (const Case &c : cases) {
    // Each case gets a fresh folder, so a file left by one refusal cannot fail or hide the next.
    qctest::TScratchDir dir;
    dir.Write("film.srt", kTwoEntries);
    dir.Write("other/film.srt", kTwoEntries);
    const std::string frameBased = "{25}{50}Hello\n";
    // The base <D>/input yields <D>/input.sub, which is this very file, so the last case would
    // destroy its own source if it were not refused. The bytes are kept to compare afterwards.
    const fs::path input = dir.Write("input.sub", frameBased);
    // The scratch path is known only at run time, so both arguments and messages carry <D> until
    // here. The search restarts at the beginning after each replacement, which ends only because
    // the path put in does not itself contain <D>.
    const auto expand = [&](std::string text) {
      for (auto at = text.find("<D>"); at != std::string::npos; at = text.find("<D>")) {
        text.replace(at, 3, dir.Path().string());
      }
      return text;
    };
    std::vector<std::string> args = {"convert"};
    for (const std::string &word : c.extra) {
      args.push_back(expand(word));
    }
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
    // The message is searched for as a part of the error output, so text before or after it does
    // not matter.
    EXPECT_NE(run.err.find(expand(c.message)), std::string::npos) << c.name << "\n" << run.err;
    // This runs for all the cases, not just the one that aims at the input: after any refusal
    // input.sub must hold the same bytes, with no index beside it and no job folder left over.
    EXPECT_EQ(qctest::ReadBytes(input), frameBased) << c.name;
    EXPECT_FALSE(fs::exists(dir.Path() / "input.idx")) << c.name;
    EXPECT_FALSE(fs::exists(dir.Path() / "film.idx")) << c.name;
    EXPECT_FALSE(fs::exists(dir.Path() / "TempQuillcraft")) << c.name;
  }
}

TEST(CommandHelp, EveryOptionOfEveryCommandWithItsDefault) {
  // The leading space lets the list be appended to the options before it, as in "--entry --out" +
  // render. Where it stands alone, for check, the stream extraction below skips the space.
  const std::string render =
      " --fps --font --size --charset --style --outline --offset --line-gap --aspect --wrap --markup";
  const struct {
    const char *command;
    std::string options;
  } commands[] = {
      {"dump", "--fps"},
      {"check", render},
      {"render", "--entry --out" + render},
      {"preview", "--entry --sample --out --frame-picture" + render},
      {"convert", "--format --resolution --out --lang --track --method --text-color --antialias-color --outline-color "
                  "--forced --keep-job-folder" +
                      render},
      {"son2vobsub", "--palette --pictures --idx --lang --height --fps"},
  };
  for (const auto &c : commands) {
    const qctest::TRunResult run = qctest::RunCli({c.command, "--help"});
    EXPECT_EQ(run.exitCode, 0) << c.command;
    // rfind with position 0 can match only at the very start of the text, so this tests for a
    // prefix without searching the rest of the output.
    EXPECT_EQ(run.out.rfind(std::string("usage: quillcraft-cli ") + c.command, 0), 0u) << run.out;
    std::istringstream names(c.options);
    for (std::string name; names >> name;) {
      // The option starts a line of the option list, and that entry gives its default.
      const std::regex entry("\n  " + name + R"(( [^\n]*)?(\n {20,}[^\n]*)*\((default|required))");
      EXPECT_TRUE(std::regex_search(run.out, entry)) << c.command << " " << name << "\n" << run.out;
    }
  }
  // The test writes no film.srt: -h has to win over the FILE before it, and its text must be the
  // same as that of --help.
  const qctest::TRunResult shortForm = qctest::RunCli({"convert", "film.srt", "-h"});
  EXPECT_EQ(shortForm.exitCode, 0);
  EXPECT_EQ(shortForm.out, qctest::RunCli({"convert", "--help"}).out);
}

TEST(CommandOptions, AValueOutsideAListOrRangeIsRefusedWithWhatTheOptionTakes) {
  qctest::TScratchDir dir;
  const std::string film = dir.Write("film.srt", kTwoEntries).string();
  // Each message starts with the command and ends with a newline, since it is compared as a whole.
  // The cases cover a word that differs only in case and earns the hint "(write Bold)", and 11,
  // one above the top of the range -14 to 10. The film.son of the last case is not written here,
  // yet the answer is about --height, so values are judged before inputs are opened.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"check", film, "--size", "30"},
       "check: option --size takes one of 10, 12, 14, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 32, 36, 38, 40, "
       "42, 44, 48, not '30'\n"},
      {{"render", film, "--entry", "1", "--out", (dir.Path() / "one.bmp").string(), "--style", "bold"},
       "render: option --style takes one of Normal, Bold, Italic, Underline, Bold+Italic, Bold+Under, Bold+It+Und, "
       "Italic+Under, StrikeOut, not 'bold' (write Bold)\n"},
      {{"preview", "--sample", "--out", (dir.Path() / "frame.png").string(), "--line-gap", "11"},
       "preview: option --line-gap takes a whole number from -14 to 10, not '11'\n"},
      {{"convert", film, "--method", "sepia"},
       "convert: option --method takes one of pc, dvd, two-palettes, safe, not 'sepia'\n"},
      {{"convert", film, "--aspect", "21:9"}, "convert: option --aspect takes one of 4:3, 16:9, not '21:9'\n"},
      {{"dump", film, "--fps", "50"}, "dump: option --fps takes one of 23.976, 24, 25, 29.97, 30, not '50'\n"},
      {{"check", film, "--charset", "klingon"},
       "check: option --charset takes one of ANSI, ARABIC, BALTIC, CHINESEBIG5, DEFAULT, EASTEUROPE, GB2312, GREEK, "
       "HANGEUL, HEBREW, JOHAB, MAC, OEM, RUSSIAN, SHIFTJIS, SYMBOL, THAI, TURKISH or an encoding iconv reads, not "
       "'klingon'\n"},
      {{"son2vobsub", "film.son", "--palette", "p.spf", "--pictures", ".", "--idx", "o.idx", "--lang", "en", "--height",
        "500", "--fps", "25"},
       "son2vobsub: option --height takes one of 576, 480, not '500'\n"},
  };
  for (const auto &c : cases) {
    const qctest::TRunResult run = qctest::RunCli(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    // The refusal goes to the error stream alone, so a script reading standard output gets
    // nothing.
    EXPECT_EQ(run.out, "") << c.message;
    // One line, and where the command's options are listed instead of the usage of every command.
    const std::string command = c.args.front();
    // Equality instead of a search also proves that nothing else is printed, such as a second
    // complaint or the general usage text.
    EXPECT_EQ(run.err, "quillcraft-cli " + c.message + "see quillcraft-cli " + command + " --help\n");
  }
  // The cases share one folder, so one look after the loop covers them all. As the folder should
  // hold a single file, the unspecified order of a directory listing has no effect on the
  // comparison.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.Path()), fs::directory_iterator()),
            std::vector<fs::path>{film})
      << "a refused command writes nothing";
}

// One SubRip entry per item, each a second long; lines separated by "|".
std::string Srt(const std::vector<std::string> &entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string lines = entries[i];
    // Each bar found is overwritten by a newline, so the next search from the start moves on to
    // the following bar and the loop ends.
    for (auto at = lines.find('|'); at != std::string::npos; at = lines.find('|')) {
      lines[at] = '\n';
    }
    // The entry at index 0 runs from 00:00:01,000 to 00:00:01,900, the next starts at
    // 00:00:02,000, so entries do not overlap. The number is placed behind a fixed "0", so the
    // times are well formed for up to nine entries.
    text += std::to_string(i + 1) + "\n00:00:0" + std::to_string(i + 1) + ",000 --> 00:00:0" + std::to_string(i + 1) +
            ",900\n" + lines + "\n\n";
  }
  return text;
}

std::string Words(const char *word, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // The word is made a std::string before the addition, because adding two character pointers
    // does not compile. Words("word", 3) gives "word word word", and a count of 0 gives an empty
    // text.
    text += (i == 0 ? "" : " ") + std::string(word);
  }
  return text;
}

// The reflow is judged by its picture: the entry drawn with --wrap must match, byte for byte, the
// same words with the line break typed in by hand and drawn without the option.
TEST(ConvertWrap, ReflowedEntriesLookLikeTheBalancedLinesWrittenByHand) {
  struct Case {
    const char *name;
    std::string entry;    // lines separated by "|"
    std::string expected; // the entry as it should be drawn; empty: refused
  };
  // Lines are joined before they are broken again: 14 words and 2 words become 8 and 8, not 14 cut
  // in two with a third line below. With 17 words the odd one goes to the lower line, 8 and 9. An
  // entry that already fits is not rebalanced, and 40 letters without a space offer no place to
  // break.
  const Case cases[] = {
      {"one long line breaks in the middle", Words("word", 16), Words("word", 8) + "|" + Words("word", 8)},
      {"a tie puts the longer line below", Words("word", 17), Words("word", 8) + "|" + Words("word", 9)},
      {"three lines become two", "aaaa aaaa|aaaa aaaa|aaaa aaaa", "aaaa aaaa aaaa|aaaa aaaa aaaa"},
      {"two lines, the first too wide", Words("word", 14) + "|word word", Words("word", 8) + "|" + Words("word", 8)},
      {"an entry that fits stays as it is", "Short|two lines", "Short|two lines"},
      {"a word wider than the frame is refused", std::string(40, 'W') + " and more", ""},
  };
  for (const Case &c : cases) {
    qctest::TScratchDir dir;
    const fs::path input = dir.Write("film.srt", Srt({c.entry}));
    const qctest::TRunResult check = qctest::RunCli({"check", input.string(), "--wrap"});
    // An empty expected text marks a refusal. Both check and convert must then give exit code 1,
    // and convert must leave no Converted.sub beside the input; there is no picture to compare, so
    // the case ends with the continue.
    if (c.expected.empty()) {
      EXPECT_EQ(check.exitCode, 1) << c.name;
      EXPECT_NE(check.err.find("too wide: line"), std::string::npos) << c.name << "\n" << check.err;
      const qctest::TRunResult convert = qctest::RunCli({"convert", input.string(), "--wrap"});
      EXPECT_EQ(convert.exitCode, 1) << c.name;
      EXPECT_FALSE(fs::exists(dir.Path() / "Converted.sub")) << c.name;
      continue;
    }
    EXPECT_EQ(check.exitCode, 0) << c.name << "\n" << check.err;
    const fs::path byHand = dir.Write("byhand.srt", Srt({c.expected}));
    const qctest::TRunResult wrapped = qctest::RunCli(
        {"render", input.string(), "--entry", "1", "--out", (dir.Path() / "wrapped.bmp").string(), "--wrap"});
    // The hand-broken text is drawn without --wrap, so that the reference does not depend on the
    // code under test.
    const qctest::TRunResult expected =
        qctest::RunCli({"render", byHand.string(), "--entry", "1", "--out", (dir.Path() / "byhand.bmp").string()});
    ASSERT_EQ(wrapped.exitCode, 0) << c.name << "\n" << wrapped.err;
    ASSERT_EQ(expected.exitCode, 0) << c.name << "\n" << expected.err;
    // The printed report must agree as well as the picture. The two runs write to different file
    // names, so the match also relies on the report not naming the file.
    EXPECT_EQ(wrapped.out, expected.out) << c.name;
    // The comparison is made inside EXPECT_TRUE so that a mismatch prints the case name and not
    // two whole bitmaps.
    EXPECT_TRUE(qctest::ReadBytes(dir.Path() / "wrapped.bmp") == qctest::ReadBytes(dir.Path() / "byhand.bmp"))
        << c.name;
  }
}

TEST(ConvertWrap, WithoutTheOptionALongLineIsRefusedAndWithItThePairHoldsTwoLines) {
  qctest::TScratchDir dir;
  // The short second entry is there as a measure: its picture gives the height of one line,
  // against which the height of the wrapped entry is compared.
  const fs::path input = dir.Write("film.srt", Srt({Words("word", 16), "Short"}));
  EXPECT_EQ(qctest::RunCli({"convert", input.string()}).exitCode, 1);
  const qctest::TRunResult run = qctest::RunCli({"convert", input.string(), "--wrap"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  if (!qctest::HaveProgram("spuunmux")) {
    GTEST_SKIP() << "spuunmux missing";
  }
  const std::string base = (dir.Path() / "unmuxed").string();
  // spuunmux writes one PNG per sub-picture and appends a five-digit counter from 00000 to the
  // base, so entry 1 is 00000.png and entry 2 is 00001.png.
  ASSERT_EQ(qctest::RunProgram("spuunmux", {"-o", base, (dir.Path() / "Converted.sub").string()}).exitCode, 0);
  const QImage twoLines(QString::fromStdString(base + "00000.png"));
  const QImage oneLine(QString::fromStdString(base + "00001.png"));
  // An image that fails to load has width 0, which would pass the check for less than 680 below,
  // so loading has to be asserted first.
  ASSERT_FALSE(twoLines.isNull());
  ASSERT_FALSE(oneLine.isNull());
  EXPECT_LT(twoLines.width(), 680);
  // Two lines share one outline and margin, so the height need not double; more than one and a
  // half times is enough to tell them apart. If one line gives 40 pixels, the wrapped entry must
  // exceed 60.
  EXPECT_GT(twoLines.height(), oneLine.height() * 3 / 2) << "the long line became two";
}

// Sub-pictures ffprobe decodes from the index, with FFmpeg's decoder keeping only forced ones
// when forcedOnly.
int DecodedSubtitles(const fs::path &idx, bool forcedOnly) {
  std::vector<std::string> args = {"-v", "error"};
  if (forcedOnly) {
    args.insert(args.end(), {"-forced_subs_only", "1"});
  }
  args.insert(args.end(), {"-show_frames", "-of", "compact", idx.string()});
  const qctest::TRunResult probe = qctest::RunProgram("ffprobe", args);
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
  int count = 0;
  // A decoded frame that carries a picture reports num_rects=1 and one without reports 0, so the
  // count is that of pictures which would be shown, not of packets in the file.
  for (std::size_t at = probe.out.find("num_rects=1"); at != std::string::npos;
       at = probe.out.find("num_rects=1", at + 1)) {
    ++count;
  }
  return count;
}

TEST(ConvertForced, PlayersThatShowOnlyForcedSubtitlesShowAForcedRunWhole) {
  if (!qctest::HaveProgram("ffprobe") || !qctest::HaveProgram("spuunmux")) {
    GTEST_SKIP() << "ffprobe or spuunmux missing";
  }
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", Srt({"One", "Two|lines", "Three"}));
  // The plain run is the control: without it, a converter that marked all its output as forced
  // would pass.
  for (const bool forced : {true, false}) {
    const std::string base = (dir.Path() / (forced ? "forced" : "plain")).string();
    std::vector<std::string> args = {"convert", input.string(), "--out", base};
    if (forced) {
      args.push_back("--forced");
    }
    const qctest::TRunResult run = qctest::RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Both pairs must decode to three pictures when nothing is filtered. Only then does a 0 in the
    // next check mean that the flag is absent and not that the pair cannot be read.
    EXPECT_EQ(DecodedSubtitles(base + ".idx", false), 3) << base;
    EXPECT_EQ(DecodedSubtitles(base + ".idx", true), forced ? 3 : 0) << base;
    // Besides the pictures, spuunmux writes an XML script named after the base, in which forced
    // sub-pictures carry force="yes". This reads the flag with a second program, independent of
    // FFmpeg.
    ASSERT_EQ(qctest::RunProgram("spuunmux", {"-o", base + "-unmuxed", base + ".sub"}).exitCode, 0);
    const std::string script = qctest::ReadBytes(base + "-unmuxed.xml");
    std::size_t marked = 0;
    for (std::size_t at = script.find("force=\"yes\""); at != std::string::npos; at = script.find("force=", at + 1)) {
      ++marked;
    }
    EXPECT_EQ(marked, forced ? 3u : 0u) << script;
  }
}

// The pixels FFmpeg's PGS decoder draws over a green 720x576 frame one second into the stream,
// showing only forced pictures when forcedOnly.
int SupInkAtOneSecond(const fs::path &sup, bool forcedOnly, const fs::path &shot) {
  // -forced_subs_only stands before the -i of the sup file, so it applies to the decoder of that
  // input. -ss comes after the inputs and thus drops decoded output up to 1.0 s instead of
  // seeking, so a subtitle that began earlier is still on screen. -y lets callers reuse one shot
  // file.
  const qctest::TRunResult overlay = qctest::RunProgram(
      "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=0x00FF00:s=720x576:r=25:d=2,format=rgb24",
                 "-forced_subs_only", forcedOnly ? "1" : "0", "-i", sup.string(), "-filter_complex",
                 "[0:v][1:s]overlay=format=rgb,format=rgb24", "-ss", "1.0", "-frames:v", "1", "-y", shot.string()});
  EXPECT_EQ(overlay.exitCode, 0) << overlay.err;
  // The conversion to RGB32 gives each pixel full alpha, as qRgb does, so the two can be compared
  // directly. Overlay and output stay in RGB, which keeps the untouched background at exactly 0,
  // 255, 0; a trip through YUV could shift it and count the whole frame as ink.
  const QImage frame = QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
  // A shot that could not be loaded has width 0 and is reported here; the loops then do not run
  // and the ink is 0.
  EXPECT_EQ(frame.width(), 720);
  int ink = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      ink += frame.pixel(x, y) != qRgb(0, 255, 0) ? 1 : 0;
    }
  }
  return ink;
}

TEST(ConvertForced, BluRayAndSpumuxResultsCarryTheForcedFlagToo) {
  for (const char *tool : {"ffprobe", "ffmpeg", "spumux", "spuunmux"}) {
    if (!qctest::HaveProgram(tool)) {
      GTEST_SKIP() << tool << " missing";
    }
  }
  qctest::TScratchDir dir;
  // The entry lasts from 0.2 s to 3 s, so it is on at the one second that SupInkAtOneSecond looks
  // at and ends before the four-second blank stream does.
  const fs::path input = dir.Write("film.srt", "1\n00:00:00,200 --> 00:00:03,000\nAll of it\n\n");
  const std::string blank = (dir.Path() / "blank.mpg").string();
  const qctest::TRunResult make =
      qctest::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=black:s=720x576:r=25", "-t", "4", "-c:v",
                                    "mpeg2video", "-b:v", "200k", "-f", "dvd", "-y", blank});
  ASSERT_EQ(make.exitCode, 0) << make.err;
  for (const bool forced : {true, false}) {
    const std::string name = forced ? "forced" : "plain";
    // 576 lines match the 720x576 frame the picture is laid over. Both formats get the same base
    // name, which works because one writes name.sup and the other name.xml.
    std::vector<std::string> supArgs = {"convert",      input.string(), "--format", "sup",
                                        "--resolution", "576",          "--out",    (dir.Path() / name).string()};
    std::vector<std::string> spumuxArgs = {"convert", input.string(), "--format",
                                           "spumux",  "--out",        (dir.Path() / name).string()};
    if (forced) {
      supArgs.push_back("--forced");
      spumuxArgs.push_back("--forced");
    }
    const qctest::TRunResult sup = qctest::RunCli(supArgs);
    ASSERT_EQ(sup.exitCode, 0) << sup.err;
    const fs::path supFile = dir.Path() / (name + ".sup");
    const fs::path shot = dir.Path() / "shot.png";
    // The unfiltered shot proves that the picture is visible at all, with more than 500 pixels;
    // the forced-only shot after it must have ink exactly when --forced was given.
    EXPECT_GT(SupInkAtOneSecond(supFile, false, shot), 500) << name;
    EXPECT_EQ(SupInkAtOneSecond(supFile, true, shot) > 0, forced) << name;

    const qctest::TRunResult spumuxRun = qctest::RunCli(spumuxArgs);
    ASSERT_EQ(spumuxRun.exitCode, 0) << spumuxRun.err;
    // spumux muxes the script into the blank stream; spuunmux reads the flag back from it.
    const std::string muxed = (dir.Path() / (name + ".mpg")).string();
    // spumux takes the video on standard input and writes the result to standard output, so a
    // shell is needed for the redirections. The single quotes keep paths with spaces whole; a path
    // that itself contains a single quote would break the command.
    const qctest::TRunResult mux = qctest::RunProgram(
        "sh", {"-c", "spumux -s0 '" + (dir.Path() / name).string() + ".xml' <'" + blank + "' >'" + muxed + "'"});
    ASSERT_EQ(mux.exitCode, 0) << mux.err;
    const std::string unmuxed = (dir.Path() / (name + "-unmuxed")).string();
    ASSERT_EQ(qctest::RunProgram("spuunmux", {"-o", unmuxed, muxed}).exitCode, 0);
    const std::string script = qctest::ReadBytes(unmuxed + ".xml");
    std::size_t spus = 0;
    std::size_t marked = 0;
    for (std::size_t at = script.find("<spu"); at != std::string::npos; at = script.find("<spu", at + 1)) {
      ++spus;
    }
    for (std::size_t at = script.find("force=\"yes\""); at != std::string::npos; at = script.find("force=", at + 1)) {
      ++marked;
    }
    // Exactly one sub-picture must come back in either run, so that a plain run without marks
    // cannot be mistaken for one whose subtitle was lost on the way.
    EXPECT_EQ(spus, 1u) << script;
    EXPECT_EQ(marked, forced ? 1u : 0u) << script;
  }
}

// The width of the first object a Blu-ray stream defines (its first object segment).
int SupFirstObjectWidth(const fs::path &sup) {
  const std::string bytes = qctest::ReadBytes(sup);
  // The bytes pass through unsigned char because plain char may be signed, and a value of 0x80 or
  // more would then turn into a huge unsigned number.
  const auto byteAt = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
  // Each segment opens with a 13-byte header: two letters, two 4-byte time stamps, the type at
  // offset 10 and the payload size at 11 and 12. The loop condition makes sure a whole header is
  // left, so an empty file goes straight to the failure below.
  for (std::size_t at = 0; at + 13 <= bytes.size();) {
    const unsigned type = byteAt(at + 10);
    // Sizes are stored high byte first: 0x01 and 0x2C give 256 + 44 = 300.
    const std::size_t size = byteAt(at + 11) << 8 | byteAt(at + 12);
    // Object segment: id (2), version, sequence flags, data length (3), width (2), height (2).
    if (type == 0x15 && (byteAt(at + 13 + 3) & 0x80) != 0) {
      // An object can be spread over several segments, and the width stands only in the one
      // flagged 0x80 as the first. It lies at payload offsets 7 and 8, after id, version, flags
      // and data length; bytes 0x02 and 0x1C give 540.
      return static_cast<int>(byteAt(at + 13 + 7) << 8 | byteAt(at + 13 + 8));
    }
    // The step is at least 13 even for a segment without payload, so the walk always moves
    // forward.
    at += 13 + size;
  }
  ADD_FAILURE() << "no object in " << sup;
  return 0;
}

TEST(ConvertFormats, OptionsOfOneVobSubPairOrOfADvdFrameAreRefusedWhereTheyMeanNothing) {
  qctest::TScratchDir dir;
  const fs::path en = dir.Write("en.srt", Srt({"One"}));
  const fs::path fr = dir.Write("fr.srt", Srt({"Un"}));
  const std::string base = (dir.Path() / "film").string();
  // The third case gives no --resolution and is still told about 1080 lines, so that is the height
  // a sup result has unless another is asked for.
  const struct {
    std::vector<std::string> args;
    const char *message;
  } refused[] = {
      {{"--track", "en=" + en.string(), "--track", "fr=" + fr.string(), "--format", "sup", "--out", base},
       "--format sup, spumux and bdn write one stream"},
      {{"--track", "en=" + en.string(), "--track", "fr=" + fr.string(), "--format", "spumux", "--out", base},
       "--format sup, spumux and bdn write one stream"},
      {{en.string(), "--format", "sup", "--aspect", "16:9", "--out", base},
       "a Blu-ray frame of 1080 lines has square pixels"},
      {{en.string(), "--format", "sup", "--resolution", "720", "--aspect", "16:9", "--out", base},
       "a Blu-ray frame of 720 lines has square pixels"},
  };
  for (const auto &r : refused) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, 2) << r.message;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }
  // All refused commands share one base, so a single look after the loop shows that none of them
  // began a result.
  EXPECT_FALSE(fs::exists(dir.Path() / "film.sup"));
  EXPECT_FALSE(fs::exists(dir.Path() / "film.xml"));

  // Where they mean something they are taken: one track, and 16:9 on a 576-line Blu-ray frame or
  // for DVD authoring, where the pictures come out at three quarters of their 4:3 width.
  const qctest::TRunResult oneTrack =
      qctest::RunCli({"convert", "--track", "en=" + en.string(), "--format", "sup", "--out", base});
  EXPECT_EQ(oneTrack.exitCode, 0) << oneTrack.err;
  EXPECT_TRUE(fs::exists(base + ".sup"));
  const fs::path line = dir.Write("line.srt", Srt({"The lighthouse keeper"}));
  std::map<std::string, int> supWidths;
  std::map<std::string, int> pngWidths;
  // The loop variable is a std::string, although the list holds literals, so that the comparison
  // with "4:3" below looks at the text and not at pointers.
  for (const std::string aspect : {"4:3", "16:9"}) {
    // The aspect is spelled with an x in the file name, keeping the colon out of it, and gives
    // each run its own results.
    const std::string out = base + (aspect == "4:3" ? "-4x3" : "-16x9");
    const qctest::TRunResult sup = qctest::RunCli(
        {"convert", line.string(), "--format", "sup", "--resolution", "576", "--aspect", aspect, "--out", out});
    ASSERT_EQ(sup.exitCode, 0) << sup.err;
    supWidths[aspect] = SupFirstObjectWidth(out + ".sup");
    const qctest::TRunResult spumux =
        qctest::RunCli({"convert", line.string(), "--format", "spumux", "--aspect", aspect, "--wrap", "--out", out});
    ASSERT_EQ(spumux.exitCode, 0) << spumux.err;
    pngWidths[aspect] = QImage(QString::fromStdString(out + "-pngs/0001.png")).width();
  }
  // The outline keeps its pixels, so the squeezed picture is a little over three quarters.
  EXPECT_NEAR(supWidths["16:9"], supWidths["4:3"] * 0.75, supWidths["4:3"] * 0.04) << supWidths["4:3"];
  // The tolerance is 4 percent of the 4:3 width: a picture of 400 pixels must come out at 300,
  // give or take 16.
  EXPECT_NEAR(pngWidths["16:9"], pngWidths["4:3"] * 0.75, pngWidths["4:3"] * 0.04) << pngWidths["4:3"];
  // Two widths of 0, as from images that did not load, would satisfy the ratio checks, so real
  // sizes are demanded as well.
  EXPECT_GT(supWidths["4:3"], 200);
  EXPECT_GT(pngWidths["4:3"], 200);
}

// "Display_Area (l t r b)" of render's output.
struct TArea {
  int left = 0, top = 0, right = 0, bottom = 0;
  // Both edges belong to the area, hence the 1: left 100 and right 619 make 520 pixels.
  int Width() const { return right - left + 1; }
};
TArea ParseArea(const std::string &out) {
  TArea area;
  // The format has to match from the first character of the output. Numbers that are not read
  // leave their fields at 0, and an area of zeros has a width of 1.
  std::sscanf(out.c_str(), "Display_Area (%d %d %d %d)", &area.left, &area.top, &area.right, &area.bottom);
  return area;
}

TEST(ConvertAspect, WidescreenDrawsAndMeasuresTheTextAtThreeQuartersOfItsWidth) {
  qctest::TScratchDir dir;
  // About 715 pixels at 4:3: refused there, about 535 squeezed.
  const std::string line = "The lighthouse has been dark for a whole week now and";
  const fs::path input = dir.Write("film.srt", Srt({"The lighthouse has been dark", line}));
  // Each call overwrites p.bmp, since only the printed area is of interest. Entry numbers count
  // from 1.
  const auto render = [&](const char *aspect, int entry) {
    const qctest::TRunResult run = qctest::RunCli({"render", input.string(), "--entry", std::to_string(entry), "--out",
                                                   (dir.Path() / "p.bmp").string(), "--aspect", aspect});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ParseArea(run.out);
  };
  const TArea standard = render("4:3", 1);
  const TArea wide = render("16:9", 1);
  // Ten pixels of the area do not shrink with the text, so they are taken off before the ratio is
  // applied. An area of 410 pixels at 4:3 has 400 of text, which become 300, and the 16:9 area is
  // then 310 wide.
  const int textWidth = standard.Width() - 10;
  EXPECT_NEAR(wide.Width() - 10, textWidth * 0.75, 1.0);
  EXPECT_NEAR((wide.left + wide.right) / 2.0, (standard.left + standard.right) / 2.0, 1.0) << "centred as before";
  EXPECT_EQ(wide.top, standard.top);
  const TArea longWide = render("16:9", 2);
  // Undoing the squeeze shows that the aspect makes the difference: an area of 545 pixels gives
  // 535 * 4 / 3 = 713, above the 680 that a line may take.
  EXPECT_GT((longWide.Width() - 10) * 4 / 3, 680) << "the long line is too wide unsqueezed";

  // The run without --aspect must agree with the explicit 4:3, which makes 4:3 the default. A line
  // that is too wide gives 1, while an aspect that does not exist gives 2.
  EXPECT_EQ(qctest::RunCli({"check", input.string()}).exitCode, 1);
  EXPECT_EQ(qctest::RunCli({"check", input.string(), "--aspect", "16:9"}).exitCode, 0);
  EXPECT_EQ(qctest::RunCli({"check", input.string(), "--aspect", "4:3"}).exitCode, 1);
  EXPECT_EQ(qctest::RunCli({"check", input.string(), "--aspect", "21:9"}).exitCode, 2);

  const qctest::TRunResult convert = qctest::RunCli({"convert", input.string(), "--aspect", "16:9"});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  if (!qctest::HaveProgram("spuunmux")) {
    GTEST_SKIP() << "spuunmux missing";
  }
  const std::string base = (dir.Path() / "unmuxed").string();
  ASSERT_EQ(qctest::RunProgram("spuunmux", {"-o", base, (dir.Path() / "Converted.sub").string()}).exitCode, 0);
  // The pictures in the pair must be as wide as the areas render reported, so a preview of an
  // entry and its conversion cannot drift apart.
  EXPECT_EQ(QImage(QString::fromStdString(base + "00000.png")).width(), wide.Width());
  EXPECT_EQ(QImage(QString::fromStdString(base + "00001.png")).width(), longWide.Width());
}

// Lit pixels of a frame picture (anything brighter than the black background).
int LitPixels(const QImage &frame) {
  int lit = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb pixel = frame.pixel(x, y);
      // The brightest channel decides, so coloured text counts as well: a pixel of 0, 0, 61 is lit
      // and one of 60, 60, 60 is not. The margin keeps a nearly black outline or background from
      // counting.
      lit += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 60 ? 1 : 0;
    }
  }
  return lit;
}

TEST(ConvertTracks, TwoLanguagesInOnePairReadBackStreamByStream) {
  qctest::TScratchDir dir;
  // The times interleave and overlap on purpose: in order of start they are English 1, French 2,
  // French 4.6, English 5 and French 8. Writing one track after the other would fail the packet
  // check below.
  const fs::path english = dir.Write("film.en.srt", "1\n00:00:01,000 --> 00:00:03,000\nHello there\n\n"
                                                    "2\n00:00:05,000 --> 00:00:06,000\nGoodbye\n\n");
  const fs::path french = dir.Write("film.fr.srt", "1\n00:00:02,000 --> 00:00:04,000\nBonjour\n\n"
                                                   "2\n00:00:04,600 --> 00:00:07,000\nAu revoir\n\n"
                                                   "3\n00:00:08,000 --> 00:00:09,000\nFin\n\n");
  const fs::path base = dir.Path() / "film";
  const qctest::TRunResult run = qctest::RunCli(
      {"convert", "--track", "en=" + english.string(), "--track", "fr=" + french.string(), "--out", base.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir.Path() / "TempQuillcraft"));

  const std::string index = qctest::ReadBytes(base.string() + ".idx");
  // The index names stream 0, the first --track given, as the one to show by default. Its lines
  // end in CR LF, which the searches include.
  EXPECT_NE(index.find("langidx: 0\r\n"), std::string::npos);
  const std::size_t en = index.find("id: en, index: 0\r\n");
  const std::size_t fr = index.find("id: fr, index: 1\r\n");
  ASSERT_NE(en, std::string::npos) << index;
  ASSERT_NE(fr, std::string::npos) << index;
  EXPECT_LT(en, fr);
  if (!qctest::HaveProgram("ffprobe") || !qctest::HaveProgram("mkvmerge")) {
    GTEST_SKIP() << "ffprobe or mkvmerge missing";
  }

  // ffprobe: one stream per track with its language, each sub-picture in its own stream, the
  // packets of both in time order in the file.
  const qctest::TRunResult streams =
      qctest::RunProgram("ffprobe", {"-v", "error", "-show_entries", "stream=index,codec_name:stream_tags=language",
                                     "-of", "csv=p=0", base.string() + ".idx"});
  EXPECT_EQ(streams.out, "0,dvd_subtitle,en\n1,dvd_subtitle,fr\n");
  const qctest::TRunResult packets =
      qctest::RunProgram("ffprobe", {"-v", "error", "-show_entries", "packet=stream_index,pts_time,pos", "-of",
                                     "csv=p=0", base.string() + ".idx"});
  // Each sub-picture fills one 2048-byte block, so positions rise in steps of 2048, up to 4 * 2048
  // = 8192 for the fifth. The first column shows the streams alternating while the times keep
  // rising.
  EXPECT_EQ(packets.out, "0,1.000000,0\n1,2.000000,2048\n1,4.600000,4096\n0,5.000000,6144\n1,8.000000,8192\n");

  // MKVToolNix: two VobSub tracks with their languages; the second extracted alone.
  const std::string mks = (dir.Path() / "film.mks").string();
  ASSERT_EQ(qctest::RunProgram("mkvmerge", {"-q", "-o", mks, base.string() + ".idx"}).exitCode, 0);
  const qctest::TRunResult identify = qctest::RunProgram("mkvmerge", {"-J", mks});
  // The raw string needs its own delimiter because the pattern contains a bracket followed by a
  // quote. [\s\S] also crosses line ends, which a dot does not, and the lazy repeat stops at the
  // nearest language after each codec.
  const std::regex track(R"re("codec":\s*"VobSub"[\s\S]*?"language":\s*"([a-z]+)")re");
  std::vector<std::string> languages;
  for (std::sregex_iterator it(identify.out.begin(), identify.out.end(), track), end; it != end; ++it) {
    languages.push_back((*it)[1]);
  }
  // Matroska reports three-letter codes, so en and fr come back as eng and fre.
  EXPECT_EQ(languages, (std::vector<std::string>{"eng", "fre"})) << identify.out;
  const std::string extracted = (dir.Path() / "second.idx").string();
  // mkvextract counts tracks from 0, so 1 is the French one. Its three entries tell it from the
  // English track, which has two.
  ASSERT_EQ(qctest::RunProgram("mkvextract", {"-q", mks, "tracks", "1:" + extracted}).exitCode, 0);
  const std::vector<double> starts = ProbeStarts(extracted);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_NEAR(starts[1], 4.6, 0.02);

  // mpv: at 3.5 s only the French subtitle is on; --sid=2 shows it, --sid=1 shows nothing.
  if (!qctest::HaveProgram("mpv")) {
    GTEST_SKIP() << "mpv missing";
  }
  // mpv counts subtitle tracks from 1, unlike the index and mkvextract. At 3.5 s the first English
  // entry has ended at 3 s and the next starts at 5 s, while the French one lasts from 2 s to 4 s.
  for (const int sid : {1, 2}) {
    const fs::path shots = dir.Path() / ("sid" + std::to_string(sid));
    fs::create_directory(shots);
    const qctest::TRunResult play =
        qctest::RunProgram("mpv", {"--no-config", "--really-quiet", "--ao=null", "--vo=image", "--vo-image-format=png",
                                   "--vo-image-outdir=" + shots.string(), "--start=3.5", "--frames=1",
                                   "--sub-file=" + base.string() + ".idx", "--sid=" + std::to_string(sid),
                                   "av://lavfi:color=c=black:s=720x576:r=25:d=10"});
    ASSERT_EQ(play.exitCode, 0) << play.err;
    // The first entry of the folder is read below, and reading it from an empty folder would be
    // undefined, so a file has to be there. A folder per track and --frames=1 make sure it is the
    // right picture.
    ASSERT_FALSE(fs::is_empty(shots));
    const QImage frame(QString::fromStdString(fs::directory_iterator(shots)->path().string()));
    if (sid == 2) {
      EXPECT_GT(LitPixels(frame), 500) << "the French subtitle shows";
    } else {
      EXPECT_EQ(LitPixels(frame), 0) << "no English subtitle at 3.5 s";
    }
  }
}

TEST(ConvertTracks, EachTrackIsFittedOnItsOwnAndUsageMistakesAreNamed) {
  qctest::TScratchDir dir;
  const fs::path good = dir.Write("good.srt", Srt({"Fine"}));
  // Eighty letters without a space are too wide for the frame, while the other track fits, so the
  // pair fails because of one file alone.
  const fs::path tooLong = dir.Write("long.srt", Srt({std::string(80, 'M')}));
  const std::string base = (dir.Path() / "film").string();
  const qctest::TRunResult refused =
      qctest::RunCli({"convert", "--track", "en=" + good.string(), "--track", "de=" + tooLong.string(), "--out", base});
  EXPECT_EQ(refused.exitCode, 1);
  // The pattern demands the path of the file and the number of the entry before the reason, and
  // leaves open what stands between the brackets.
  EXPECT_TRUE(std::regex_search(refused.err, std::regex(tooLong.string() + R"(: entry 1 \([^)]*\): too wide)")))
      << refused.err;
  EXPECT_EQ(refused.err.find(good.string() + ": entry"), std::string::npos) << "the file that fits is not blamed";
  // One bad track stops the whole pair: the good one is not written by itself.
  EXPECT_FALSE(fs::exists(base + ".idx"));
  EXPECT_FALSE(fs::exists(dir.Path() / "TempQuillcraft"));

  // The first three break the form CODE=FILE with a code that is too long, an empty code and an
  // empty file name. The last two are well formed but state the input or the language a second
  // time, which --track already gives.
  const struct {
    std::vector<std::string> args;
    const char *message;
  } mistakes[] = {
      {{"--track", "english=" + good.string()}, "option --track takes CODE=FILE"},
      {{"--track", "=" + good.string()}, "option --track takes CODE=FILE"},
      {{"--track", "en="}, "option --track takes CODE=FILE"},
      {{good.string(), "--track", "en=" + good.string()}, "give no FILE and no --lang"},
      {{"--lang", "fr", "--track", "en=" + good.string()}, "give no FILE and no --lang"},
  };
  for (const auto &mistake : mistakes) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), mistake.args.begin(), mistake.args.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, 2) << mistake.message;
    EXPECT_NE(run.err.find(mistake.message), std::string::npos) << run.err;
  }
}

} // namespace
