// A script converted to a Blu-ray stream looks as players draw the script: mpv plays a blank
// video with the .ass, then the same video with our .sup muxed in, and the frames of both runs
// at the same instants are compared.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Two frames a second, so frame n (from 0) shows the time n / 2 s.
constexpr int kFramesPerSecond = 2;
constexpr int kVideoSeconds = 9;

struct TFrameDifference {
  double meanPerChannel = 0; // mean absolute difference of R, G and B, in levels of 255
  double shareOver = 0;      // share of pixels with a channel differing by more than kLevels
};
constexpr int kLevels = 24;

TFrameDifference Difference(const QImage &a, const QImage &b) {
  TFrameDifference difference;
  const QImage first = a.convertToFormat(QImage::Format_RGB888);
  const QImage second = b.convertToFormat(QImage::Format_RGB888);
  long long sum = 0;
  long long over = 0;
  for (int y = 0; y < first.height(); ++y) {
    const unsigned char *p = first.constScanLine(y);
    const unsigned char *q = second.constScanLine(y);
    for (int x = 0; x < first.width(); ++x) {
      int most = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(p[3 * x + c] - q[3 * x + c]);
        sum += d;
        most = std::max(most, d);
      }
      over += most > kLevels ? 1 : 0;
    }
  }
  const double pixels = static_cast<double>(first.width()) * first.height();
  difference.meanPerChannel = static_cast<double>(sum) / (3 * pixels);
  difference.shareOver = static_cast<double>(over) / pixels;
  return difference;
}

QImage Frame(const fs::path &folder, int index) {
  char name[16];
  std::snprintf(name, sizeof name, "%08d.png", index + 1);
  return QImage(QString::fromStdString((folder / name).string()));
}

qctest::TRunResult RunMpv(const fs::path &video, const std::vector<std::string> &extra, const fs::path &outDir) {
  fs::create_directories(outDir);
  std::vector<std::string> args = {"--no-config",
                                   "--really-quiet",
                                   "--no-audio",
                                   "--vo=image",
                                   "--vo-image-format=png",
                                   "--vo-image-png-compression=0",
                                   "--vo-image-outdir=" + outDir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(video.string());
  return qctest::RunProgram("mpv", args);
}

TEST(AssFidelity, MpvShowsOurBluRayStreamAsItDrawsTheScript) {
  for (const char *program : {"ffmpeg", "mpv", "mkvmerge"}) {
    if (!qctest::HaveProgram(program)) {
      GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh)";
    }
  }
  qctest::TScratchDir dir;
  const fs::path script = qctest::DataDir() / "ass" / "styled.ass";
  const std::string base = (dir.Path() / "film").string();
  const qctest::TRunResult convert =
      qctest::RunCli({"convert", script.string(), "--format", "sup", "--resolution", "1080", "--out", base});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  // A mid-grey background, so that black outlines and shadows count.
  const fs::path video = dir.Path() / "blank.mkv";
  const qctest::TRunResult blank =
      qctest::RunProgram("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i",
                                    "color=c=0x607080:s=1920x1080:r=" + std::to_string(kFramesPerSecond), "-t",
                                    std::to_string(kVideoSeconds), "-c:v", "mpeg2video", "-q:v", "2", video.string()});
  ASSERT_EQ(blank.exitCode, 0) << blank.err;
  const fs::path muxed = dir.Path() / "muxed.mkv";
  const qctest::TRunResult mux =
      qctest::RunProgram("mkvmerge", {"-q", "-o", muxed.string(), video.string(), base + ".sup"});
  ASSERT_LT(mux.exitCode, 2) << mux.err;

  const fs::path drawnByMpv = dir.Path() / "ass";
  const fs::path ours = dir.Path() / "sup";
  const qctest::TRunResult fromScript = RunMpv(video, {"--sub-file=" + script.string()}, drawnByMpv);
  ASSERT_EQ(fromScript.exitCode, 0) << fromScript.err;
  const qctest::TRunResult fromStream = RunMpv(muxed, {"--sid=1"}, ours);
  ASSERT_EQ(fromStream.exitCode, 0) << fromStream.err;

  // Instants where every effect of the script is at rest (the move of the last event is not).
  const struct {
    double seconds;
    const char *what;
    bool shown;
  } instants[] = {
      {1.5, "bordered and shadowed dialogue", true},
      {2.5, "the sign over the dialogue", true},
      {3.5, "the sign alone", true},
      {4.5, "the sign and the red event at its place", true},
      {5.5, "the red event alone", true},
      {6.5, "nothing", false},
      {8.0, "the fade fully shown", true},
  };
  const QImage background = Frame(drawnByMpv, 13);
  for (const auto &instant : instants) {
    SCOPED_TRACE(instant.what);
    const int index = static_cast<int>(instant.seconds * kFramesPerSecond);
    const QImage expected = Frame(drawnByMpv, index);
    const QImage actual = Frame(ours, index);
    ASSERT_FALSE(expected.isNull());
    ASSERT_FALSE(actual.isNull());
    // The subtitle really is in the picture mpv drew from the script.
    EXPECT_EQ(Difference(expected, background).shareOver > 0.001, instant.shown);
    const TFrameDifference difference = Difference(expected, actual);
    // Measured: at most 0.08 levels and 0.001% of the pixels; a subtitle missing, misplaced or
    // in other colours differs on 1% to 4% of them.
    EXPECT_LT(difference.meanPerChannel, 0.25);
    EXPECT_LT(difference.shareOver, 0.0005);
  }
}

// FFmpeg reads the VobSub pair of a script back: one sub-picture per stretch of the timeline,
// at its start, shown until its end, each with a picture.
TEST(AssFidelity, FfmpegReadsTheScriptsVobSubPairBack) {
  if (!qctest::HaveProgram("ffprobe")) {
    GTEST_SKIP() << "ffprobe is not installed (scripts/install-deps.sh)";
  }
  qctest::TScratchDir dir;
  const fs::path script = qctest::DataDir() / "ass" / "styled.ass";
  const std::string base = (dir.Path() / "film").string();
  const qctest::TRunResult convert = qctest::RunCli({"convert", script.string(), "--out", base, "--aspect", "16:9"});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  const qctest::TRunResult probe =
      qctest::RunProgram("ffprobe", {"-v", "error", "-show_frames", "-show_entries",
                                     "frame=pts_time,end_display_time,num_rects", "-of", "csv=p=0", base + ".idx"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  // Per sub-picture: its start (in microseconds and seconds), display from 0 to the stop date (the
  // stop date rounds down to 1024/90000 s) and one picture. FFmpeg prints subtitle frames whole.
  EXPECT_EQ(probe.out, "subtitle,1000000,1.000000,0,0,989,1\nsubtitle,2000000,2.000000,0,0,989,1\n"
                       "subtitle,3000000,3.000000,0,0,989,1\nsubtitle,4000000,4.000000,0,0,989,1\n"
                       "subtitle,5000000,5.000000,0,0,989,1\nsubtitle,7000000,7.000000,0,0,1991,1\n"
                       "subtitle,10000000,10.000000,0,0,1991,1\n");
  // The index holds the file's 16 colours: the sign's yellow and the dialogue's white among them.
  const std::string idx = qctest::ReadBytes(base + ".idx");
  const std::size_t at = idx.find("palette: ");
  ASSERT_NE(at, std::string::npos);
  std::vector<unsigned> palette;
  for (std::size_t i = at + 9; palette.size() < 16; i += 8) {
    palette.push_back(static_cast<unsigned>(std::stoul(idx.substr(i, 6), nullptr, 16)));
  }
  const auto near = [&](unsigned red, unsigned green, unsigned blue) {
    return std::any_of(palette.begin(), palette.end(), [&](unsigned c) {
      return std::abs(int(c >> 16) - int(red)) < 48 && std::abs(int((c >> 8) & 255) - int(green)) < 48 &&
             std::abs(int(c & 255) - int(blue)) < 48;
    });
  };
  EXPECT_TRUE(near(255, 255, 255)) << idx;
  EXPECT_TRUE(near(255, 255, 0)) << idx;
}

} // namespace
