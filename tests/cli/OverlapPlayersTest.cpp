// Entries on screen together, as players show them: mpv playing the converted pair, FFmpeg
// overlaying it and the Blu-ray stream, and mpv playing the text file itself show the same lines
// in the same order, top to bottom, at the same instants.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A wide entry on screen from 0.6 s to 2.6 s and a narrow one from 1.4 s to 2.0 s: players put
// the later one above the earlier. Capitals only, so that no descender joins the two lines.
const char *const kSubRip = "1\n00:00:00,600 --> 00:00:02,600\nWIDE FIRST LINE OF THE DIALOGUE\n\n"
                            "2\n00:00:01,400 --> 00:00:02,000\nSHORT\n\n";
constexpr int kFramesPerSecond = 25;
constexpr double kVideoSeconds = 3.2;
// Frames (from 0) at 1.0 s (the first entry alone), 1.72 s (both) and 2.28 s (the first alone).
constexpr int kInstants[] = {25, 43, 57};

bool IsInk(QRgb pixel) {
  return qRed(pixel) > 40 || qGreen(pixel) > 40 || qBlue(pixel) > 40;
}

// The lines of text on a frame from the top down, as runs of rows with ink, each after the first
// told by whether it is wider than the one above it: a narrow line above a wide one reads "2:+".
std::string LinesTopDown(const QImage &frame) {
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  std::vector<int> widths;
  bool inLine = false;
  int left = 0;
  int right = 0;
  for (int y = 0; y <= rgb.height(); ++y) {
    int rowLeft = rgb.width();
    int rowRight = -1;
    if (y < rgb.height()) {
      const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
      for (int x = 0; x < rgb.width(); ++x) {
        if (IsInk(line[x])) {
          rowLeft = std::min(rowLeft, x);
          rowRight = std::max(rowRight, x);
        }
      }
    }
    if (rowRight >= 0) {
      left = inLine ? std::min(left, rowLeft) : rowLeft;
      right = inLine ? std::max(right, rowRight) : rowRight;
      inLine = true;
    } else if (inLine) {
      widths.push_back(right - left + 1);
      inLine = false;
    }
  }
  std::string text = std::to_string(widths.size()) + ":";
  for (std::size_t i = 1; i < widths.size(); ++i) {
    text += widths[i] > widths[i - 1] ? "+" : "-";
  }
  return text;
}

// Frame n of an image output is the file n + 1.
QImage FrameFile(const fs::path &folder, int frame) {
  char name[16];
  std::snprintf(name, sizeof name, "%08d.png", frame + 1);
  return QImage(QString::fromStdString((folder / name).string()));
}

std::vector<std::string> MpvLines(const fs::path &video, const std::string &subtitles, const fs::path &out) {
  fs::create_directories(out);
  const qctest::TRunResult run =
      qctest::RunProgram("mpv", {"--no-config", "--really-quiet", "--no-audio", "--vo=image", "--vo-image-format=png",
                                 "--vo-image-outdir=" + out.string(), "--sub-file=" + subtitles, video.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  for (const int frame : kInstants) {
    const QImage image = FrameFile(out, frame);
    EXPECT_FALSE(image.isNull()) << out << " frame " << frame;
    lines.push_back(LinesTopDown(image));
  }
  return lines;
}

TEST(OverlapPlayers, ThePairShowsWhatThePlayersShowOfTheTextFile) {
  for (const char *program : {"ffmpeg", "mpv"}) {
    if (!qctest::HaveProgram(program)) {
      GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh)";
    }
  }
  qctest::TScratchDir dir;
  const std::string srt = dir.Write("film.srt", kSubRip).string();
  const qctest::TRunResult convert = qctest::RunCli({"convert", srt, "--fps", "25000"});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  const fs::path video = dir.Path() / "blank.mkv";
  const qctest::TRunResult blank =
      qctest::RunProgram("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "color=c=black:s=720x576:r=25", "-t",
                                    std::to_string(kVideoSeconds), "-c:v", "mpeg2video", "-q:v", "2", video.string()});
  ASSERT_EQ(blank.exitCode, 0) << blank.err;

  // The later, narrow entry above the earlier, wide one while both are on screen.
  const std::vector<std::string> expected = {"1:", "2:+", "1:"};
  EXPECT_EQ(MpvLines(video, srt, dir.Path() / "mpv-text"), expected) << "mpv playing the text file";
  EXPECT_EQ(MpvLines(video, (dir.Path() / "Converted.idx").string(), dir.Path() / "mpv-pair"), expected)
      << "mpv playing the pair";

  // FFmpeg draws the VobSub pair and the Blu-ray stream of the same file onto the frames, at the
  // streams' own times (a stream that starts late is not moved to 0).
  const qctest::TRunResult sup = qctest::RunCli({"convert", srt, "--fps", "25000", "--format", "sup", "--resolution",
                                                 "576", "--out", (dir.Path() / "film").string()});
  ASSERT_EQ(sup.exitCode, 0) << sup.err;
  std::string select;
  for (const int frame : kInstants) {
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(frame) + ")";
  }
  for (const fs::path &subtitles : {dir.Path() / "Converted.idx", dir.Path() / "film.sup"}) {
    SCOPED_TRACE(subtitles.filename().string());
    const fs::path overlaid = dir.Path() / ("ffmpeg-" + subtitles.extension().string().substr(1));
    fs::create_directories(overlaid);
    const qctest::TRunResult overlay =
        qctest::RunProgram("ffmpeg", {"-v", "error", "-y", "-copyts", "-f", "lavfi", "-i",
                                      "color=c=black:s=720x576:r=" + std::to_string(kFramesPerSecond) +
                                          ":d=" + std::to_string(kVideoSeconds),
                                      "-i", subtitles.string(), "-filter_complex",
                                      "[0:v]format=rgb24[b];[b][1:s]overlay=format=rgb,select='" + select + "'",
                                      "-vsync", "0", (overlaid / "%08d.png").string()});
    ASSERT_EQ(overlay.exitCode, 0) << overlay.err;
    std::vector<std::string> ffmpegLines;
    for (std::size_t i = 0; i < std::size(kInstants); ++i) {
      ffmpegLines.push_back(LinesTopDown(FrameFile(overlaid, static_cast<int>(i))));
    }
    EXPECT_EQ(ffmpegLines, expected) << "FFmpeg overlaying the subtitles";
  }
}

// A bilingual file (made for this test) gives each language its own entry with the same times:
// each pair becomes one sub-picture holding both lines, the first language lowest.
TEST(OverlapPlayers, ABilingualFileGivesOnePictureOfTwoBlocksPerPair) {
  qctest::TScratchDir dir;
  const fs::path input = dir.Path() / "bilingual.srt";
  fs::copy_file(qctest::DataDir() / "real-files" / "bilingual.srt", input);
  const qctest::TRunResult convert = qctest::RunCli({"convert", input.string(), "--keep-job-folder"});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  const std::string idx = qctest::ReadBytes(dir.Path() / "Converted.idx");
  std::size_t timestamps = 0;
  for (auto at = idx.find("timestamp:"); at != std::string::npos; at = idx.find("timestamp:", at + 1)) {
    ++timestamps;
  }
  EXPECT_EQ(timestamps, 3u) << idx;
  // Each picture is two one-line blocks high: twice the height of the last English line alone.
  const qctest::TRunResult alone =
      qctest::RunCli({"render", input.string(), "--entry", "6", "--out", (dir.Path() / "goodbye.bmp").string()});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  const int oneBlock = QImage(QString::fromStdString((dir.Path() / "goodbye.bmp").string())).height();
  for (int picture = 1; picture <= 3; ++picture) {
    const QImage both(QString::fromStdString(
        (dir.Path() / "TempQuillcraft" / ("Converted_" + std::to_string(picture) + ".bmp")).string()));
    EXPECT_NEAR(both.height(), 2 * oneBlock, 1) << "picture " << picture;
  }
}

} // namespace
