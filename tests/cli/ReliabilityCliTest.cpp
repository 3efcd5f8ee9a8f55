// quillcraft-cli on hostile and careless file system states: FIFOs, links, names of results,
// kept job folders and two conversions writing one result (stops: HostileCliTest.cpp).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "VobSubTestFiles.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Puts awkward files in the way of the command line tool, runs it as a separate process and checks
// exit code, message and what is left on disk. Most tests are tables: a row's arrange function
// prepares a fresh scratch folder and returns the command line, and a common loop runs it and
// compares the folder with its earlier state. The later tests need several runs in a fixed order,
// because they look at what one run leaves for the next or at two runs at the same time.
const char *const kSubRip = "1\n00:00:01,200 --> 00:00:04,000\nThe lighthouse has been dark\n\n"
                            "2\n00:00:04,800 --> 00:00:07,520\nSomebody has to climb\nup there tonight.\n\n";

using qctest::NamesIn;

// A job folder as the job leaves it for son2vobsub: palette, script and one picture.
void WriteJobFolder(const qctest::TScratchDir &dir) {
  // These three files fit together and form a complete input, so a row can spoil one of them and
  // know that the refusal comes from that one.
  dir.Write("job/CONVERTED.SPF", qctest::MakeSpfBytes(0xFFFFFF, 0x808080, 0));
  dir.Write("job/Converted_1.bmp", qctest::EncodeBmp(qctest::MakeSubtitlePicture(10, 4, 1), 8));
  // The rectangle has inclusive edges: 0 to 9 and 0 to 3 match the picture of 10 by 4 pixels made
  // above.
  dir.Write("job/CONVERTED.SON",
            qctest::MakeSonScript(true, {{{0, 0, 9, 3}, "00:00:01:00", "00:00:02:00", "Converted_1.bmp"}}));
}

// Script, palette and index can be chosen by the caller, so a row can swap in a bad one. The
// pictures are taken from the job folder in each case; a row that wants a bad picture has to
// replace the file there.
std::vector<std::string> Son2VobSubArgs(const fs::path &folder, const std::string &script, const std::string &palette,
                                        const std::string &idx) {
  return {"son2vobsub", script, "--palette", palette, "--pictures", (folder / "job").string(),
          "--idx",      idx,    "--lang",    "en",    "--height",   "576",
          "--fps",      "25"};
}

// Every input that is not a regular file is refused at once, named with what it is; nothing waits
// for a FIFO's writer or reads a device to its end.
TEST(CliInputs, OnlyRegularFilesAreRead) {
  // The command line cannot be stored in the table, since its paths lie in a scratch folder that
  // is made only when the row runs.
  struct Case {
    const char *what;
    std::function<std::vector<std::string>(const qctest::TScratchDir &)> arrange; // the command line
    std::string expected;
  };
  const Case cases[] = {
      {"convert of a FIFO",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         // Nobody opens the other end. A plain open for reading would wait for a writer, so a
         // wrong order of checks shows up as a test that hangs.
         mkfifo((dir.Path() / "film.srt").c_str(), 0600);
         return {"convert", (dir.Path() / "film.srt").string()};
       },
       "film.srt: it is a FIFO, not a regular file"},
      {"son2vobsub with a FIFO script",
       [](const qctest::TScratchDir &dir) {
         mkfifo((dir.Path() / "fifo.son").c_str(), 0600);
         return Son2VobSubArgs(dir.Path(), (dir.Path() / "fifo.son").string(),
                               (dir.Path() / "job/CONVERTED.SPF").string(), (dir.Path() / "OUT.idx").string());
       },
       "fifo.son: it is a FIFO, not a regular file"},
      {"son2vobsub with a FIFO palette",
       [](const qctest::TScratchDir &dir) {
         // The script is the good one here, so the run gets as far as the palette.
         mkfifo((dir.Path() / "fifo.spf").c_str(), 0600);
         return Son2VobSubArgs(dir.Path(), (dir.Path() / "job/CONVERTED.SON").string(),
                               (dir.Path() / "fifo.spf").string(), (dir.Path() / "OUT.idx").string());
       },
       "fifo.spf: it is a FIFO, not a regular file"},
      {"son2vobsub with the palette /dev/zero",
       [](const qctest::TScratchDir &dir) {
         // Reading this device never reaches an end, so the kind of file has to be looked at
         // before its contents.
         return Son2VobSubArgs(dir.Path(), (dir.Path() / "job/CONVERTED.SON").string(), "/dev/zero",
                               (dir.Path() / "OUT.idx").string());
       },
       "Cannot read palette file /dev/zero: it is a device, not a regular file"},
      {"son2vobsub with a FIFO picture",
       [](const qctest::TScratchDir &dir) {
         // mkfifo fails on a name that exists, so the good picture must go first. The script still
         // names it, which leads the tool to the FIFO.
         fs::remove(dir.Path() / "job/Converted_1.bmp");
         mkfifo((dir.Path() / "job/Converted_1.bmp").c_str(), 0600);
         return Son2VobSubArgs(dir.Path(), (dir.Path() / "job/CONVERTED.SON").string(),
                               (dir.Path() / "job/CONVERTED.SPF").string(), (dir.Path() / "OUT.idx").string());
       },
       "Converted_1.bmp: it is a FIFO, not a regular file"},
      {"preview over a FIFO frame picture",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         mkfifo((dir.Path() / "frame.png").c_str(), 0600);
         return {"preview",         "--sample",
                 "--frame-picture", (dir.Path() / "frame.png").string(),
                 "--out",           (dir.Path() / "out.png").string()};
       },
       "frame.png: it is a FIFO, not a regular file"},
      // A sparse file: large at once, and reading it whole would take long.
      {"convert of a file larger than any subtitle file",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         // Growing the file adds a hole that takes hardly any disk space. The wide type is needed
         // because 3 shifted by 30, 3221225472, does not fit an int. The limit in the message,
         // 268435456, is 256 MiB.
         fs::resize_file(dir.Write("film.srt", kSubRip), std::uintmax_t{3} << 30);
         return {"convert", (dir.Path() / "film.srt").string()};
       },
       "film.srt: it holds 3221225472 bytes, more than the 268435456 a subtitle file can hold"},
  };
  // Every row gets a new folder, so a FIFO or an altered job folder does not reach the next one.
  for (const Case &c : cases) {
    qctest::TScratchDir dir;
    WriteJobFolder(dir);
    // Stands for the results of an earlier run; a refused run must leave both files untouched,
    // which the checks after it compare byte by byte.
    dir.Write("OUT.idx", "older index");
    dir.Write("OUT.sub", "older stream");
    // The arrange function has to run after WriteJobFolder, because some rows replace or point at
    // files it made.
    const qctest::TRunResult run = qctest::RunCli(c.arrange(dir));
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / "OUT.idx"), "older index") << c.what;
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / "OUT.sub"), "older stream") << c.what;
    // A refusal must come without a job folder being left beside the input.
    EXPECT_FALSE(fs::exists(dir.Path() / "TempQuillcraft")) << c.what;
  }
}

// Only the two result files themselves are ever replaced; an input named like a result, a folder
// named as the output, and links in the way are refused or left alone.
TEST(CliResults, NothingTheUserOwnsIsOverwritten) {
  // A row either expects a refusal with its message or a success; the exit code also selects which
  // checks the loop makes on the folder.
  struct Case {
    const char *what;
    std::function<std::vector<std::string>(const qctest::TScratchDir &)> arrange;
    int exitCode;
    std::string expected; // in stderr when refused
  };
  const Case cases[] = {
      {"an input named Converted.sub",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         // Without --out the result is named Converted beside the input, so this input has the
         // very name of the stream file.
         return {"convert", dir.Write("Converted.sub", "{25}{75}Hello|World\n").string()};
       },
       1, "Converted.sub would be overwritten by the result"},
      {"an input named Converted.idx through a link",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         // The name given on the command line looks harmless; the clash is seen only when the link
         // is followed to Converted.idx.
         fs::create_symlink(dir.Write("Converted.idx", kSubRip), dir.Path() / "film.srt");
         return {"convert", (dir.Path() / "film.srt").string()};
       },
       1, "film.srt would be overwritten by the result"},
      {"son2vobsub --idx naming a folder",
       [](const qctest::TScratchDir &dir) {
         WriteJobFolder(dir);
         // Writing a file below OUT.idx turns that name into a folder, and the file in it must
         // survive.
         dir.Write("OUT.idx/keep", "x");
         return Son2VobSubArgs(dir.Path(), (dir.Path() / "job/CONVERTED.SON").string(),
                               (dir.Path() / "job/CONVERTED.SPF").string(), (dir.Path() / "OUT.idx").string());
       },
       1, "OUT.idx: it is a folder"},
      {"a temp.idx link and .part files beside the input",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         // All three links lead to victim.txt. If the tool opened one of these names for writing,
         // the text would go through the link and the check of victim.txt would fail.
         fs::create_symlink(dir.Path() / "victim.txt", dir.Path() / "temp.idx");
         fs::create_symlink(dir.Path() / "victim.txt", dir.Path() / "Converted.sub.part");
         fs::create_symlink(dir.Path() / "victim.txt", dir.Path() / "Converted.idx.part");
         return {"convert", dir.Write("film.srt", kSubRip).string()};
       },
       0, ""},
      {"render to a link",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         // The output name itself is a link here. The run must succeed without writing through it
         // to the file behind.
         fs::create_symlink(dir.Path() / "victim.txt", dir.Path() / "out.bmp");
         return {"render", dir.Write("film.srt", kSubRip).string(), "--entry", "1",
                 "--out",  (dir.Path() / "out.bmp").string()};
       },
       0, ""},
      {"preview to a link",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         // Both the final name and the name with .part are links, so neither way of writing may
         // reach victim.txt.
         fs::create_symlink(dir.Path() / "victim.txt", dir.Path() / "out.png");
         fs::create_symlink(dir.Path() / "victim.txt", dir.Path() / "out.png.part");
         return {"preview", "--sample", "--out", (dir.Path() / "out.png").string()};
       },
       0, ""},
      {"render over its own input",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         // Input and output are one path, so rendering would destroy the subtitles it was made
         // from.
         const std::string input = dir.Write("film.srt", kSubRip).string();
         return {"render", input, "--entry", "1", "--out", input};
       },
       1, "film.srt: it is the input"},
      {"preview over its frame picture, named through a link",
       [](const qctest::TScratchDir &dir) -> std::vector<std::string> {
         const fs::path frame = dir.Path() / "frame.png";
         // Makes a real picture first, so that the refusal is due to the clash and not to an
         // unreadable frame picture.
         qctest::RunCli({"preview", "--sample", "--out", frame.string()});
         // The two names differ as text and meet only in the file they lead to, so comparing
         // strings would not find the clash.
         fs::create_symlink(frame, dir.Path() / "frame-link.png");
         return {"preview",      "--sample", "--frame-picture",
                 frame.string(), "--out",    (dir.Path() / "frame-link.png").string()};
       },
       1, "frame-link.png: it is the input"},
  };
  for (const Case &c : cases) {
    qctest::TScratchDir dir;
    // Written before the row is arranged, so the links lead to a file that exists and whose
    // contents can be checked.
    dir.Write("victim.txt", "keep");
    dir.Write("OUT.sub", "older stream");
    std::vector<std::pair<std::string, std::string>> before;
    // Must come before the listing below: the files it makes belong to the state that a refused
    // run has to preserve.
    const std::vector<std::string> args = c.arrange(dir);
    for (const auto &entry : fs::directory_iterator(dir.Path())) {
      // Follows links, so a link to a file is recorded too, with the bytes of the file behind it.
      if (entry.is_regular_file()) {
        before.emplace_back(entry.path().filename().string(), qctest::ReadBytes(entry.path()));
      }
    }
    const std::set<std::string> namesBefore = NamesIn(dir.Path());
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / "victim.txt"), "keep") << c.what;
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / "OUT.sub"), "older stream") << c.what;
    if (c.exitCode != 0) {
      // Comparing the names finds files added or removed; the loop after it finds files whose
      // contents changed.
      EXPECT_EQ(NamesIn(dir.Path()), namesBefore) << c.what << ": nothing made, nothing taken";
      for (const auto &[name, bytes] : before) {
        EXPECT_EQ(qctest::ReadBytes(dir.Path() / name), bytes) << c.what << ": " << name;
      }
    } else {
      // After a success the folder may have gained the finished pair and nothing more. Names that
      // were there before are accepted here, as their contents are checked above.
      for (const std::string &name : NamesIn(dir.Path())) {
        EXPECT_TRUE(namesBefore.count(name) || name == "Converted.idx" || name == "Converted.sub")
            << c.what << ": " << name << " left behind";
      }
    }
  }
}

// A disk that fills up while the results are written (a file size limit stands in for it):
// the run fails naming the file and the reason, and the earlier results, the input and nothing
// else are left, for every output format.
TEST(CliResults, AFullDiskLeavesTheEarlierResults) {
  // The formats differ in how many files they write, so each row lists the results that have to
  // survive.
  const struct {
    const char *format;
    std::vector<std::string> results;
  } cases[] = {
      {"vobsub", {"film.idx", "film.sub"}},
      {"sup", {"film.sup"}},
  };
  for (const auto &c : cases) {
    qctest::TScratchDir dir;
    // Enough entries to push the output over the limit of 64 KiB; with a short text the run would
    // succeed and test nothing.
    const fs::path input = dir.Write("film.srt", qctest::LongSubRip(200));
    for (const std::string &result : c.results) {
      // Each file gets its own name as text, so results that were swapped would be noticed as
      // well.
      dir.Write(result, "earlier " + result);
    }
    // Ignored, SIGXFSZ gives way to the write error EFBIG past 64 KiB.
    const qctest::TRunResult run = qctest::RunProgram(
        "/bin/bash", {"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"", qctest::CliPath(), "convert", "--format",
                      c.format, "--out", (dir.Path() / "film").string(), input.string()});
    // The shell replaces itself with the tool through exec, which keeps both the limit and the
    // ignored signal, so this is the exit code of the tool itself.
    EXPECT_EQ(run.exitCode, 1) << c.format << ": " << run.err;
    // The system's text for EFBIG; it shows that the real reason reaches the user.
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << c.format << ": " << run.err;
    // The exact set of names: a half-written scratch file left behind would fail the comparison.
    std::set<std::string> expected(c.results.begin(), c.results.end());
    expected.insert("film.srt");
    EXPECT_EQ(NamesIn(dir.Path()), expected) << c.format;
    for (const std::string &result : c.results) {
      EXPECT_EQ(qctest::ReadBytes(dir.Path() / result), "earlier " + result) << c.format;
    }
  }
}

// The job folder is made only when it is to be kept, beside the result; a kept folder is never
// removed or taken over by a later run, and inputs may lie in a folder nobody may write.
TEST(CliJobFolder, AKeptFolderStaysAndInputsMayBeReadOnly) {
  qctest::TScratchDir dir;
  // Input and output lie in different folders, so it can be told beside which of them the job
  // folder appears.
  const fs::path input = dir.Write("in/film.srt", kSubRip);
  fs::create_directories(dir.Path() / "out");
  const std::string base = (dir.Path() / "out" / "film").string();
  const qctest::TRunResult kept = qctest::RunCli({"convert", input.string(), "--out", base, "--keep-job-folder"});
  // The rest of the test depends on this folder, so there is no use in going on without it.
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  const fs::path job = dir.Path() / "out" / "TempQuillcraft";
  ASSERT_TRUE(fs::is_regular_file(job / "CONVERTED.SON"));
  // A file the tool did not make: it would be lost if a later run emptied or replaced the folder.
  dir.Write("out/TempQuillcraft/notes.txt", "mine");
  // Taken after the note is added, so the note is part of what has to remain.
  const auto before = NamesIn(job);

  // The same command again asks for a folder that now exists, and it has to refuse instead of
  // reusing it.
  const qctest::TRunResult again = qctest::RunCli({"convert", input.string(), "--out", base, "--keep-job-folder"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find(job.string() + " exists already"), std::string::npos) << again.err;
  // Without the option the run needs no job folder, so the one in the way must not stop it.
  const qctest::TRunResult plain = qctest::RunCli({"convert", input.string(), "--out", base});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(NamesIn(job), before) << "a later run leaves the kept folder as it was";
  EXPECT_EQ(qctest::ReadBytes(job / "notes.txt"), "mine");
  // Nothing may have been made beside the input, not even by the runs that kept their folder.
  EXPECT_EQ(NamesIn(dir.Path() / "in"), (std::set<std::string>{"film.srt"}));

  if (geteuid() != 0) { // root writes anywhere
    // The folder can still be entered and read, but no file can be created in it; a run that puts
    // scratch files beside its input would fail.
    fs::permissions(dir.Path() / "in", fs::perms::owner_read | fs::perms::owner_exec);
    const qctest::TRunResult readOnly = qctest::RunCli({"convert", input.string(), "--out", base});
    // Restored before the result is checked, so the folder can be cleaned up however the check
    // ends.
    fs::permissions(dir.Path() / "in", fs::perms::owner_all);
    EXPECT_EQ(readOnly.exitCode, 0) << readOnly.err;
  }
}

// Two conversions from two folders writing one result at the same moment: the result is always
// one run's whole pair, never one run's index over the other's stream; a run that finds the result
// being written is refused, saying so.
TEST(CliResultLock, TwoRunsWritingOneResultNeverMix) {
  qctest::TScratchDir dir;
  // The different numbers of entries give the two inputs different results, and their length gives
  // the runs time to overlap.
  const fs::path first = dir.Write("a/film.srt", qctest::LongSubRip(1500));
  const fs::path second = dir.Write("b/film.srt", qctest::LongSubRip(1200));
  fs::create_directories(dir.Path() / "out");
  const std::string base = (dir.Path() / "out" / "film").string();
  // Each run's pair, made alone.
  std::map<std::string, std::string> pairs; // index -> stream
  // One run after the other, both to the same name. Each pair has to be read before the next run
  // replaces it.
  for (const fs::path &input : {first, second}) {
    ASSERT_EQ(qctest::RunCli({"convert", input.string(), "--out", base}).exitCode, 0);
    pairs[qctest::ReadBytes(base + ".idx")] = qctest::ReadBytes(base + ".sub");
  }
  // If both inputs gave the same index, the map would hold one pair and a mixture could not be
  // recognised.
  ASSERT_EQ(pairs.size(), 2u);
  // How far the two runs overlap depends on the scheduler, so several rounds give a clash more
  // chances to happen.
  for (int round = 0; round < 6; ++round) {
    // Both programs are started before either is waited for; waiting in between would make them
    // run one after the other.
    qctest::TRunningProgram one(qctest::CliPath(), {"convert", first.string(), "--out", base});
    qctest::TRunningProgram other(qctest::CliPath(), {"convert", second.string(), "--out", base});
    const qctest::TRunResult runs[] = {one.Wait(), other.Wait()};
    int done = 0;
    for (const qctest::TRunResult &run : runs) {
      if (run.exitCode == 0) {
        // Both may succeed when one has finished writing before the other begins, so the count is
        // not fixed at one.
        ++done;
      } else {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(base + ".idx is being written by another conversion"), std::string::npos)
            << "round " << round << ": " << run.err;
      }
    }
    // The two runs must not refuse each other, which would leave the user with no new result.
    EXPECT_GE(done, 1) << "round " << round;
    // The index tells which run wrote last; its stream must then be the one stored with it, such
    // as the long stream with the long index.
    const auto found = pairs.find(qctest::ReadBytes(base + ".idx"));
    ASSERT_NE(found, pairs.end()) << "round " << round;
    // Compared inside EXPECT_TRUE, so a failure does not print two whole binary streams.
    EXPECT_TRUE(found->second == qctest::ReadBytes(base + ".sub")) << "round " << round << ": a mixed pair";
    // Checked after both runs have ended, whether they succeeded or were refused, so neither way
    // out may leave anything beside the pair.
    EXPECT_EQ(NamesIn(dir.Path() / "out"), (std::set<std::string>{"film.idx", "film.sub"}))
        << "round " << round << ": no lock or scratch file left";
  }
}

} // namespace
