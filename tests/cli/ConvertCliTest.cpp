// quillcraft-cli convert end to end: ffprobe and spuunmux read back what it wrote.
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// One sub-picture as the independent decoders see it.
struct TDecodedSubtitle {
  double start = 0; // seconds
  // This is an instant on the film's time axis, not a duration: DecodePair adds ffprobe's display
  // time to start.
  double end = 0;
  int x = 0; // top-left on the frame, and the picture's size
  int y = 0;
  int width = 0;
  int height = 0;
};

// Start and end frame of each entry, as `dump` reads the file at the rate.
std::vector<std::pair<long, long>> DumpFrames(const fs::path &file, const std::string &fps) {
  // Each line of the dump is read as tab-separated fields: number, start frame, end frame, and
  // whatever follows the third tab is ignored. A missing or non-numeric frame makes std::stol
  // throw, which fails the test.
  const qctest::TRunResult dump = qctest::RunCli({"dump", file.string(), "--fps", fps});
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
  // void; the same holds in DecodePair.
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  std::vector<std::pair<long, long>> frames;
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string number, start, end;
    std::getline(fields, number, '\t');
    std::getline(fields, start, '\t');
    std::getline(fields, end, '\t');
    frames.emplace_back(std::stol(start), std::stol(end));
  }
  return frames;
}

// Times from ffprobe, places and sizes from spuunmux's script and pictures.
std::vector<TDecodedSubtitle> DecodePair(const fs::path &folder) {
  std::vector<TDecodedSubtitle> decoded;
  const qctest::TRunResult probe = qctest::RunProgram(
      "ffprobe", {"-v", "error", "-show_frames", "-of", "compact", (folder / "Converted.idx").string()});
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
  // The compact format prints a frame on one line, so both values are found together, and lines
  // without the pair of them are skipped.
  const std::regex frameLine(R"(pts_time=([0-9.]+)\|.*end_display_time=([0-9]+))");
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, frameLine)) {
      TDecodedSubtitle subtitle;
      subtitle.start = std::stod(match[1]);
      // The display time counts milliseconds from the start: 1.2 s with 2800 gives an end at 1.2 +
      // 2.8 = 4.0 s.
      subtitle.end = subtitle.start + std::stod(match[2]) / 1000.0;
      decoded.push_back(subtitle);
    }
  }
  const std::string base = (folder / "unmuxed").string();
  const qctest::TRunResult unmux = qctest::RunProgram("spuunmux", {"-o", base, (folder / "Converted.sub").string()});
  EXPECT_EQ(unmux.exitCode, 0) << unmux.err;
  const std::string script = qctest::ReadBytes(base + ".xml");
  // The raw string needs its own delimiter "re", since the pattern contains )" and would otherwise
  // end there. Offsets may carry a minus sign, so that a picture placed off the frame is still
  // read and then fails on its position.
  const std::regex spuLine(R"re(image="([^"]+)".*xoffset="(-?[0-9]+)" yoffset="(-?[0-9]+)")re");
  std::size_t index = 0;
  // The two tools' results are joined by position alone: the n-th picture in spuunmux's script
  // completes the n-th entry from ffprobe.
  for (std::sregex_iterator it(script.begin(), script.end(), spuLine), end; it != end; ++it, ++index) {
    // Leaving the loop here keeps index equal to decoded.size(), so a surplus is reported by this
    // failure and the check after the loop catches the opposite case, too few pictures.
    if (index >= decoded.size()) {
      ADD_FAILURE() << "spuunmux found more sub-pictures than ffprobe";
      break;
    }
    // A picture that cannot be loaded is a null QImage with width and height 0; its entry then
    // fails the checks of place rather than stopping the run.
    const QImage picture(QString::fromStdString((*it)[1]));
    decoded[index].x = std::stoi((*it)[2]);
    decoded[index].y = std::stoi((*it)[3]);
    decoded[index].width = picture.width();
    decoded[index].height = picture.height();
  }
  EXPECT_EQ(index, decoded.size()) << "spuunmux and ffprobe disagree on the count";
  return decoded;
}

bool HaveDecoders() {
  return qctest::HaveProgram("ffprobe") && qctest::HaveProgram("spuunmux");
}

// The entries differ on purpose of coverage: the first and third end their lines with LF, the
// second with CR LF; the second has two text lines and the third a tag. At 25 frames a second
// 1.200 s is exactly frame 30, while 62.033 s falls between frames 1550 and 1551.
const char *const kSubRip = "1\n00:00:01,200 --> 00:00:04,000\nThe lighthouse has been dark\n\n"
                            "2\r\n00:00:04,800 --> 00:00:07,520\r\nSomebody has to climb\r\nup there tonight.\r\n\r\n"
                            "3\n00:01:02,033 --> 00:01:05,967\n<i>Not me.</i>\n\n";
// Here the file gives frames, so the instants depend on the rate: frame 30 is 1.25 s at 24 frames
// a second and 1 s at 30.
const char *const kFrameBased = "{30}{100}First line|second line\n{150}{260}Only one line\n{1200}{1290}Last|one\n";

struct TTimingCase {
  const char *name;
  const char *file;
  const char *content;
  // Thousandths of a frame per second, so "23976" means 23.976; kept as text because it goes to
  // the command line unchanged.
  const char *fps;
  // Pixels between the bottom of the frame and the bottom of the picture.
  const char *offset;
  // An expected result, not an option passed to the program: the rate alone decides it, 576 for
  // 24000 and 25000, 480 for the other rates tried here.
  int frameHeight;
};

class ConvertEndToEnd : public testing::TestWithParam<TTimingCase> {};

// Converts the case's file, then compares two views of it entry by entry: the frames that `dump`
// lists at the same rate, and the times and places that the outside decoders find in the written
// pair.
TEST_P(ConvertEndToEnd, EveryEntryAtItsFramesCentredAndAtTheOffset) {
  if (!HaveDecoders()) {
    GTEST_SKIP() << "ffprobe or spuunmux missing";
  }
  const TTimingCase &c = GetParam();
  qctest::TScratchDir dir;
  const fs::path input = dir.Write(c.file, c.content);
  const qctest::TRunResult run = qctest::RunCli({"convert", input.string(), "--fps", c.fps, "--offset", c.offset});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The expected text stops at the opening bracket, so what the program reports inside the
  // brackets is left open.
  EXPECT_NE(
      run.out.find("wrote " + dir.Path().string() + "/Converted.idx + " + dir.Path().string() + "/Converted.sub ("),
      std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(dir.Path() / "TempQuillcraft"));
  EXPECT_FALSE(fs::exists(dir.Path() / "temp.idx"));
  EXPECT_NE(qctest::ReadBytes(dir.Path() / "Converted.idx").find("size: 720x" + std::to_string(c.frameHeight)),
            std::string::npos);

  const double fps = std::stod(c.fps) / 1000.0;
  // One frame of tolerance, 0.04 s at 25 frames a second; the extra microsecond keeps a difference
  // of exactly one frame from failing on rounding.
  const double oneFrame = 1.0 / fps + 1e-6;
  const auto frames = DumpFrames(input, c.fps);
  const auto decoded = DecodePair(dir.Path());
  // This has to be fatal: the loop indexes decoded with the positions of frames.
  ASSERT_EQ(decoded.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const TDecodedSubtitle &s = decoded[i];
    EXPECT_NEAR(s.start, static_cast<double>(frames[i].first) / fps, oneFrame) << "entry " << i + 1;
    EXPECT_NEAR(s.end, static_cast<double>(frames[i].second) / fps, oneFrame) << "entry " << i + 1;
    // 360 is the middle of the 720 pixel wide frame. The pixel of slack covers odd widths, which
    // cannot be centred exactly: 301 wide at x = 209 has its middle at 359.5.
    EXPECT_NEAR(s.x + s.width / 2.0, 360.0, 1.0) << "entry " << i + 1 << " centred";
    // The picture's top is made even, so its bottom edge may sit one pixel low.
    const int bottomEdge = c.frameHeight - std::stoi(c.offset);
    // With height 576 and offset 30 the edge is 546. A picture 41 high would start at 505; moved
    // to the even 506 it ends at 547, the most the next check allows.
    EXPECT_GE(s.y + s.height, bottomEdge) << "entry " << i + 1;
    EXPECT_LE(s.y + s.height, bottomEdge + 1) << "entry " << i + 1;
  }
}

// The last argument turns each case's name into the test's suffix, so the names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(SubRipAndFrameBased, ConvertEndToEnd,
                         testing::Values(TTimingCase{"SubRipPal25", "film.srt", kSubRip, "25000", "30", 576},
                                         TTimingCase{"SubRipNtsc2997", "film.srt", kSubRip, "29970", "50", 480},
                                         TTimingCase{"SubRipNtsc23976", "film.srt", kSubRip, "23976", "30", 480},
                                         TTimingCase{"FrameBasedPal24", "film.sub", kFrameBased, "24000", "0", 576},
                                         TTimingCase{"FrameBasedNtsc30", "film.sub", kFrameBased, "30000", "120", 480}),
                         [](const testing::TestParamInfo<TTimingCase> &test) { return std::string(test.param.name); });

struct TMethodCase {
  const char *name;
  std::vector<std::string> options;
  // The first four of the index's sixteen colours; the test appends the twelve black ones.
  const char *paletteLine;
  const char *customLine;
};

class ConvertMethods : public testing::TestWithParam<TMethodCase> {};

TEST_P(ConvertMethods, IndexPaletteAndCustomColourLines) {
  const TMethodCase &c = GetParam();
  qctest::TScratchDir dir;
  std::vector<std::string> args = {"convert", dir.Write("film.srt", kSubRip).string()};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const qctest::TRunResult run = qctest::RunCli(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string index = qctest::ReadBytes(dir.Path() / "Converted.idx");
  const std::string blacks = ", 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, "
                             "000000, 000000";
  // The line ends on both sides make this a match of a whole line, so extra colours or trailing
  // text would fail it. The comparison is by bytes, which makes the letter case of the hex digits
  // count.
  EXPECT_NE(index.find(std::string("\r\n") + c.paletteLine + blacks + "\r\n"), std::string::npos) << index;
  EXPECT_NE(index.find(std::string("\r\n") + c.customLine + "\r\n"), std::string::npos) << index;
  // An empty line closed by CR LF puts a CR between two LFs, so two LFs in a row can only come
  // from a bare LF.
  EXPECT_EQ(index.find("\n\n"), std::string::npos) << "every line ends with CR LF";
}

const char *const kCustomOff = "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000";

// "two-palettes" and "dvd" share their palette line and differ in the custom colours, which only
// the former turns on. The chosen colours appear there as given, outline first and text third:
// 000080 and FFFF00 in the yellow on navy case. In "pc", the antialias colour replaces just the
// second palette entry.
INSTANTIATE_TEST_SUITE_P(
    FourMethods, ConvertMethods,
    testing::Values(TMethodCase{"PcByDefault", {}, "palette: ffffff, 808080, 000000, 0000ff", kCustomOff},
                    TMethodCase{"TwoPalettes",
                                {"--method", "two-palettes"},
                                "palette: FF807F, 80807F, 008080, 000000",
                                "custom colors: ON, tridx: 0001, colors: 000000, 808080, FFFFFF, 0000FF"},
                    TMethodCase{"TwoPalettesYellowOnNavy",
                                {"--method", "two-palettes", "--text-color", "ffff00", "--outline-color", "000080"},
                                "palette: E29400, 80807F, 0E75C0, 000000",
                                "custom colors: ON, tridx: 0001, colors: 000080, 808080, FFFF00, 0000FF"},
                    TMethodCase{"DvdOnly", {"--method", "dvd"}, "palette: FF807F, 80807F, 008080, 000000", kCustomOff},
                    TMethodCase{"PcOnly",
                                {"--method", "pc", "--antialias-color", "C0C0C0"},
                                "palette: ffffff, c0c0c0, 000000, 0000ff",
                                kCustomOff},
                    TMethodCase{
                        "SafePalette", {"--method", "safe"}, "palette: ffe614, 7f7f7f, 001e00, 0000ff", kCustomOff}),
    [](const testing::TestParamInfo<TMethodCase> &test) { return std::string(test.param.name); });

// What a refused or failed convert must leave: no pair and no scratch file (their names start
// with a dot).
void ExpectNothingThatLooksFinished(const fs::path &folder, const std::string &what) {
  EXPECT_FALSE(fs::exists(folder / "Converted.idx")) << what;
  EXPECT_FALSE(fs::exists(folder / "Converted.sub")) << what;
  // The iterator leaves out "." and "..", so a leading dot can only be a left-over file. It looks
  // at this folder alone, not at those below it.
  for (const auto &entry : fs::directory_iterator(folder)) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << what << ": " << entry.path();
  }
}

TEST(ConvertErrors, EachPathGivesItsMessageAndExitOne) {
  struct Case {
    const char *name;
    // Puts into the fresh folder whatever should stand in the way.
    std::function<fs::path(const qctest::TScratchDir &)> arrange; // returns the input
    std::string message;                                          // "<P>" is the input's folder
    // Whether TempQuillcraft is a folder after the run. It is true only where the case made that
    // folder itself, which shows that a refused run leaves it in place.
    bool jobFolderRemains;
  };
  const Case cases[] = {
      {"no document", [](const qctest::TScratchDir &dir) { return dir.Write("film.srt", "just some text\n"); },
       "<P>film.srt: Unsupported Subtitle Format !: it does not start with WEBVTT and no line of it is a SubRip time "
       "line",
       false},
      {"job folder to keep already there",
       [](const qctest::TScratchDir &dir) {
         fs::create_directory(dir.Path() / "TempQuillcraft");
         return dir.Write("film.srt", kSubRip);
       },
       "<P>TempQuillcraft exists already", true},
      {"job folder to keep cannot be made",
       [](const qctest::TScratchDir &dir) {
         // A plain file under that name is refused with the same message as a folder, but
         // is_directory is false for it at the end.
         dir.Write("TempQuillcraft", "a file in the way");
         return dir.Write("film.srt", kSubRip);
       },
       "<P>TempQuillcraft exists already", false},
      {"unreadable input", [](const qctest::TScratchDir &dir) { return dir.Path() / "missing.srt"; },
       "<P>missing.srt: Cannot open subtitle file: No such file or directory", false},
      {"line too long",
       [](const qctest::TScratchDir &dir) {
         return dir.Write("film.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(120, 'W') + "\n\n");
       },
       "too wide: line 1", false},
      {"a folder in the index's place",
       [](const qctest::TScratchDir &dir) {
         // Writing a file below it is what makes Converted.idx a folder.
         dir.Write("Converted.idx/keep", "x");
         return dir.Write("film.srt", kSubRip);
       },
       "Cannot write <P>Converted.idx: it is a folder", false},
  };
  for (const Case &c : cases) {
    qctest::TScratchDir dir;
    const fs::path input = c.arrange(dir);
    std::string message = c.message;
    // The scratch folder's path is known only now. The marker stands for the path with its slash,
    // and a message without the marker is searched for as it is.
    if (const auto at = message.find("<P>"); at != std::string::npos) {
      message.replace(at, 3, dir.Path().string() + "/");
    }
    // The job folder is made only when it is to be kept.
    const qctest::TRunResult run = qctest::RunCli({"convert", input.string(), "--keep-job-folder"});
    EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_EQ(run.out.find("All Done!"), std::string::npos) << c.name;
    // In that case Converted.idx exists before the run, so the helper's first check could not
    // hold; the check for Converted.sub below still covers it.
    if (std::string(c.name) != "a folder in the index's place") {
      ExpectNothingThatLooksFinished(dir.Path(), c.name);
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "Converted.sub")) << c.name;
    EXPECT_EQ(fs::is_directory(dir.Path() / "TempQuillcraft"), c.jobFolderRemains) << c.name;
  }
}

TEST(ConvertErrors, AFolderWithoutWriteAccess) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root writes into any folder";
  }
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", kSubRip);
  // Only the write bits go: the input can still be read and the folder listed, so the failure
  // comes from creating files.
  fs::permissions(dir.Path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const qctest::TRunResult run = qctest::RunCli({"convert", input.string()});
  // Given back before the checks, because the files in a folder cannot be removed while it is not
  // writable.
  fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Could not create " + dir.Path().string() + "/TempQuillcraft"), std::string::npos) << run.err;
  ExpectNothingThatLooksFinished(dir.Path(), "read-only folder");
}

// Every pair is named Converted, so two inputs in one folder would write the same files. The
// clashing inputs are first and third, with one from another folder between them, so comparing
// neighbours alone would not find them.
TEST(ConvertErrors, TwoInputsInOneFolderAreRefusedBeforeAnyWork) {
  qctest::TScratchDir dir;
  const fs::path first = dir.Write("a/one.srt", kSubRip);
  const fs::path second = dir.Write("b/two.srt", kSubRip);
  const fs::path third = dir.Write("a/three.srt", kSubRip);
  const qctest::TRunResult run = qctest::RunCli({"convert", first.string(), second.string(), third.string()});
  // A refused command line gives 2, where a conversion that fails gives 1.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(first.string() + " and " + third.string() + " lie in the same folder"), std::string::npos)
      << run.err;
  // Folder b has no clash of its own, yet it must stay untouched too: the refusal covers the whole
  // command.
  for (const char *folder : {"a", "b"}) {
    ExpectNothingThatLooksFinished(dir.Path() / folder, folder);
    EXPECT_FALSE(fs::exists(dir.Path() / folder / "TempQuillcraft"));
  }

  // In two folders both convert, each pair beside its input.
  const qctest::TRunResult both = qctest::RunCli({"convert", first.string(), second.string()});
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_TRUE(fs::exists(dir.Path() / "a" / "Converted.sub"));
  EXPECT_TRUE(fs::exists(dir.Path() / "b" / "Converted.sub"));
  // On a pipe there is no progress bar, and a language not guessed from the name is no news.
  EXPECT_EQ(both.err, "") << "no progress bar on a pipe: " << both.err;
}

} // namespace
