// quillcraft-cli convert --format sup end to end: FFmpeg decodes and overlays the stream,
// MKVToolNix muxes and extracts it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Entry 3 starts as entry 2 ends: no clearing between them.
const char *const kSubRip = "1\n00:00:00,200 --> 00:00:01,000\nThe lighthouse has been dark\nfor years\n\n"
                            "2\n00:00:01,400 --> 00:00:02,000\nSomebody\n\n"
                            "3\n00:00:02,000 --> 00:00:03,000\nright after\n\n";

unsigned Be16(const std::string &bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

// The place and size of every object the stream shows, read from its compositions and objects.
struct TShownObject {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

std::vector<TShownObject> ShownObjects(const std::string &stream) {
  std::vector<TShownObject> objects;
  std::size_t at = 0;
  while (at + 13 <= stream.size()) {
    const int type = static_cast<unsigned char>(stream[at + 10]);
    const std::size_t size = Be16(stream, at + 11);
    const std::string payload = stream.substr(at + 13, size);
    if (type == 0x16 && payload.size() >= 19 && payload[10] == 1) {
      objects.push_back({static_cast<int>(Be16(payload, 15)), static_cast<int>(Be16(payload, 17)), 0, 0});
    } else if (type == 0x15 && (static_cast<unsigned char>(payload[3]) & 0x80) != 0 && !objects.empty()) {
      objects.back().width = static_cast<int>(Be16(payload, 7));
      objects.back().height = static_cast<int>(Be16(payload, 9));
    }
    at += 13 + size;
  }
  return objects;
}

// The stream as a Matroska round trip keeps it: every segment's type and payload, and each display
// set's PTS (the block's time; the segments within a set and their DTS take that time or 0).
std::string SegmentsAndSetTimes(const std::string &stream) {
  std::string kept;
  for (std::size_t at = 0; at + 13 <= stream.size(); at += 13 + Be16(stream, at + 11)) {
    const bool composition = static_cast<unsigned char>(stream[at + 10]) == 0x16;
    kept += composition ? stream.substr(at + 2, 4) : std::string();
    kept += stream.substr(at + 10, 3 + Be16(stream, at + 11));
  }
  return kept;
}

TEST(SupCli, FfmpegShowsEachEntryAtItsTimesAndMkvToolNixKeepsTheSegments) {
  if (!qctest::HaveProgram("ffprobe") || !qctest::HaveProgram("mkvmerge") || !qctest::HaveProgram("mkvextract")) {
    GTEST_SKIP() << "ffprobe or MKVToolNix missing";
  }
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", kSubRip);
  const qctest::TRunResult run = qctest::RunCli({"convert", input.string(), "--format", "sup"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path sup = dir.Path() / "Converted.sup";
  EXPECT_NE(run.out.find(sup.string()), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(dir.Path() / "TempQuillcraft"));
  EXPECT_FALSE(fs::exists(dir.Path() / "Converted.idx"));

  // One subtitle with a picture at each start, an empty one at each end that is not the next
  // entry's start.
  const qctest::TRunResult probe =
      qctest::RunProgram("ffprobe", {"-v", "error", "-show_frames", "-of", "compact", sup.string()});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  const std::regex frameLine(R"(pts_time=([0-9.]+)\|.*num_rects=([0-9]+))");
  std::vector<std::pair<double, int>> decoded;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, frameLine)) {
      decoded.emplace_back(std::stod(match[1]), std::stoi(match[2]));
    }
  }
  const std::vector<std::pair<double, int>> expected = {{0.2, 1}, {1.0, 0}, {1.4, 1}, {2.0, 1}, {3.0, 0}};
  ASSERT_EQ(decoded.size(), expected.size()) << probe.out;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(decoded[i].first, expected[i].first, 0.04) << "subtitle " << i;
    EXPECT_EQ(decoded[i].second, expected[i].second) << "subtitle " << i;
  }

  // Matroska takes it as a PGS track and gives back the very same segments.
  const fs::path mkv = dir.Path() / "film.mkv";
  const qctest::TRunResult mux = qctest::RunProgram("mkvmerge", {"-q", "-o", mkv.string(), sup.string()});
  ASSERT_EQ(mux.exitCode, 0) << mux.out << mux.err;
  const qctest::TRunResult identify = qctest::RunProgram("mkvmerge", {"-J", mkv.string()});
  EXPECT_NE(identify.out.find("\"codec_id\": \"S_HDMV/PGS\""), std::string::npos) << identify.out;
  const fs::path back = dir.Path() / "back.sup";
  const qctest::TRunResult extract =
      qctest::RunProgram("mkvextract", {"-q", "tracks", mkv.string(), "0:" + back.string()});
  ASSERT_EQ(extract.exitCode, 0) << extract.out << extract.err;
  EXPECT_TRUE(SegmentsAndSetTimes(qctest::ReadBytes(back)) == SegmentsAndSetTimes(qctest::ReadBytes(sup)))
      << "the extracted stream's segments differ";
}

// The DVD picture of the first entry as `render` draws it, for the scaled size.
QImage DvdPicture(const qctest::TScratchDir &dir, const fs::path &input) {
  const fs::path bmp = dir.Path() / "dvd.bmp";
  const qctest::TRunResult render = qctest::RunCli({"render", input.string(), "--entry", "1", "--out", bmp.string()});
  EXPECT_EQ(render.exitCode, 0) << render.err;
  return QImage(QString::fromStdString(bmp.string()));
}

TEST(SupCli, OverlaidOnAFrameThePictureSitsWhereAndHowLargeItShouldInItsColours) {
  if (!qctest::HaveProgram("ffmpeg")) {
    GTEST_SKIP() << "ffmpeg missing";
  }
  struct Case {
    const char *resolution;
    int width;
    int height;
    int offset; // 30 scaled by height / 576
    const char *colours;
  };
  const Case cases[] = {{"1080", 1920, 1080, 56, "4"},
                        {"576", 720, 576, 30, "4"},
                        {"1080", 1920, 1080, 56, "smooth"},
                        {"720", 1280, 720, 38, "smooth"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.resolution) + " lines, colours " + c.colours);
    const bool smooth = std::string(c.colours) == "smooth";
    qctest::TScratchDir dir;
    const fs::path input = dir.Write("film.srt", kSubRip);
    const fs::path sup = dir.Path() / "film";
    const qctest::TRunResult run = qctest::RunCli(
        {"convert", input.string(), "--format", "sup", "--resolution", c.resolution, "--out", sup.string(), "--method",
         "two-palettes", "--text-color", "FFFF00", "--outline-color", "000080", "--colours", c.colours});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string stream = qctest::ReadBytes(dir.Path() / "film.sup");
    const std::vector<TShownObject> objects = ShownObjects(stream);
    ASSERT_EQ(objects.size(), 3u);
    const TShownObject &object = objects[0];
    EXPECT_NEAR(object.x + object.width / 2.0, c.width / 2.0, 1.0) << c.resolution << " centred";
    EXPECT_GE(object.y + object.height, c.height - c.offset) << c.resolution;
    EXPECT_LE(object.y + object.height, c.height - c.offset + 1) << c.resolution;
    const QImage dvd = DvdPicture(dir, input);
    const double scale = c.height / 576.0;
    EXPECT_NEAR(object.width, dvd.width() * scale, 0.06 * object.width) << c.resolution;
    EXPECT_NEAR(object.height, dvd.height() * scale, 0.06 * object.height) << c.resolution;

    // Entry 1 on a green frame, as FFmpeg's decoder draws it.
    const fs::path shot = dir.Path() / "shot.png";
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const qctest::TRunResult overlay = qctest::RunProgram(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=0x00FF00:s=" + size + ":r=25:d=1,format=rgb24", "-i",
                   (dir.Path() / "film.sup").string(), "-filter_complex", "[0:v][1:s]overlay=format=rgb,format=rgb24",
                   "-ss", "0.6", "-frames:v", "1", "-y", shot.string()});
    ASSERT_EQ(overlay.exitCode, 0) << overlay.err;
    const QImage frame = QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.width(), c.width);
    int left = c.width, right = -1, top = c.height, bottom = -1;
    int text = 0, outline = 0, ring = 0, other = 0;
    std::set<QRgb> blends;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        const QRgb pixel = frame.pixel(x, y);
        if (pixel == qRgb(0, 255, 0)) {
          continue;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        auto near = [pixel](int r, int g, int b) {
          return std::abs(qRed(pixel) - r) <= 3 && std::abs(qGreen(pixel) - g) <= 3 && std::abs(qBlue(pixel) - b) <= 3;
        };
        if (near(255, 255, 0)) {
          ++text;
        } else if (near(0, 0, 128)) {
          ++outline;
        } else if (near(128, 128, 128)) {
          ++ring;
        } else {
          ++other;
          blends.insert(pixel);
        }
      }
    }
    ASSERT_GE(right, 0) << c.resolution << ": nothing drawn";
    EXPECT_GE(left, object.x) << c.resolution;
    EXPECT_LE(right, object.x + object.width - 1) << c.resolution;
    EXPECT_GE(top, object.y) << c.resolution;
    EXPECT_LE(bottom, object.y + object.height - 1) << c.resolution;
    EXPECT_LE(left - object.x, 8) << c.resolution << ": the ink fills the picture";
    EXPECT_LE(object.x + object.width - 1 - right, 8) << c.resolution;
    EXPECT_GT(text, 0) << c.resolution;
    EXPECT_GT(ring, 0) << c.resolution;
    if (smooth) {
      // Glyph centres in the text colour, the outline's thickness in its own, the edges between
      // them and the frame in blends of their own.
      EXPECT_GT(outline, 0) << c.resolution;
      EXPECT_GT(blends.size(), 20u) << c.resolution << ": the edges are smooth";
      EXPECT_GT(other, text / 4) << c.resolution;
    } else {
      EXPECT_GT(outline, text / 2) << c.resolution;
      EXPECT_EQ(other, 0) << c.resolution << ": every pixel is one of the three colours";
    }
  }
}

// An entry marked for the top of the frame is placed there on the larger frame too, the offset
// scaled with it; without honoured markup it stays at the bottom.
TEST(SupCli, HonouredTopEntryIsPlacedFromTheTopEdge) {
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", "1\n00:00:01,000 --> 00:00:02,000\nBottom\n\n"
                                               "2\n00:00:03,000 --> 00:00:04,000\n{\\an8}Top\n\n");
  for (const char *markup : {"honour", "strip"}) {
    SCOPED_TRACE(markup);
    const fs::path base = dir.Path() / markup;
    const qctest::TRunResult run =
        qctest::RunCli({"convert", input.string(), "--format", "sup", "--markup", markup, "--out", base.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<TShownObject> objects = ShownObjects(qctest::ReadBytes(base.string() + ".sup"));
    ASSERT_EQ(objects.size(), 2u);
    const int bottomTop = objects[0].y;
    EXPECT_NEAR(bottomTop + objects[0].height, 1080 - 56, 1); // offset 30 at 576 lines is 56 at 1080
    if (std::string(markup) == "honour") {
      EXPECT_EQ(objects[1].y, 56);
    } else {
      EXPECT_NEAR(objects[1].y + objects[1].height, 1080 - 56, 1);
    }
  }
}

// A Blu-ray stream and BDN pictures hold any colour: one outside the colour method's list is
// shown as given (through FFmpeg's decoder for the stream); a VobSub pair still takes the list.
TEST(SupCli, AnyColourWhereTheFormatHoldsIt) {
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", kSubRip);
  const std::vector<std::string> colours = {"--text-color", "3366CC", "--outline-color", "663300", "--colours", "4"};
  const auto countNear = [](const QImage &image, int r, int g, int b) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        count += std::abs(pixel.red() - r) <= 3 && std::abs(pixel.green() - g) <= 3 &&
                 std::abs(pixel.blue() - b) <= 3 && pixel.alpha() == 255;
      }
    }
    return count;
  };
  for (const std::string &format : std::vector<std::string>{"sup", "bdn"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> args = {"convert", input.string(), "--format",
                                     format,    "--out",        (dir.Path() / format).string()};
    args.insert(args.end(), colours.begin(), colours.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    QImage shown;
    if (format == "sup") {
      const fs::path shot = dir.Path() / "shot.png";
      const qctest::TRunResult overlay = qctest::RunProgram(
          "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=0x00FF00:s=1920x1080:r=25:d=1,format=rgb24", "-i",
                     (dir.Path() / "sup.sup").string(), "-filter_complex", "[0:v][1:s]overlay=format=rgb,format=rgb24",
                     "-ss", "0.6", "-frames:v", "1", "-y", shot.string()});
      ASSERT_EQ(overlay.exitCode, 0) << overlay.err;
      shown = QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_ARGB32);
    } else {
      shown = QImage(QString::fromStdString((dir.Path() / "bdn-pngs" / "0001.png").string()))
                  .convertToFormat(QImage::Format_ARGB32);
    }
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(countNear(shown, 0x33, 0x66, 0xCC), 50) << "the text colour as given";
    EXPECT_GT(countNear(shown, 0x66, 0x33, 0x00), 50) << "the outline colour as given";
  }
  std::vector<std::string> args = {"convert", input.string(), "--out", (dir.Path() / "pair").string()};
  args.insert(args.end(), colours.begin(), colours.end() - 2);
  const qctest::TRunResult pair = qctest::RunCli(args);
  EXPECT_EQ(pair.exitCode, 2);
  EXPECT_NE(pair.err.find("is not offered with the method pc; choose one of"), std::string::npos) << pair.err;
  EXPECT_NE(pair.err.find("(--format sup and bdn take any colour)"), std::string::npos) << pair.err;
}

TEST(SupCli, OptionsAreCheckedAndAFailureLeavesNoStream) {
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", kSubRip);
  const struct {
    std::vector<std::string> options;
    std::string message;
  } usage[] = {
      {{"--format", "png"}, "option --format takes one of"},
      {{"--format", "sup", "--resolution", "1000"}, "option --resolution takes one of 2160, 1080, 720, 576, 480"},
      {{"--resolution", "720"}, "option --resolution is for --format sup and bdn only"},
  };
  for (const auto &u : usage) {
    std::vector<std::string> args = {"convert", input.string()};
    args.insert(args.end(), u.options.begin(), u.options.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, 2) << u.message;
    EXPECT_NE(run.err.find(u.message), std::string::npos) << run.err;
  }
  // Entries out of time order are put in order, with a warning naming the entry in the form of
  // every placed message.
  const fs::path unordered = dir.Write(
      "unordered.srt", "1\n00:00:05,000 --> 00:00:06,000\nlate\n\n2\n00:00:01,000 --> 00:00:02,000\nearly\n\n");
  const qctest::TRunResult sorted =
      qctest::RunCli({"convert", unordered.string(), "--format", "sup", "--out", (dir.Path() / "x").string()});
  EXPECT_EQ(sorted.exitCode, 0) << sorted.err;
  EXPECT_NE(sorted.err.find(unordered.string() +
                            ": entry 2 (00:00:01,000 --> 00:00:02,000): starts before the entry above it"),
            std::string::npos)
      << sorted.err;
  EXPECT_EQ(ShownObjects(qctest::ReadBytes(dir.Path() / "x.sup")).size(), 2u);
  fs::remove(dir.Path() / "x.sup");
  // A tall picture shown for one frame right after another could not be decoded before its end:
  // the job is refused naming the entry, and nothing is left behind.
  const fs::path dense = dir.Write("dense.srt", "1\n00:00:01,000 --> 00:00:01,033\nOne\nTwo\n\n"
                                                "2\n00:00:01,033 --> 00:00:01,067\nThree\nFour\n\n");
  const qctest::TRunResult unseen = qctest::RunCli({"convert", dense.string(), "--format", "sup", "--fps", "30000",
                                                    "--size", "48", "--out", (dir.Path() / "x").string()});
  EXPECT_EQ(unseen.exitCode, 1);
  EXPECT_NE(unseen.err.find(dense.string() + ": entry 2 ("), std::string::npos) << unseen.err;
  EXPECT_NE(unseen.err.find("No Blu-ray subtitle stream was made"), std::string::npos) << unseen.err;
  EXPECT_NE(unseen.err.find("to decode its picture after the one before"), std::string::npos) << unseen.err;
  for (const auto &entry : fs::directory_iterator(dir.Path())) {
    EXPECT_TRUE(entry.path().extension() == ".srt") << entry.path();
  }
}

// The brightest opaque palette entry of a stream's palettes (its white text), and its frame.
struct TStreamLevels {
  int brightestY = 0;
  int width = 0;
  int height = 0;
};
TStreamLevels StreamLevels(const std::string &stream) {
  TStreamLevels levels;
  for (std::size_t at = 0; at + 13 <= stream.size(); at += 13 + Be16(stream, at + 11)) {
    const int type = static_cast<unsigned char>(stream[at + 10]);
    const std::string payload = stream.substr(at + 13, Be16(stream, at + 11));
    if (type == 0x16 && payload.size() >= 4) {
      levels.width = static_cast<int>(Be16(payload, 0));
      levels.height = static_cast<int>(Be16(payload, 2));
    }
    if (type == 0x14) {
      for (std::size_t entry = 2; entry + 5 <= payload.size(); entry += 5) {
        if (static_cast<unsigned char>(payload[entry + 4]) == 255) {
          levels.brightestY =
              std::max(levels.brightestY, static_cast<int>(static_cast<unsigned char>(payload[entry + 1])));
        }
      }
    }
  }
  return levels;
}

// HDR streams: white at the PQ level of 203 nits (or of --white-nits), HLG's reference white at
// three quarters of the signal, standard range at the top of the video range; UHD's frame.
TEST(SupCli, HdrStreamsPutWhiteAtTheLevelAsked) {
  qctest::TScratchDir dir;
  const fs::path input = dir.Write("film.srt", kSubRip);
  const struct {
    std::vector<std::string> options;
    int y;
    int height;
  } cases[] = {
      {{}, 235, 1080},
      {{"--dynamic-range", "pq"}, 143, 1080},
      {{"--dynamic-range", "pq", "--white-nits", "100"}, 127, 1080},
      {{"--dynamic-range", "hlg", "--resolution", "2160"}, 180, 2160},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {"convert", input.string(), "--format",
                                     "sup",     "--out",        (dir.Path() / "hdr").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TStreamLevels levels = StreamLevels(qctest::ReadBytes(dir.Path() / "hdr.sup"));
    EXPECT_NEAR(levels.brightestY, c.y, 1) << (c.options.empty() ? "sdr" : c.options[1]);
    EXPECT_EQ(levels.height, c.height);
  }
  // A BDN script's pictures carry the same signal as RGB: white at the PQ level of 203 nits.
  const qctest::TRunResult bdn = qctest::RunCli({"convert", input.string(), "--format", "bdn", "--fps", "25000",
                                                 "--dynamic-range", "pq", "--out", (dir.Path() / "hdr").string()});
  ASSERT_EQ(bdn.exitCode, 0) << bdn.err;
  const QImage picture(QString::fromStdString((dir.Path() / "hdr-pngs" / "0001.png").string()));
  ASSERT_FALSE(picture.isNull());
  int brightest = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      if (qAlpha(pixel) == 255) {
        brightest = std::max(brightest, qRed(pixel));
      }
    }
  }
  EXPECT_NEAR(brightest, 148, 1); // 0.5806 of 255
  const qctest::TRunResult usage =
      qctest::RunCli({"convert", input.string(), "--format", "sup", "--white-nits", "300"});
  EXPECT_EQ(usage.exitCode, 2) << usage.err;
  EXPECT_NE(usage.err.find("give --dynamic-range pq or hlg"), std::string::npos) << usage.err;
}

} // namespace
