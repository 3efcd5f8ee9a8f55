// Two languages in one track: convert FIRST --stack SECOND gives one picture per line pair in
// every format, SECOND above FIRST where both speak, each alone in its own place, and a stack
// too tall for the frame refused naming both files' entries.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The second file's times a few milliseconds from the first's; each has one entry the other
// lacks.
const char *const kFirst = "1\n00:00:01,000 --> 00:00:03,000\nHello there, my friend\n\n"
                           "2\n00:00:04,000 --> 00:00:06,000\nHow are you today?\n\n"
                           "3\n00:00:07,000 --> 00:00:08,000\nOnly the first language\n";
const char *const kSecond = "1\n00:00:01,020 --> 00:00:02,990\nHallo\n\n"
                            "2\n00:00:04,010 --> 00:00:06,030\nWie geht's?\n\n"
                            "3\n00:00:09,000 --> 00:00:10,000\nNur zweite\n";
// Two line pairs and one entry alone of each file.
constexpr int kPictures = 4;

bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

int Count(const std::string &text, const std::string &part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The display sets of a Blu-ray stream that show objects (a composition naming one or more).
int SetsShowingObjects(const std::string &stream) {
  int sets = 0;
  for (std::size_t at = 0; at + 13 <= stream.size();) {
    const std::size_t size = (static_cast<unsigned char>(stream[at + 11]) << 8) | static_cast<unsigned char>(stream[at + 12]);
    if (static_cast<unsigned char>(stream[at + 10]) == 0x16 && size > 10 && stream[at + 13 + 10] != 0) {
      ++sets;
    }
    at += 13 + size;
  }
  return sets;
}

// The bands of rows where FFmpeg's frame (the stream over a green frame) shows white text,
// top to bottom, each with the leftmost and rightmost white pixel.
struct TBand {
  int top = 0;
  int bottom = 0;
  int left = 1 << 20;
  int right = -1;
};
std::vector<TBand> WhiteBands(const QImage &frame) {
  std::vector<TBand> bands;
  bool inBand = false;
  for (int y = 0; y < frame.height(); ++y) {
    int left = -1;
    int right = -1;
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb pixel = frame.pixel(x, y);
      if (qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200) {
        left = left < 0 ? x : left;
        right = x;
      }
    }
    if (left < 0) {
      inBand = false;
      continue;
    }
    if (!inBand && (bands.empty() || y - bands.back().bottom > 2)) {
      bands.push_back({y, y, left, right});
    }
    inBand = true;
    bands.back().bottom = y;
    bands.back().left = std::min(bands.back().left, left);
    bands.back().right = std::max(bands.back().right, right);
  }
  return bands;
}

QImage OverlayFrameAt(const qctest::TScratchDir &dir, const std::vector<std::string> &input, const std::string &size,
                      int frameNumber) {
  const fs::path frame = dir.Path() / ("frame" + std::to_string(frameNumber) + ".png");
  std::vector<std::string> args = {"-v", "error", "-y", "-copyts", "-f", "lavfi", "-i",
                                   "color=c=0x30A030:s=" + size + ":r=25:d=11"};
  args.insert(args.end(), input.begin(), input.end());
  const std::vector<std::string> rest = {"-filter_complex",
                                         "[0:v]format=rgb24[b];[b][1:s]overlay=format=rgb,select='eq(n\\," +
                                             std::to_string(frameNumber) + ")'",
                                         "-vsync", "0", "-frames:v", "1", frame.string()};
  args.insert(args.end(), rest.begin(), rest.end());
  const qctest::TRunResult run = qctest::RunProgram("ffmpeg", args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return QImage(QString::fromStdString(frame.string())).convertToFormat(QImage::Format_RGB32);
}

TEST(Stack, OnePicturePerLinePairInEveryFormat) {
  qctest::TScratchDir dir;
  const std::string first = dir.Write("film.en.srt", kFirst).string();
  const std::string second = dir.Write("film.de.srt", kSecond).string();
  const auto convert = [&](const std::string &base, const std::vector<std::string> &format) {
    std::vector<std::string> args = {"convert", first, "--stack", second, "--out", (dir.Path() / base).string()};
    args.insert(args.end(), format.begin(), format.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  };
  convert("pair", {});
  EXPECT_EQ(Count(qctest::ReadBytes(dir.Path() / "pair.idx"), "timestamp:"), kPictures);
  convert("stream", {"--format", "sup"});
  EXPECT_EQ(SetsShowingObjects(qctest::ReadBytes(dir.Path() / "stream.sup")), kPictures);
  convert("dvd", {"--format", "spumux"});
  EXPECT_EQ(Count(qctest::ReadBytes(dir.Path() / "dvd.xml"), "<spu "), kPictures);
  convert("bdn", {"--format", "bdn", "--fps", "25000"});
  EXPECT_TRUE(Contains(qctest::ReadBytes(dir.Path() / "bdn.xml"), "NumberofEvents=\"4\""));
  // The first line pair starts and ends where the first file's entry does.
  EXPECT_TRUE(Contains(qctest::ReadBytes(dir.Path() / "bdn.xml"), "InTC=\"00:00:01:00\" OutTC=\"00:00:03:00\""));
}

// FFmpeg shows the second language above the first where both speak, and each alone in its own
// place where only one does, on the DVD and the Blu-ray frame.
TEST(Stack, FfmpegShowsTheSecondLanguageAboveTheFirst) {
  if (!qctest::HaveProgram("ffmpeg")) {
    GTEST_SKIP() << "ffmpeg missing";
  }
  qctest::TScratchDir dir;
  const std::string first = dir.Write("film.en.srt", kFirst).string();
  const std::string second = dir.Write("film.de.srt", kSecond).string();
  const struct {
    const char *what;
    std::vector<std::string> format;
    std::string frameSize;
    std::vector<std::string> input;
  } cases[] = {
      {"VobSub", {}, "720x576", {"-i", (dir.Path() / "pair.idx").string()}},
      {"Blu-ray", {"--format", "sup"}, "1920x1080", {"-i", (dir.Path() / "pair.sup").string()}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"convert", first, "--stack", second, "--out", (dir.Path() / "pair").string()};
    args.insert(args.end(), c.format.begin(), c.format.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 2 s: both speak; the second (a short line) above the first (a long one).
    std::vector<TBand> bands = WhiteBands(OverlayFrameAt(dir, c.input, c.frameSize, 50));
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_LT(bands[0].bottom, bands[1].top);
    EXPECT_LT(bands[0].right - bands[0].left, bands[1].right - bands[1].left);
    // 7.5 s and 9.5 s: each alone, at the bottom where the first language's line is drawn.
    for (const int frameNumber : {187, 237}) {
      const std::vector<TBand> alone = WhiteBands(OverlayFrameAt(dir, c.input, c.frameSize, frameNumber));
      ASSERT_EQ(alone.size(), 1u) << frameNumber;
      EXPECT_GT(alone[0].top, bands[0].bottom) << frameNumber;
      EXPECT_NEAR(alone[0].bottom, bands[1].bottom, 15) << frameNumber;
    }
  }
}

TEST(Stack, AStackTallerThanTheFrameIsRefusedNamingBothFilesEntries) {
  qctest::TScratchDir dir;
  const std::string twoAtOnce = "1\n00:00:01,000 --> 00:00:03,000\nOne\nTwo\n\n2\n00:00:01,000 --> 00:00:03,000\nThree\nFour\n";
  const std::string first = dir.Write("first.srt", twoAtOnce).string();
  const std::string second = dir.Write("second.srt", twoAtOnce).string();
  const qctest::TRunResult run = qctest::RunCli({"convert", first, "--stack", second, "--size", "40", "--stack-size",
                                                 "40", "--fps", "29970", "--out", (dir.Path() / "tall").string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "No picture fits entry 1 of " + first + ", entry 2 of " + first + ", entry 1 of " +
                                    second + " and entry 2 of " + second))
      << run.err;
  EXPECT_FALSE(fs::exists(dir.Path() / "tall.idx"));
}

} // namespace
