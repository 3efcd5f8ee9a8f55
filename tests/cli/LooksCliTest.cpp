// The shadow and the box as independent readers show them: FFmpeg lays the VobSub pair and the
// Blu-ray stream over a coloured frame, spuunmux gives back the pictures spumux muxed, and every
// pixel is the colour (and, for the box, the transparency) its key index says.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/render/BmpWriter.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char *const kSubRip = "1\n00:00:01,000 --> 00:00:03,000\nHello there\nWorld\n\n";

// The pc method's default colours and the box's.
constexpr QRgb kText = qRgb(255, 255, 255);
constexpr QRgb kAntialias = qRgb(128, 128, 128);
constexpr QRgb kOutline = qRgb(0, 0, 0);
constexpr QRgb kBox = qRgb(0x20, 0x40, 0xA0);
constexpr int kBoxOpacity = 60;
// 60 per cent: contrast 9 of 15 on a DVD (alpha 9 x 17), alpha 153 of 255 on Blu-ray.
constexpr int kDvdBoxAlpha = 153;
constexpr int kSupBoxAlpha = 153;

struct TKeyPicture {
  QImage picture; // the key indices render draws with the same options
  int left = 0;
  int top = 0;
};

TKeyPicture RenderKey(const qctest::TScratchDir &dir, const std::string &srt, const std::vector<std::string> &looks) {
  std::vector<std::string> args = {"render", srt, "--entry", "1", "--out", (dir.Path() / "key.bmp").string()};
  args.insert(args.end(), looks.begin(), looks.end());
  const qctest::TRunResult run = qctest::RunCli(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  TKeyPicture key;
  key.picture = QImage(QString::fromStdString((dir.Path() / "key.bmp").string()));
  int right = 0;
  int bottom = 0;
  EXPECT_EQ(std::sscanf(run.out.c_str(), "Display_Area (%d %d %d %d)", &key.left, &key.top, &right, &bottom), 4)
      << run.out;
  return key;
}

int Mixed(int over, int under, int alpha) {
  return (over * alpha + under * (255 - alpha) + 127) / 255;
}

// What a key index shows over `under` when the box is `boxAlpha` opaque; lineBoxes: index 0 holds
// the clear pixels (the ring is drawn in the outline's index).
QRgb Expected(int index, QRgb under, int boxAlpha, bool lineBoxes) {
  switch (index) {
  case kIndexText:
    return kText;
  case kIndexOutline:
    return kOutline;
  case kIndexAntialias:
    return lineBoxes ? under : kAntialias;
  default:
    return qRgb(Mixed(qRed(kBox), qRed(under), boxAlpha), Mixed(qGreen(kBox), qGreen(under), boxAlpha),
                Mixed(qBlue(kBox), qBlue(under), boxAlpha));
  }
}

bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Frame 50 (2 s) of FFmpeg's overlay of the stream on a green frame of width x height (-copyts:
// a Blu-ray stream's first decoding time is before its first picture, which FFmpeg would
// otherwise take as the stream's start).
QImage OverlayFrame(const qctest::TScratchDir &dir, const fs::path &stream, int width, int height) {
  const fs::path frame = dir.Path() / "frame.png";
  const qctest::TRunResult run = qctest::RunProgram(
      "ffmpeg", {"-v", "error", "-y", "-copyts", "-f", "lavfi", "-i",
                 "color=c=0x30A030:s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=25:d=3", "-i",
                 stream.string(), "-filter_complex", "[0:v]format=rgb24[b];[b][1:s]overlay=format=rgb,select='eq(n\\,50)'",
                 "-vsync", "0", "-frames:v", "1", frame.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return QImage(QString::fromStdString(frame.string())).convertToFormat(QImage::Format_RGB32);
}

TEST(LooksCli, FfmpegShowsTheShadowAndTheSeeThroughBoxInEveryPixel) {
  if (!qctest::HaveProgram("ffmpeg")) {
    GTEST_SKIP() << "ffmpeg missing";
  }
  const std::vector<std::string> colours = {"--box-color", "2040A0", "--box-opacity", std::to_string(kBoxOpacity)};
  const struct {
    const char *name;
    std::vector<std::string> looks;
    std::vector<std::string> format;
    const char *extension;
    int boxAlpha;
    int tolerance; // the Blu-ray palette is YCbCr: its colours come back within a few steps
  } cases[] = {
      {"block box and shadow, VobSub", {"--box", "block", "--shadow", "4"}, {}, ".idx", kDvdBoxAlpha, 3},
      {"line boxes, VobSub", {"--box", "line", "--box-padding", "6"}, {}, ".idx", kDvdBoxAlpha, 3},
      {"block box and shadow, Blu-ray",
       {"--box", "block", "--shadow", "4"},
       {"--format", "sup", "--resolution", "576", "--colours", "4"},
       ".sup",
       kSupBoxAlpha,
       6},
      {"line boxes and shadow, Blu-ray",
       {"--box", "line", "--shadow", "2"},
       {"--format", "sup", "--resolution", "576", "--colours", "4"},
       ".sup",
       kSupBoxAlpha,
       6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qctest::TScratchDir dir;
    const std::string srt = dir.Write("film.srt", kSubRip).string();
    const TKeyPicture key = RenderKey(dir, srt, c.looks);
    ASSERT_FALSE(key.picture.isNull());
    std::vector<std::string> args = {"convert", srt, "--out", (dir.Path() / "film").string()};
    for (const auto *part : {&c.looks, &c.format, &colours}) {
      args.insert(args.end(), part->begin(), part->end());
    }
    const qctest::TRunResult convert = qctest::RunCli(args);
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    const QImage frame = OverlayFrame(dir, dir.Path() / (std::string("film") + c.extension), 720, 576);
    ASSERT_EQ(frame.height(), 576);
    const QRgb under = frame.pixel(5, 5);
    const bool lineBoxes = c.looks[1] == "line";
    int mismatches = 0;
    int boxPixels = 0;
    for (int y = 0; y < key.picture.height(); ++y) {
      for (int x = 0; x < key.picture.width(); ++x) {
        const int index = key.picture.pixelIndex(x, y);
        const QRgb want = Expected(index, under, c.boxAlpha, lineBoxes);
        const QRgb got = frame.pixel(key.left + x, key.top + y);
        boxPixels += index == kIndexBackground;
        if (!Near(got, want, c.tolerance) && ++mismatches <= 3) {
          ADD_FAILURE() << "picture pixel (" << x << ", " << y << ") of index " << index << " is " << std::hex << got
                        << ", expected " << want;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(boxPixels, 1000);
    // Nothing is drawn outside the picture.
    EXPECT_TRUE(Near(frame.pixel(key.left - 1, key.top + 5), under, 2));
    EXPECT_TRUE(Near(frame.pixel(key.left + key.picture.width(), key.top + 5), under, 2));
  }
}

// spumux reads the box's transparency from the PNG's alpha and writes it as the sub-picture's
// contrast; spuunmux gives it back as alpha.
TEST(LooksCli, SpumuxKeepsTheBoxContrastAndSpuunmuxGivesItBack) {
  for (const char *tool : {"spumux", "spuunmux", "ffmpeg"}) {
    if (!qctest::HaveProgram(tool)) {
      GTEST_SKIP() << tool << " missing";
    }
  }
  qctest::TScratchDir dir;
  const std::string srt = dir.Write("film.srt", kSubRip).string();
  const std::vector<std::string> looks = {"--box", "block", "--shadow", "3"};
  const TKeyPicture key = RenderKey(dir, srt, looks);
  const std::string base = (dir.Path() / "film").string();
  std::vector<std::string> args = {"convert",     srt,      "--format",      "spumux", "--out", base, "--box-color",
                                   "2040A0",      "--box-opacity", std::to_string(kBoxOpacity)};
  args.insert(args.end(), looks.begin(), looks.end());
  const qctest::TRunResult convert = qctest::RunCli(args);
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  const std::string blank = (dir.Path() / "blank.mpg").string();
  const qctest::TRunResult make =
      qctest::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=black:s=720x576:r=25", "-t", "4",
                                    "-c:v", "mpeg2video", "-b:v", "200k", "-f", "dvd", "-y", blank});
  ASSERT_EQ(make.exitCode, 0) << make.err;
  const std::string muxed = (dir.Path() / "muxed.mpg").string();
  const qctest::TRunResult mux =
      qctest::RunProgram("sh", {"-c", "spumux -s0 '" + base + ".xml' <'" + blank + "' >'" + muxed + "'"});
  ASSERT_EQ(mux.exitCode, 0) << mux.err;
  const std::string unmuxed = (dir.Path() / "unmuxed").string();
  ASSERT_EQ(qctest::RunProgram("spuunmux", {"-o", unmuxed, muxed}).exitCode, 0);
  const QImage decoded =
      QImage(QString::fromStdString(unmuxed + "00000.png")).convertToFormat(QImage::Format_ARGB32);
  // spuunmux gives back whole pairs of lines and columns: one more of each for an odd size.
  ASSERT_EQ(decoded.width(), (key.picture.width() + 1) / 2 * 2);
  ASSERT_EQ(decoded.height(), (key.picture.height() + 1) / 2 * 2);
  int mismatches = 0;
  for (int y = 0; y < key.picture.height(); ++y) {
    for (int x = 0; x < key.picture.width(); ++x) {
      const int index = key.picture.pixelIndex(x, y);
      const QRgb got = decoded.pixel(x, y);
      const bool box = index == kIndexBackground;
      // spumux keeps a colour for clear pixels, so the ring around a block box shows the outline's.
      const QRgb want = box ? kBox : index == kIndexText ? kText : kOutline;
      if ((!Near(got, want, 0) || qAlpha(got) != (box ? kDvdBoxAlpha : 255)) && ++mismatches <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") of index " << index << " is " << std::hex << got;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The anti-aliased Blu-ray look draws the box and the shadow in colours of their own: in the
// stream (read back by FFmpeg over a green frame) and in BDN pictures of both kinds.
TEST(LooksCli, TheSmoothLookShowsTheSeeThroughBoxAndTheShadowInTheirOwnColours) {
  constexpr QRgb kShadow = qRgb(255, 0, 0);
  const std::vector<std::string> looks = {"--box",          "block",  "--shadow",      "3",
                                          "--shadow-color", "FF0000", "--box-color",   "2040A0",
                                          "--box-opacity",  std::to_string(kBoxOpacity)};
  // Counts a picture's box, shadow and text pixels; `under` is what a clear pixel shows.
  struct TCounts {
    int box = 0;
    int shadow = 0;
    int text = 0;
    int outsideBox = 0; // pixels not `under` beyond the box's bounds
  };
  const auto count = [](const QImage &image, QRgb under, bool seeThrough) {
    TCounts counts;
    QRect box;
    const QRgb boxShown = seeThrough ? qRgba(qRed(kBox), qGreen(kBox), qBlue(kBox), kSupBoxAlpha)
                                     : qRgb(Mixed(qRed(kBox), qRed(under), kSupBoxAlpha),
                                            Mixed(qGreen(kBox), qGreen(under), kSupBoxAlpha),
                                            Mixed(qBlue(kBox), qBlue(under), kSupBoxAlpha));
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (Near(pixel, boxShown, 6) && (!seeThrough || std::abs(qAlpha(pixel) - kSupBoxAlpha) <= 2)) {
          ++counts.box;
          box |= QRect(x, y, 1, 1);
        }
        counts.shadow += Near(pixel, kShadow, 6) && qAlpha(pixel) == 255;
        counts.text += Near(pixel, kText, 6) && qAlpha(pixel) == 255;
      }
    }
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        const bool clear = seeThrough ? qAlpha(pixel) == 0 : Near(pixel, under, 2);
        counts.outsideBox += !clear && !box.contains(x, y);
      }
    }
    return counts;
  };
  const auto expectLooks = [](const TCounts &counts) {
    EXPECT_GT(counts.box, 5000);
    EXPECT_GT(counts.shadow, 300);
    EXPECT_GT(counts.text, 300);
    EXPECT_EQ(counts.outsideBox, 0);
  };
  qctest::TScratchDir dir;
  const std::string srt = dir.Write("film.srt", kSubRip).string();
  {
    SCOPED_TRACE("sup at 1080 lines");
    std::vector<std::string> args = {"convert", srt, "--format", "sup", "--out", (dir.Path() / "film").string()};
    args.insert(args.end(), looks.begin(), looks.end());
    const qctest::TRunResult convert = qctest::RunCli(args);
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    if (qctest::HaveProgram("ffmpeg")) {
      const QImage frame = OverlayFrame(dir, dir.Path() / "film.sup", 1920, 1080);
      ASSERT_EQ(frame.height(), 1080);
      expectLooks(count(frame, frame.pixel(5, 5), false));
    }
    EXPECT_EQ(qctest::RunCli({"verify", (dir.Path() / "film.sup").string()}).exitCode, 0);
  }
  for (const char *png : {"8", "32"}) {
    SCOPED_TRACE(std::string("BDN pictures --png ") + png);
    const fs::path base = dir.Path() / (std::string("bdn") + png);
    std::vector<std::string> args = {"convert", srt, "--format", "bdn", "--png", png, "--out", base.string()};
    args.insert(args.end(), looks.begin(), looks.end());
    const qctest::TRunResult convert = qctest::RunCli(args);
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    const QImage picture =
        QImage(QString::fromStdString(base.string() + "-pngs/0001.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    expectLooks(count(picture, 0, true));
  }
}

// mpv, a real player, shows a see-through VobSub box as see-through: the video shows through it.
TEST(LooksCli, MpvShowsTheVobSubBoxSeeThrough) {
  for (const char *tool : {"mpv", "ffmpeg"}) {
    if (!qctest::HaveProgram(tool)) {
      GTEST_SKIP() << tool << " missing";
    }
  }
  qctest::TScratchDir dir;
  const std::string srt = dir.Write("film.srt", kSubRip).string();
  const std::vector<std::string> looks = {"--box", "block"};
  const TKeyPicture key = RenderKey(dir, srt, looks);
  const std::string base = (dir.Path() / "film").string();
  std::vector<std::string> args = {"convert",   srt, "--out", base, "--box-color", "2040A0", "--box-opacity",
                                   std::to_string(kBoxOpacity)};
  args.insert(args.end(), looks.begin(), looks.end());
  const qctest::TRunResult convert = qctest::RunCli(args);
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  const std::string video = (dir.Path() / "green.mkv").string();
  ASSERT_EQ(qctest::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=0x30A030:s=720x576:r=25", "-t",
                                          "3", "-c:v", "ffv1", video})
                .exitCode,
            0);
  const fs::path shots = dir.Path() / "shots";
  fs::create_directories(shots);
  const qctest::TRunResult play = qctest::RunProgram(
      "mpv", {"--no-config", "--really-quiet", "--no-audio", "--vo=image", "--vo-image-format=png",
              "--vo-image-outdir=" + shots.string(), "--sub-file=" + base + ".idx", "--start=2", "--frames=1", video});
  ASSERT_EQ(play.exitCode, 0) << play.err;
  const QImage frame =
      QImage(QString::fromStdString((shots / "00000001.png").string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(frame.height(), 576);
  const QRgb under = frame.pixel(5, 5);
  const QRgb want = Expected(kIndexBackground, under, kDvdBoxAlpha, false);
  // Box pixels two or more pixels away from the text and the picture's edge (the player smooths
  // edges).
  int inside = 0;
  int matching = 0;
  for (int y = 2; y + 2 < key.picture.height(); ++y) {
    for (int x = 2; x + 2 < key.picture.width(); ++x) {
      bool allBox = true;
      for (int dy = -2; dy <= 2 && allBox; ++dy) {
        for (int dx = -2; dx <= 2 && allBox; ++dx) {
          allBox = key.picture.pixelIndex(x + dx, y + dy) == kIndexBackground;
        }
      }
      if (allBox) {
        ++inside;
        matching += Near(frame.pixel(key.left + x, key.top + y), want, 8);
      }
    }
  }
  EXPECT_GT(inside, 1000);
  EXPECT_GE(matching * 100, inside * 98) << std::hex << "under " << under << ", box shown as "
                                         << frame.pixel(key.left + 4, key.top + 4) << ", expected " << want;
}

// An ASS/SSA script is drawn in its own styles and places: the looks options given are named as
// not applying, and the pair is the one written without them.
TEST(LooksCli, AScriptNamesTheLooksItDoesNotUse) {
  qctest::TScratchDir dir;
  const fs::path script = dir.Write("film.ass", qctest::ReadBytes(qctest::DataDir() / "ass" / "styled.ass"));
  const qctest::TRunResult plain =
      qctest::RunCli({"convert", script.string(), "--out", (dir.Path() / "plain").string()});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.err.find("do not apply"), std::string::npos) << plain.err;
  const qctest::TRunResult looked = qctest::RunCli({"convert", script.string(), "--out", (dir.Path() / "looked").string(),
                                                    "--shadow", "3", "--box", "block", "--align", "8"});
  ASSERT_EQ(looked.exitCode, 0) << looked.err;
  EXPECT_NE(looked.err.find(script.string() + ": an ASS/SSA script is drawn in its own styles and places, so "
                                              "--shadow, --box, --align do not apply"),
            std::string::npos)
      << looked.err;
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "plain.sub"), qctest::ReadBytes(dir.Path() / "looked.sub"));
}

} // namespace
