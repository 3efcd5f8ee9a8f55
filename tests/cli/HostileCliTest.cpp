// quillcraft-cli stopped anywhere, handed names its results cannot have, and fed text meant for
// the terminal: what it leaves, what it prints, and on which stream.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/common/ScratchNames.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char *const kSubRip = "1\n00:00:01,200 --> 00:00:04,000\nThe lighthouse has been dark\n\n"
                            "2\n00:00:04,800 --> 00:00:07,520\nSomebody has to climb\nup there tonight.\n\n";

using qctest::NamesIn;

bool HasScratch(const fs::path &folder) {
  for (const std::string &name : NamesIn(folder)) {
    if (IsScratchName(name)) {
      return true;
    }
  }
  return false;
}

// Every format stopped by every stopping signal while it draws: nothing of its own stays, the
// earlier results do, and the exit status is 128 + the signal.
TEST(CliStops, EveryFormatStopsCleanOnEverySignal) {
  struct Format {
    const char *name;
    std::vector<std::string> results;
  };
  const Format formats[] = {
      {"vobsub", {"Converted.idx", "Converted.sub"}}, {"sup", {"Converted.sup"}}, {"spumux", {"Converted.xml"}}};
  const std::string film = qctest::LongSubRip(8000);
  for (const Format &format : formats) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(format.name) + " " + std::to_string(signalNumber));
      qctest::TScratchDir dir;
      const fs::path input = dir.Write("film.srt", film);
      std::set<std::string> expected = {"film.srt"};
      for (const std::string &result : format.results) {
        dir.Write(result, "earlier " + result);
        expected.insert(result);
      }
      qctest::TRunningProgram run(qctest::CliPath(), {"convert", input.string(), "--format", format.name});
      bool drawing = false;
      for (int wait = 0; wait < 6000 && !drawing; ++wait) {
        drawing = HasScratch(dir.Path());
        if (!drawing) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      ASSERT_TRUE(drawing) << "the job never started writing";
      run.Signal(signalNumber);
      const qctest::TRunResult result = run.Wait();
      EXPECT_EQ(result.exitCode, 128 + signalNumber) << result.err;
      EXPECT_NE(result.err.find("the files of the unfinished work were removed"), std::string::npos) << result.err;
      EXPECT_EQ(NamesIn(dir.Path()), expected);
      for (const std::string &name : format.results) {
        EXPECT_EQ(qctest::ReadBytes(dir.Path() / name), "earlier " + name);
      }
    }
  }
}

// What a run that died left (SIGKILL, a power cut) is recognised by its name and removed by the
// next run beside it, which says so; a live run's scratch file and any other name stay.
TEST(CliStops, ADeadRunsScratchFilesAreRemovedByTheNextRun) {
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", kSubRip);
  const std::string target = (dir.Path() / "Converted.sub").string();
  // A child makes a scratch file and a scratch folder, and dies.
  const pid_t child = fork();
  if (child == 0) {
    ::close(::open(ScratchPathFor(target).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    const std::string folder = ScratchPathFor((dir.Path() / "Converted-pngs").string());
    ::mkdir(folder.c_str(), 0755);
    ::close(::open((folder + "/0001.png").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // This process is alive: its scratch file is a running conversion's.
  const fs::path live = ScratchPathFor(target);
  std::ofstream(live) << "in progress";
  const fs::path foreign = dir.Write(".quillcraft.notes.txt", "mine");
  ASSERT_EQ(NamesIn(dir.Path()).size(), 5u);

  const qctest::TRunResult run = qctest::RunCli({"convert", input.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("left by a conversion that ended without finishing (process " + std::to_string(child) + ")"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"film.srt", "Converted.idx", "Converted.sub",
                                                        live.filename().string(), foreign.filename().string()}));
}

// Subtitle text and file names never reach the terminal as control characters.
TEST(CliMessagesToTheTerminal, ControlCharactersAreShownEscaped) {
  qctest::TScratchDir dir;
  const std::string escape = "\x1b]0;owned\x07\x1b[2J";
  const fs::path tooWide =
      dir.Write("wide.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + escape + std::string(120, 'W') + "\n\n");
  const fs::path named = dir.Write(std::string("line\nbreak\x1b[31m.srt"), std::string("nothing to read"));
  const fs::path dumped = dir.Write("dump.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + escape + "\xc2\x9b" + "\n\n");
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{{"convert", tooWide.string()},
                                                                                    {"check", tooWide.string()},
                                                                                    {"convert", named.string()},
                                                                                    {"dump", dumped.string()}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const qctest::TRunResult run = qctest::RunCli(args);
    for (const std::string *stream : {&run.out, &run.err}) {
      EXPECT_EQ(stream->find('\x1b'), std::string::npos) << *stream;
      EXPECT_EQ(stream->find('\x07'), std::string::npos) << *stream;
      EXPECT_EQ(stream->find("\xc2\x9b"), std::string::npos) << *stream;
    }
    EXPECT_NE((run.out + run.err).find("\\x1b"), std::string::npos) << run.out << run.err;
  }
  // A line break in a file's name is shown as "\n": a name cannot forge a line of the output.
  const fs::path forging =
      dir.Write("film\nforged: all entries fit.srt", "1\n00:00:01,000 --> 00:00:01,000\nNever shown\n\n"
                                                     "2\n00:00:02,000 --> 00:00:03,000\nShown\n\n");
  const std::string missing = (dir.Path() / "gone\nforged.sup").string();
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"check", forging.string()},
                                             {"convert", forging.string(), "--out", (dir.Path() / "forged").string()},
                                             {"convert", named.string()},
                                             {"verify", missing}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const qctest::TRunResult run = qctest::RunCli(args);
    const std::string both = run.out + "\n" + run.err;
    EXPECT_EQ(both.find("\nforged"), std::string::npos) << both;
    EXPECT_EQ(both.find("\nbreak"), std::string::npos) << both;
    EXPECT_TRUE(both.find("\\nforged") != std::string::npos || both.find("\\nbreak") != std::string::npos) << both;
  }
}

// Names a format's files cannot hold are refused before any work; a result named with its own
// extension is taken as its base; a valid long name is never made too long by a scratch name.
TEST(CliOutputNames, CheckedBeforeAnyWork) {
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", kSubRip);
  struct Case {
    const char *what;
    std::string folder; // made under dir
    std::string base;
    std::vector<std::string> options;
    int exitCode;
    std::string message;
    std::vector<std::string> results;
  };
  const std::string longBase(251, 'a');
  const Case cases[] = {
      {"a line break in the spumux folder",
       "new\nline",
       "film",
       {"--format", "spumux"},
       1,
       "the path holds a control character",
       {}},
      {"a spumux folder name that is not UTF-8",
       "caf\xe9",
       "film",
       {"--format", "spumux"},
       1,
       "the path is not UTF-8",
       {}},
      {"the index's own extension", "out-idx", "film.idx", {}, 0, "is taken as the base", {"film.idx", "film.sub"}},
      {"the stream's own extension",
       "out-sup",
       "film.sup",
       {"--format", "sup"},
       0,
       "is taken as the base",
       {"film.sup"}},
      {"a long valid name", "long", longBase, {}, 0, "", {longBase + ".idx", longBase + ".sub"}},
      {"a name too long for the picture folder",
       "longer",
       longBase,
       {"--format", "spumux"},
       1,
       "more than the 255 a file name can have",
       {}},
  };
  for (const Case &c : cases) {
    const fs::path folder = dir.Path() / c.folder;
    fs::create_directories(folder);
    std::vector<std::string> args = {"convert", input.string(), "--out", (folder / c.base).string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_EQ(NamesIn(folder), std::set<std::string>(c.results.begin(), c.results.end())) << c.what;
  }
}

// Results on stdout, everything else on stderr; a write error on stdout fails the command; "--"
// ends the options; a missing file is called missing.
TEST(CliMessageDiscipline, StreamsAndExitStatus) {
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("-film.srt", kSubRip);
  const qctest::TRunResult converted = qctest::RunCli({"convert", "--", input.string()});
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  EXPECT_EQ(converted.out.rfind("wrote ", 0), 0u) << converted.out;

  const qctest::TRunResult missing = qctest::RunCli({"convert", (dir.Path() / "gone.srt").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(
      missing.err.find((dir.Path() / "gone.srt").string() + ": Cannot open subtitle file: No such file or directory"),
      std::string::npos)
      << missing.err;
  EXPECT_EQ(missing.err.find("Unsupported Subtitle Format"), std::string::npos) << missing.err;

  const std::string zeroLength = "1\n00:00:01,000 --> 00:00:01,000\nNever shown\n\n2\n00:00:02,000 --> "
                                 "00:00:03,000\nShown\n\n";
  const fs::path never = dir.Write("never/film.srt", zeroLength);
  const qctest::TRunResult warned = qctest::RunCli({"convert", never.string()});
  EXPECT_EQ(warned.exitCode, 0);
  EXPECT_NE(warned.err.find(never.string() + ": entry 1 (00:00:01,000 --> 00:00:01,000): ends before it starts or "
                                             "at its start, so it would never be shown; it is left out"),
            std::string::npos)
      << warned.err;
  EXPECT_EQ(warned.out.find("never be shown"), std::string::npos) << "warnings are not results";

  if (fs::exists("/dev/full")) {
    const pid_t child = fork();
    if (child == 0) {
      const int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, STDOUT_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      const std::string cli = qctest::CliPath();
      const std::string file = input.string();
      ::execl(cli.c_str(), cli.c_str(), "dump", file.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "output lost to a full disk is a failure";
  }

  // A reader that stops after the first line (`dump | head -1`): the run fails with 1, it is not
  // killed by SIGPIPE.
  std::string many;
  for (int i = 1; i <= 5000; ++i) {
    many += std::to_string(i) + "\n00:00:0" + std::to_string(i % 10) + ",000 --> 00:00:0" + std::to_string(i % 10) +
            ",500\nLine " + std::to_string(i) + "\n\n";
  }
  const std::string longFile = dir.Write("long.srt", many).string();
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    const std::string cli = qctest::CliPath();
    ::execl(cli.c_str(), cli.c_str(), "dump", longFile.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  ::close(ends[1]);
  char first[16] = {};
  EXPECT_GT(::read(ends[0], first, sizeof first), 0);
  ::close(ends[0]);
  int readerStatus = 0;
  waitpid(reader, &readerStatus, 0);
  ASSERT_TRUE(WIFEXITED(readerStatus)) << "killed by signal " << WTERMSIG(readerStatus);
  EXPECT_EQ(WEXITSTATUS(readerStatus), 1) << "output lost to a closed pipe is a failure";
}

// A fourth hostile round: nested transforms that once overflowed the stack, and times past the
// clock of the stream a spumux script or a BDN script becomes.
TEST(HostileRound4, DeepCodesAndTimesPastTheClocksAreSound) {
  qctest::TScratchDir dir;
  std::string nested = "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
                       "Format: Name, Fontname, Fontsize\nStyle: Default,DejaVu Sans,28\n\n[Events]\n"
                       "Format: Layer, Start, End, Style, Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,{";
  for (int i = 0; i < 100000; ++i) {
    nested += "\\t(";
  }
  nested += "\\b1" + std::string(100000, ')') + "}Deep\n";
  const std::string deep = dir.Write("deep.ass", nested).string();
  const std::string tiny = "[Script Info]\nScriptType: v4.00+\nPlayResX: 1\nPlayResY: 1\n\n[V4+ Styles]\nFormat: Name, "
                           "Fontname, Fontsize\nStyle: Default,DejaVu Sans,1\n\n[Events]\nFormat: Layer, Start, End, "
                           "Style, Text\n";
  const std::string huge = dir.Write("huge.ass", tiny + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,{\\an5}W\n"
                                                        "Dialogue: 0,0:00:03.00,0:00:04.00,Default,{\\an5\\fs40}W\n")
                               .string();
  const struct {
    const char *what;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {"100,000 nested transforms", {"convert", deep, "--format", "sup"}, 0, ""},
      {"nested transforms rendered",
       {"render", deep, "--entry", "1", "--out", (dir.Path() / "deep.bmp").string()},
       0,
       ""},
      {"a spumux script past the DVD's clock",
       {"convert", dir.Write("late.srt", "1\n27:00:00,000 --> 27:00:01,000\nLate\n").string(), "--format", "spumux"},
       1,
       "entry 1 (27:00:00,000 --> 27:00:01,000): No spumux script was made: it ends past the 33-bit presentation "
       "clock"},
      {"a BDN script past the Blu-ray clock",
       {"convert", dir.Write("later.srt", "1\n14:00:00,000 --> 14:00:01,000\nLate\n").string(), "--format", "bdn"},
       1,
       "entry 1 (14:00:00,000 --> 14:00:01,000): No BDN script was made: it ends past the 32-bit time stamp"},
      // A glyph tens of thousands of pixels tall took gigabytes of libass's memory (1.9 GB for \fs40).
      {"a script's text far taller than the frame",
       {"convert", huge, "--format", "sup"},
       1,
       "entry 2 (00:00:03,000 --> 00:00:04,000): Cannot draw the ASS/SSA script: its text would be drawn 43200 pixels "
       "tall, more than 8 times the frame's height"},
      {"the same refused by render",
       {"render", huge, "--entry", "1", "--out", (dir.Path() / "huge.bmp").string()},
       1,
       "its text would be drawn 23040 pixels tall"}, // on the 576-line DVD frame
  };
  for (const auto &c : cases) {
    const qctest::TRunResult run = qctest::RunCli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << "\n" << run.err;
  }
  // A drawing scaled up is sized by its points, and \pos holds no size: neither is bounded.
  const std::string drawing =
      dir.Write("drawing.ass", tiny + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,{\\p1\\fscx100000}m 0 0 l 1 0 1 1\n"
                                      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,{\\an5\\pos(1,1)}W\n")
          .string();
  const qctest::TRunResult drawn = qctest::RunCli({"convert", drawing, "--format", "sup"});
  EXPECT_EQ(drawn.err.find("its text would be drawn"), std::string::npos) << drawn.err;
}

// A batch stopped part of the way says how far it came and what is left, whatever file the
// signal meets.
TEST(HostileRound4, AStoppedBatchSaysHowFarItCame) {
  qctest::TScratchDir dir;
  const std::string film = qctest::LongSubRip(3000);
  std::vector<std::string> args = {"convert", "--out-dir", (dir.Path() / "out").string()};
  constexpr int kFiles = 12;
  for (int i = 0; i < kFiles; ++i) {
    args.push_back(dir.Write("film" + std::to_string(i) + ".srt", film).string());
  }
  qctest::TRunningProgram run(qctest::CliPath(), args);
  // Once the first result is in place.
  for (int wait = 0; wait < 6000 && !fs::exists(dir.Path() / "out" / "film0.sub"); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.Signal(SIGINT);
  const qctest::TRunResult result = run.Wait();
  if (result.exitCode == 0) {
    GTEST_SKIP() << "the batch was done before the signal";
  }
  EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.err;
  EXPECT_NE(result.err.find("convert: stopped after "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" of " + std::to_string(kFiles) + " files converted; not converted: "), std::string::npos)
      << result.err;
}

} // namespace
