// quillcraft-cli on real-world files: the encoding check names, a declared frame rate, markup.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/render/CharsetDecoding.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the command line tool on stored sample files and compares what it reports or draws. The
// checks of messages look at the standard output and the error stream separately, while the checks
// of pictures compare whole bitmaps or the display rectangle that a render prints. RealFile gives
// the full path of a sample, which the expected messages need as well because the tool repeats it.
// Files that a test makes go into its own scratch folder, so the samples stay as they are.
std::string RealFile(const char *name) {
  return (qctest::DataDir() / "real-files" / name).string();
}

TEST(RealFilesCli, CheckNamesTheEncodingAndTakesADeclaredFrameRate) {
  qctest::TScratchDir dir;
  const std::string odd = dir.Write("odd.sub", "{1}{1}20\n{25}{50}A\n").string();
  const std::string declared = RealFile("frame-rate-line.sub");
  const struct {
    const char *what;
    std::vector<std::string> args;
    std::string outStart;
    std::string err;
  } cases[] = {
      {"Cyrillic code page", {"check", RealFile("windows-1251.srt")}, "Text encoding: WINDOWS-1251\n", ""},
      {"UTF-16", {"check", RealFile("utf16be.srt")}, "Text encoding: UTF-16BE (told by its byte order mark)\n", ""},
      {"UTF-32 without a byte order mark",
       {"check", RealFile("utf32be-no-bom.srt")},
       "Text encoding: UTF-32BE (told by its zero bytes)\n",
       ""}, // its Chinese is drawn from an installed font that has it
      {"UTF-8 with a line in a code page",
       {"check", RealFile("utf8-bom-stray-byte.srt")},
       "Text encoding: UTF-8 (told by its byte order mark), 1 line read as WINDOWS-1252\n",
       RealFile("utf8-bom-stray-byte.srt") +
           ": warning: line 7 is not UTF-8 like the rest of the file; it is read as WINDOWS-1252\n"},
      {"ASCII says nothing", {"check", RealFile("markup.sub")}, RealFile("markup.sub") + ": all 2 entries fit\n", ""},
      {"declared rate taken",
       {"check", declared},
       "Text encoding: UTF-8\n",
       declared + ": the file declares 23.976 frames per second; using --fps 23976\n"},
      {"declared rate differs from --fps",
       {"check", declared, "--fps", "25000"},
       "Text encoding: UTF-8\n",
       declared + ": warning: the file declares 23.976 frames per second, but --fps gives 25; using 25\n"},
      {"declared rate agrees with --fps", {"check", declared, "--fps", "23976"}, "Text encoding: UTF-8\n", ""},
      {"re-flowed entries keep the encoding",
       {"check", RealFile("windows-1251.srt"), "--wrap"},
       "Text encoding: WINDOWS-1251\n",
       ""},
      {"declared rate not in the list",
       {"check", odd},
       odd + ": its one entry fits\n",
       odd + ": warning: the file declares 20 frames per second, which is none of 23.976, 24, 25, 29.97, 30; "
             "using 25 (give --fps to choose)\n"},
  };
  for (const auto &c : cases) {
    const qctest::TRunResult result = qctest::RunCli(c.args);
    EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
    EXPECT_EQ(result.out.substr(0, c.outStart.size()), c.outStart) << c.what << ": " << result.out;
    EXPECT_EQ(result.err, c.err) << c.what;
  }
}

// Tracks of one pair come from files in different encodings: each is read in its own, so the
// same text gives the same picture.
TEST(RealFilesCli, EachTrackIsReadInItsOwnEncoding) {
  qctest::TScratchDir dir;
  // Both tracks come from these bytes, one unchanged and one re-encoded as UTF-8, so a difference
  // in the pictures can only come from how they were read.
  const std::string cp1251 = qctest::ReadBytes(RealFile("windows-1251.srt"));
  const fs::path russian = dir.Write("ru.srt", cp1251);
  const fs::path unicode = dir.Write("uk.srt", DecodeWithIconv(cp1251, "CP1251").toUtf8().toStdString());
  // The finished pair does not give the pictures in a form that is easy to compare; the kept job
  // folder holds them as separate bitmaps.
  const qctest::TRunResult run = qctest::RunCli(
      {"convert", "--track", "el=" + unicode.string(), "--track", "ru=" + russian.string(), "--keep-job-folder"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path kept = dir.Path() / "TempQuillcraft";
  for (const char *number : {"1", "2"}) {
    // The first track's pictures are named Converted_N and those of the second Track2_N, with N
    // the number of the entry.
    const std::string first = qctest::ReadBytes(kept / (std::string("Converted_") + number + ".bmp"));
    // Two empty results would be equal too, so the comparison below proves something only after
    // this check.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, qctest::ReadBytes(kept / (std::string("Track2_") + number + ".bmp"))) << "entry " << number;
  }
}

// Real French and Russian films with entries that two lines cannot hold at the default size:
// refused when --wrap may use two lines only (the entry quoted as it reads, the Windows-1251
// film's too), converted whole when it may use three.
TEST(RealFilesCli, LongLinesOfRealFilmsFitInThreeLines) {
  const struct {
    const char *file;
    int entries;
    const char *quoted; // the refused entry's start, quoted in UTF-8 whatever the file's encoding
  } cases[] = {
      {"long-lines.fr.srt", 4, "dire par l\xC3\xA0"},
      {"long-lines.ru.srt", 3, "\xD0\xAF \xD0\xBD\xD0\xB5 \xD0\xBF\xD0\xBE\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xB0\xD1\x8E"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    qctest::TScratchDir dir;
    const fs::path film = dir.Write("film.srt", qctest::ReadBytes(RealFile(c.file)));
    const qctest::TRunResult two = qctest::RunCli(
        {"convert", film.string(), "--wrap", "--max-lines", "2", "--out", (dir.Path() / "two").string()});
    EXPECT_EQ(two.exitCode, 1);
    EXPECT_NE(two.err.find("the 720-pixel frame takes lines narrower than 680\n  give --max-lines 3"),
              std::string::npos)
        << two.err;
    EXPECT_NE(two.err.find(c.quoted), std::string::npos) << two.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "two.idx"));
    const qctest::TRunResult three =
        qctest::RunCli({"convert", film.string(), "--wrap", "--out", (dir.Path() / "three").string()});
    ASSERT_EQ(three.exitCode, 0) << three.err;
    const std::string idx = qctest::ReadBytes(dir.Path() / "three.idx");
    int shown = 0;
    for (std::size_t at = idx.find("timestamp:"); at != std::string::npos; at = idx.find("timestamp:", at + 1)) {
      ++shown;
    }
    EXPECT_EQ(shown, c.entries);
  }
}

// The first track fixes the frame rate of the pair: a later track that declares another is
// warned about, naming the file whose rate is used.
TEST(RealFilesCli, ALaterTrackDeclaringAnotherFrameRateNamesTheFirstFile) {
  qctest::TScratchDir dir;
  // Declares no rate of its own, so the pair runs at the default of 25 and the second file's
  // 23.976 conflicts with it.
  const std::string first = RealFile("markup.sub");
  const std::string declared = RealFile("frame-rate-line.sub");
  // The order of the tracks matters: the file without a declared rate has to come first. The --out
  // option keeps the pair out of the folder of samples.
  const qctest::TRunResult run = qctest::RunCli(
      {"convert", "--track", "en=" + first, "--track", "fr=" + declared, "--out", (dir.Path() / "pair").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Searches for the message instead of comparing the whole stream, so other warnings may stand
  // beside it.
  EXPECT_NE(run.err.find(declared + ": warning: the file declares 23.976 frames per second, but the first file, " +
                         first + ", gives 25; using 25\n"),
            std::string::npos)
      << run.err;
}

// "Display_Area (l t r b)" of a render, as four numbers.
std::vector<int> RenderedArea(const std::vector<std::string> &extra, int entry) {
  // The picture itself is not looked at; it goes with the scratch folder, and only the printed
  // rectangle is used.
  qctest::TScratchDir dir;
  std::vector<std::string> args = {"render", RealFile("markup.srt"),         "--entry", std::to_string(entry),
                                   "--out",  (dir.Path() / "p.bmp").string()};
  // Options under test go last, after the fixed part of the command line.
  args.insert(args.end(), extra.begin(), extra.end());
  const qctest::TRunResult result = qctest::RunCli(args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Has four elements from the start, so callers may index it even when the line does not parse;
  // the numbers then stay zero.
  std::vector<int> numbers(4, 0);
  std::sscanf(result.out.c_str(), "Display_Area (%d %d %d %d)", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
  return numbers;
}

TEST(RealFilesCli, MarkupModes) {
  const std::vector<int> kept = RenderedArea({"--markup", "keep"}, 1);
  // No option is given here: stripping is what the tool does by default.
  const std::vector<int> stripped = RenderedArea({}, 1);
  const std::vector<int> honoured = RenderedArea({"--markup", "honour"}, 1);
  // Tags and entities kept as text are drawn and widen the picture.
  EXPECT_GT(kept[2] - kept[0], stripped[2] - stripped[0] + 100);
  // Rows count from 0, so the last one of 576 is 575; 30 free rows below the entry put its bottom
  // edge at 545.
  EXPECT_NEAR(stripped[3], 576 - 30 - 1, 1) << "bottom entry above the offset";
  // Markup without a position must leave the entry at its usual place.
  EXPECT_EQ(honoured[3], stripped[3]);
  // {\an8} puts the entry at the top, the offset counted from the top edge.
  EXPECT_EQ(RenderedArea({"--markup", "honour"}, 2)[1], 30);
  // With the tags stripped, the position tag has no effect and the same entry stays in the lower
  // part of the picture.
  EXPECT_GT(RenderedArea({"--markup", "strip"}, 2)[1], 400);
  // A wrong option value ends with 2, unlike the 1 used for files that are refused, and the
  // message must name the option.
  const qctest::TRunResult wrong = qctest::RunCli({"check", RealFile("markup.srt"), "--markup", "bold"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.err.find("--markup"), std::string::npos) << wrong.err;
}

} // namespace
