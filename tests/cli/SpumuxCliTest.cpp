// quillcraft-cli convert --format spumux end to end: dvdauthor's spumux muxes the pictures into a
// blank PAL program stream and spuunmux reads them back.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <regex>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char *const kSubRip = "1\n00:00:00,200 --> 00:00:01,000\nThe lighthouse has been dark\nfor years\n\n"
                            "2\n00:00:01,400 --> 00:00:02,000\nSomebody\n\n";

struct TSpu {
  std::string start;
  std::string end;
  std::string image;
  int x = 0;
  int y = 0;
};

std::vector<TSpu> ReadSpus(const std::string &xml) {
  std::vector<TSpu> spus;
  const std::regex spu(R"re(<spu[^>]*>)re");
  const std::regex attribute(R"re(([a-z]+)="([^"]*)")re");
  for (std::sregex_iterator it(xml.begin(), xml.end(), spu), end; it != end; ++it) {
    const std::string tag = (*it)[0];
    TSpu s;
    for (std::sregex_iterator a(tag.begin(), tag.end(), attribute); a != end; ++a) {
      const std::string name = (*a)[1];
      const std::string value = (*a)[2];
      if (name == "start")
        s.start = value;
      if (name == "end")
        s.end = value;
      if (name == "image")
        s.image = value;
      if (name == "xoffset")
        s.x = std::stoi(value);
      if (name == "yoffset")
        s.y = std::stoi(value);
    }
    spus.push_back(s);
  }
  return spus;
}

double Seconds(const std::string &time) {
  int h = 0, m = 0;
  double s = 0;
  std::sscanf(time.c_str(), "%d:%d:%lf", &h, &m, &s);
  return h * 3600 + m * 60 + s;
}

// The frame pixels a picture at (x, y) covers with ink (anything not transparent).
std::vector<std::pair<int, int>> InkOnFrame(const QImage &picture, int x, int y) {
  std::vector<std::pair<int, int>> ink;
  for (int py = 0; py < picture.height(); ++py) {
    for (int px = 0; px < picture.width(); ++px) {
      if (qAlpha(picture.pixel(px, py)) != 0) {
        ink.emplace_back(x + px, y + py);
      }
    }
  }
  return ink;
}

TEST(SpumuxCli, SpumuxMuxesThePicturesAndSpuunmuxGivesThemBack) {
  for (const char *tool : {"spumux", "spuunmux", "ffmpeg"}) {
    if (!qctest::HaveProgram(tool)) {
      GTEST_SKIP() << tool << " missing";
    }
  }
  // A text file, and a script drawn by libass whose pictures carry their own colours.
  const struct {
    const char *name;
    std::string bytes;
    std::size_t pictures;
    const char *firstStart;
    const char *firstEnd;
    double firstEntryEnd; // seconds
  } cases[] = {
      // 0.80 s is 70.3 steps of 1024/90000 s, shown for 70 (0.7964 s): the end stays. 1.00 s
      // is 87.9 steps, shown for 88 (1.0013 s): the end is taken back to 1.99.
      {"film.srt", kSubRip, 2, "00:00:00.20", "00:00:01.00", 1.0},
      {"film.ass", qctest::ReadBytes(qctest::DataDir() / "ass" / "styled.ass"), 7, "00:00:01.00", "00:00:01.99", 2.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qctest::TScratchDir dir;
    const fs::path input = dir.Write(c.name, c.bytes);
    const std::string base = (dir.Path() / "film").string();
    const qctest::TRunResult run = qctest::RunCli({"convert", input.string(), "--format", "spumux", "--out", base});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(base + ".xml"), std::string::npos) << run.out;
    const std::vector<TSpu> written = ReadSpus(qctest::ReadBytes(base + ".xml"));
    ASSERT_EQ(written.size(), c.pictures);
    EXPECT_EQ(written[0].start, c.firstStart);
    EXPECT_EQ(written[0].end, c.firstEnd);
    EXPECT_EQ(written[1].image, base + "-pngs/0002.png");

    const std::string blank = (dir.Path() / "blank.mpg").string();
    const qctest::TRunResult make =
        qctest::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=black:s=720x576:r=25", "-t", "13",
                                      "-c:v", "mpeg2video", "-b:v", "200k", "-f", "dvd", "-y", blank});
    ASSERT_EQ(make.exitCode, 0) << make.err;
    // spumux reads the stream on stdin and writes the muxed one on stdout; run from another
    // folder, so the script's picture paths must hold by themselves.
    const std::string muxed = (dir.Path() / "muxed.mpg").string();
    const qctest::TRunResult mux =
        qctest::RunProgram("sh", {"-c", "cd / && spumux -s0 '" + base + ".xml' <'" + blank + "' >'" + muxed + "'"});
    ASSERT_EQ(mux.exitCode, 0) << mux.err;
    const std::string unmuxed = (dir.Path() / "unmuxed").string();
    const qctest::TRunResult unmux = qctest::RunProgram("spuunmux", {"-o", unmuxed, muxed});
    ASSERT_EQ(unmux.exitCode, 0) << unmux.err;
    const std::vector<TSpu> decoded = ReadSpus(qctest::ReadBytes(unmuxed + ".xml"));
    ASSERT_EQ(decoded.size(), written.size()) << qctest::ReadBytes(unmuxed + ".xml");
    // FFmpeg reads how long spumux shows the first sub-picture: it is gone by the entry's end.
    const qctest::TRunResult probe =
        qctest::RunProgram("ffprobe", {"-v", "error", "-select_streams", "s", "-show_entries",
                                       "subtitle=end_display_time", "-of", "csv=p=0", muxed});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    const double shownMs = std::stod(probe.out);
    EXPECT_LE(Seconds(written[0].start) + shownMs / 1000, c.firstEntryEnd) << probe.out;
    EXPECT_GT(Seconds(written[0].start) + shownMs / 1000, c.firstEntryEnd - 0.02) << probe.out;
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_NEAR(Seconds(decoded[i].start), Seconds(written[i].start), 0.02) << "entry " << i + 1;
      EXPECT_NEAR(Seconds(decoded[i].end), Seconds(written[i].end), 0.05) << "entry " << i + 1;
      // The same pixels carry ink at the same places of the frame.
      const QImage ours(QString::fromStdString(written[i].image));
      const QImage theirs(QString::fromStdString(decoded[i].image));
      ASSERT_FALSE(theirs.isNull()) << decoded[i].image;
      const auto ourInk = InkOnFrame(ours, written[i].x, written[i].y);
      EXPECT_FALSE(ourInk.empty());
      EXPECT_EQ(InkOnFrame(theirs, decoded[i].x, decoded[i].y), ourInk) << "entry " << i + 1;
    }
  }
}

} // namespace
