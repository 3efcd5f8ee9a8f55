// Real players show the converted pair: mpv and MPlayer play a short blank video with it and
// write every frame as a picture, which is then read back frame by frame.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/render/BmpWriter.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Converts a short two-entry SubRip text with the command line tool, plays the pair over a black
// video in each player and measures the pictures that come out. SubRip builds the input from
// kEntries, ExpectedInk renders each entry to learn which box it should cover, and InkOf finds the
// box a player really drew. The test then compares the two boxes and derives the frames on which
// an entry must be visible from the same table. Conversion and reference render must therefore be
// given the same frame rate and offset.
constexpr int kOffset = 30;
// Must stay the same colour as kTextOption: this value is compared with the pixels, the other one
// goes to the converter.
constexpr QRgb kTextColour = qRgb(0xFF, 0xFF, 0x00);
// A visible outline shows where the whole picture lies on the black video.
const char *const kTextOption = "ffff00";
// Its blue of 128 lies above the limit of 40 in IsInk, so the outline counts as ink, yet it is far
// from the text colour and adds nothing to textPixels.
const char *const kOutlineOption = "000080";

// Each time is held twice: the strings go into the subtitle file, the seconds give the frame
// numbers. Both must be changed together. line2 may be empty but not null, since SubRip reads its
// first character.
struct TEntry {
  const char *start; // SubRip times
  const char *end;
  double startSeconds;
  double endSeconds;
  const char *line1;
  const char *line2;
};

// The gap of 0.6 seconds is wider than the three frames searched on either side of an entry, so
// the search for one does not meet the other.
const TEntry kEntries[] = {
    {"00:00:00,600", "00:00:01,400", 0.6, 1.4, "Hello there", ""},
    {"00:00:02,000", "00:00:02,800", 2.0, 2.8, "A second entry", "on two lines"},
};
// Leaves 0.4 seconds after the last entry, 10 frames at 25 per second, so that its disappearance
// can be seen.
constexpr double kVideoSeconds = 3.2;

std::string SubRip() {
  std::string text;
  int number = 1;
  for (const TEntry &entry : kEntries) {
    text += std::to_string(number++) + "\n" + entry.start + " --> " + entry.end + "\n" + entry.line1 + "\n";
    // A blank line closes the entry in both cases; a second text line first needs a line end of
    // its own.
    text += *entry.line2 ? std::string(entry.line2) + "\n\n" : "\n";
  }
  return text;
}

struct TBox {
  // Starts inside out, so the first Add sets all four sides. The edges are inclusive, and right
  // stays at -1 until a pixel has been added, which is what Empty tests.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
  void Add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
};

// What the picture of an entry must look like on the frame: the box its ink covers, from the
// renderer's own picture and display rectangle.
TBox ExpectedInk(const std::string &file, int entry, const std::string &fps, const fs::path &scratch) {
  const std::string bmp = (scratch / ("entry" + std::to_string(entry) + ".bmp")).string();
  // Entries count from 1 here. No colours are passed, because the box is found from palette
  // indices and not from what they look like.
  const qctest::TRunResult render = qctest::RunCli({"render", file, "--entry", std::to_string(entry), "--out", bmp,
                                                    "--fps", fps, "--offset", std::to_string(kOffset)});
  EXPECT_EQ(render.exitCode, 0) << render.err;
  int left = 0, top = 0, right = 0, bottom = 0;
  // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
  // function returns a box.
  EXPECT_EQ(std::sscanf(render.out.c_str(), "Display_Area (%d %d %d %d)", &left, &top, &right, &bottom), 4);
  const QImage picture(QString::fromStdString(bmp));
  TBox ink;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixelIndex(x, y) != kIndexBackground) {
        // Moves the pixel from the picture to the frame: with a left edge of 300, column 5 of the
        // picture is column 305 of the video.
        ink.Add(left + x, top + y);
      }
    }
  }
  return ink;
}

// The margin above zero lets slightly uneven black from the lossy video pass as background.
bool IsInk(QRgb pixel) {
  return qRed(pixel) > 40 || qGreen(pixel) > 40 || qBlue(pixel) > 40;
}

// Accepts red and green from 208 up and blue below 64, so small shifts from colour conversion do
// not matter.
bool IsTextColour(QRgb pixel) {
  return std::abs(qRed(pixel) - qRed(kTextColour)) < 48 && std::abs(qGreen(pixel) - qGreen(kTextColour)) < 48 &&
         std::abs(qBlue(pixel) - qBlue(kTextColour)) < 64;
}

struct TFrameInk {
  TBox box;
  int textPixels = 0;
};

TFrameInk InkOf(const QImage &frame) {
  TFrameInk ink;
  // The loop reads each scan line as 32-bit pixels; a PNG loaded in another layout would be
  // misread without this step.
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if (IsInk(line[x])) {
        ink.box.Add(x, y);
        ink.textPixels += IsTextColour(line[x]);
      }
    }
  }
  return ink;
}

// One frame rate in three notations that must agree: thousandths for the converter, a number or
// fraction for FFmpeg, and a double for working out frame numbers.
struct TPlayerCase {
  const char *name;
  const char *fps;  // --fps
  const char *rate; // the video's frame rate for FFmpeg
  double framesPerSecond;
  int height;
};

struct TPlayer {
  const char *name;
  // MPlayer's on-screen display, the only way its picture outputs get subtitles, draws them in
  // grey levels: only their place and timing can be read there.
  bool showsColour;
  // The command that writes the frames of video with the pair as numbered PNGs into outDir.
  std::vector<std::string> (*command)(const fs::path &video, const fs::path &pair, const fs::path &outDir,
                                      const fs::path &home);
};

// The last folder goes unused, as --no-config already keeps the user's settings out. Unlike
// MPlayer, mpv is given the name of the index file with its extension.
std::vector<std::string> MpvCommand(const fs::path &video, const fs::path &pair, const fs::path &outDir,
                                    const fs::path &) {
  return {"mpv",
          "--no-config",
          "--really-quiet",
          "--no-audio",
          "--vo=image",
          "--vo-image-format=png",
          "--vo-image-png-compression=0",
          "--vo-image-outdir=" + outDir.string(),
          "--sub-file=" + pair.string() + ".idx",
          video.string()};
}

// The program to start is env, which sets HOME and then runs mplayer. The pair is named by its
// base, without an extension.
std::vector<std::string> MplayerCommand(const fs::path &video, const fs::path &pair, const fs::path &outDir,
                                        const fs::path &home) {
  // MPlayer keeps its settings under HOME; a scratch folder keeps the test away from the user's.
  // Its picture outputs draw no on-screen display, so the expand filter draws the subtitles
  // into the frames.
  return {"env",         "HOME=" + home.string(),
          "mplayer",     "-really-quiet",
          "-noconfig",   "all",
          "-nolirc",     "-nosound",
          "-vf",         "expand=0:0:0:0:1",
          "-vo",         "png:z=0:outdir=" + outDir.string(),
          "-vobsub",     pair.string(),
          "-vobsubid",   "0",
          video.string()};
}

const TPlayer kPlayers[] = {{"mpv", true, MpvCommand}, {"MPlayer", false, MplayerCommand}};

class Players : public testing::TestWithParam<TPlayerCase> {};

TEST_P(Players, ShowEachEntryOnTimeInPlaceAndColour) {
  const TPlayerCase &c = GetParam();
  // All programs are looked for before any work is done; GTEST_SKIP leaves the test at the first
  // one that is not found.
  for (const char *program : {"ffmpeg", "mpv", "mplayer"}) {
    if (!qctest::HaveProgram(program)) {
      GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh)";
    }
  }
  qctest::TScratchDir dir;
  const std::string srt = dir.Write("film.srt", SubRip()).string();
  // Without --out the pair lands beside the input as Converted, the base name handed to the
  // players below.
  const qctest::TRunResult convert =
      qctest::RunCli({"convert", srt, "--fps", c.fps, "--offset", std::to_string(kOffset), "--text-color", kTextOption,
                      "--outline-color", kOutlineOption});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  const fs::path video = dir.Path() / "blank.mkv";
  const qctest::TRunResult blank =
      qctest::RunProgram("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i",
                                    "color=c=black:s=720x" + std::to_string(c.height) + ":r=" + c.rate, "-t",
                                    std::to_string(kVideoSeconds), "-c:v", "mpeg2video", "-q:v", "2", video.string()});
  ASSERT_EQ(blank.exitCode, 0) << blank.err;

  std::vector<TBox> expected;
  for (int entry = 1; entry <= static_cast<int>(std::size(kEntries)); ++entry) {
    expected.push_back(ExpectedInk(srt, entry, c.fps, dir.Path()));
  }
  for (const TPlayer &player : kPlayers) {
    SCOPED_TRACE(player.name);
    // A folder for each player, since both number their pictures alike and would otherwise mix
    // them.
    const fs::path frames = dir.Path() / player.name;
    const fs::path home = dir.Path() / (std::string(player.name) + "-home");
    fs::create_directories(frames);
    fs::create_directories(home);
    const std::vector<std::string> command = player.command(video, dir.Path() / "Converted", frames, home);
    const qctest::TRunResult run =
        qctest::RunProgram(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Frame n (from 0) is file n + 1, shown from n / fps seconds on.
    std::vector<TFrameInk> ink;
    // Pictures are numbered without gaps from 1, so the first one that cannot be loaded ends the
    // list.
    for (int n = 1;; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%08d.png", n);
      const QImage frame(QString::fromStdString((frames / name).string()));
      if (frame.isNull()) {
        break;
      }
      // Boxes can be compared pixel by pixel only if the player kept the size of the video.
      ASSERT_EQ(frame.height(), c.height);
      ink.push_back(InkOf(frame));
    }
    // Allows two frames to be lost at the end: at least 78 of 80 for Pal, 93 for Ntsc.
    ASSERT_GE(ink.size(), static_cast<std::size_t>(kVideoSeconds * c.framesPerSecond) - 2);
    for (std::size_t e = 0; e < std::size(kEntries); ++e) {
      SCOPED_TRACE("entry " + std::to_string(e + 1));
      const TEntry &entry = kEntries[e];
      // The first frame whose time is not before the start: 0.6 s is frame 15 at 25 per second and
      // 18 at 29.97. The small subtraction keeps a product that rounds to just above a whole
      // number from moving on by one.
      const int firstFrame = static_cast<int>(std::ceil(entry.startSeconds * c.framesPerSecond - 1e-6));
      const int endFrame = static_cast<int>(std::ceil(entry.endSeconds * c.framesPerSecond - 1e-6));
      int shownFrom = -1;
      int shownTo = -1;
      // Looks three frames beyond both ends to catch an entry shown too early or too long. The
      // earliest start is frame 15, so the index stays above zero.
      for (int n = firstFrame - 3; n < endFrame + 3 && n < static_cast<int>(ink.size()); ++n) {
        if (!ink[n].box.Empty()) {
          shownFrom = shownFrom < 0 ? n : shownFrom;
          shownTo = n;
        }
      }
      // Must stop here, as the frame picked below would otherwise have a negative index.
      ASSERT_GE(shownFrom, 0) << "never shown";
      EXPECT_GE(shownFrom, firstFrame) << "shown before its start";
      EXPECT_LE(shownFrom, firstFrame + 1) << "appears more than a frame late";
      // endFrame is the first frame at or after the end time, so the entry must be gone by then:
      // for the first Pal entry the last frame may be 34 or 33, not 35.
      EXPECT_LT(shownTo, endFrame) << "still shown at its end";
      EXPECT_GE(shownTo, endFrame - 2) << "gone more than a frame early";
      // The middle frame is the one furthest from both changes, here 24 for an entry seen from 15
      // to 34.
      const TFrameInk &shown = ink[(shownFrom + shownTo) / 2];
      const TBox &want = expected[e];
      EXPECT_NEAR(shown.box.left, want.left, 2);
      EXPECT_NEAR(shown.box.right, want.right, 2);
      EXPECT_NEAR(shown.box.top, want.top, 2);
      EXPECT_NEAR(shown.box.bottom, want.bottom, 2);
      // 360 is half the video width of 720.
      EXPECT_NEAR((shown.box.left + shown.box.right) / 2.0, 360, 6) << "centred";
      if (player.showsColour) {
        EXPECT_GT(shown.textPixels, 100) << "text in the chosen colour";
      }
    }
  }
}

// The case name becomes the end of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(PalAndNtsc, Players,
                         testing::Values(TPlayerCase{"Pal", "25000", "25", 25.0, 576},
                                         TPlayerCase{"Ntsc", "29970", "30000/1001", 30000.0 / 1001, 480}),
                         [](const testing::TestParamInfo<TPlayerCase> &test) { return std::string(test.param.name); });

} // namespace
