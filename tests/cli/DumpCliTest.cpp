// quillcraft-cli dump: the printed lines, the escaping and the exit codes.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

TEST(DumpCli, PrintsOneEscapedLinePerEntry) {
  qctest::TScratchDir dir;
  struct Case {
    const char *what;
    const char *name;
    std::string bytes;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"edge cases of the time conversion",
       "a.srt",
       "1\n00:00:00,020 --> 00:00:00,060\n<i>Hello</i>\n\n2\n00:00:01,500 --> 00:00:00,500\nOne\nTwo\n",
       {},
       "1\t1\t1\tHello\t\t\n2\t38\t12\tOne\tTwo\t\n"},
      {"23.976 fps", "a.srt", "1\n00:01:00,000 --> 00:01:00,000\nA\n", {"--fps", "23976"}, "1\t1439\t1439\tA\t\t\n"},
      {"29.97 fps", "a.srt", "1\n01:00:00,000 --> 01:00:00,000\nA\n", {"--fps", "29970"}, "1\t107892\t107892\tA\t\t\n"},
      {"backslash and TAB escaped, other text in UTF-8",
       "a.sub",
       "{1}{2}a\\b\tc|\xE9\xFF|x|y\r\n",
       {},
       "1\t1\t2\ta\\\\b\\tc\t\xC3\xA9\xC3\xBF\tx|y\n"},
      {"a byte order mark before a frame-based file", "a.sub", "\xEF\xBB\xBF{1}{2}A\n", {}, "1\t1\t2\tA\t\t\n"},
      {"SubRip in a .txt file", "a.txt", "1\n00:00:01,000 --> 00:00:02,000\nA\n", {}, "1\t25\t50\tA\t\t\n"},
      {"--times: the frames' times at the frame rate",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,500\nA\n\n2\n01:00:00,000 --> 01:00:01,000\nB\n",
       {"--times", "--fps", "29970"},
       "1\t30\t75\t00:00:01,001\t00:00:02,503\tA\t\t\n2\t107892\t107922\t01:00:00,000\t01:00:01,001\tB\t\t\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"dump", dir.Write(c.name, c.bytes).string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const qctest::TRunResult result = qctest::RunCli(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

// A file in a code page is printed in UTF-8 as the renderer reads it, and what the reading left
// out is told on stderr, as check tells it.
TEST(DumpCli, PrintsUtf8AndTellsWhatItLeftOut) {
  qctest::TScratchDir dir;
  // Czech in Windows-1250: "\x9eluou\xe8k\xfd k\xf9\xf2" is "žluoučký kůň".
  const std::string file =
      dir.Write("czech.srt", "1\n00:00:01,000 --> 00:00:02,000\n\x9eluou\xe8k\xfd k\xf9\xf2 \x9a" "est\xed\n\n"
                             "2\n00:0x:03,000 --> 00:00:04,000\nBroken\n")
          .string();
  const qctest::TRunResult run = qctest::RunCli({"dump", file});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\t25\t50\t\xc5\xbeluou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88 \xc5\xa1" "est\xc3\xad\t\t\n");
  EXPECT_NE(run.err.find(file + ": warning: lines 5 to 7 after entry 1 are neither"), std::string::npos) << run.err;
}

TEST(DumpCli, PrintsTheSampleFileOfTheDemo) {
  // tests/data may not exist yet, so the path is resolved by text.
  const auto sample = (qctest::DataDir() / "../../examples/sample.srt").lexically_normal();
  const qctest::TRunResult result = qctest::RunCli({"dump", sample.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "1\t30\t100\tThe lighthouse has been dark for nine nights.\t\t\n"
                        "2\t120\t188\tSomebody has to climb up there.\t\t\n"
                        "3\t200\t281\tNot me. Not in this wind.\tAsk the keeper's daughter.\t\n"
                        "4\t300\t365\tShe left on the morning ferry.\t\t\n"
                        "5\t377\t472\tThen we light it ourselves.\t\t\n");
}

TEST(DumpCli, RefusedInputExitsOneWithTheMessage) {
  qctest::TScratchDir dir;
  struct Case {
    const char *what;
    std::string file;
    std::string out;
    std::string err;
  } cases[] = {
      {"entries before a conversion error come first",
       dir.Write("a.sub", "{1}{2}A\n{3}{4}B\n{5}{}C\n{7}{8}D\n").string(), "1\t1\t2\tA\t\t\n2\t3\t4\tB\t\t\n",
       ": line 3: '' is not a valid integer value: each line must start with {start frame}{end frame} in whole "
       "numbers\n"},
      {"unsupported format: no time line where it should be", dir.Write("a.srt", "1\n             -->\n").string(), "",
       ": Unsupported Subtitle Format !: it does not start with WEBVTT and no line of it is a SubRip time line "
       "(00:00:01,000 --> 00:00:04,000), a "
       "MicroDVD line ({25}{100}text) or an MPL2 line ([10][40]text)\n"},
      {"missing file", (dir.Path() / "missing.srt").string(), "",
       ": Cannot open subtitle file: No such file or directory\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const qctest::TRunResult result = qctest::RunCli({"dump", c.file});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.file + c.err);
  }
}

TEST(DumpCli, WrongUsageExitsTwo) {
  qctest::TScratchDir dir;
  const std::string file = dir.Write("a.sub", "{1}{2}A\n").string();
  const std::vector<std::vector<std::string>> usages = {
      {"dump"},
      {"dump", file, file},
      {"dump", file, "--fps", "50"},
      {"dump", file, "--fps"},
      {"dump", file, "--fps", "25000x"},
      {"dump", file, "--speed", "1"},
  };
  for (const auto &args : usages) {
    const qctest::TRunResult result = qctest::RunCli(args);
    EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "");
  }
}

} // namespace
