// quillcraft-cli check, render and preview: outputs, files and exit codes.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <array>
#include <cstdio>

#include "core/render/BmpWriter.h"
#include "core/render/FitCheck.h"
#include "core/render/SubtitleRenderer.h"
#include "support/TestSupport.h"

namespace {

const std::string kLongLine(60, 'M');

std::string Srt(const std::vector<std::pair<std::string, std::string>> &entries) {
  std::string text;
  int number = 1;
  for (const auto &[line1, line2] : entries) {
    text += std::to_string(number++) + "\n00:00:01,000 --> 00:00:02,000\n" + line1 + "\n";
    text += line2.empty() ? "\n" : line2 + "\n\n";
  }
  return text;
}

std::string DisplayArea(const TDisplayRect &rect) {
  return "Display_Area (" + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
         std::to_string(rect.right) + " " + std::to_string(rect.bottom) + ")\n";
}

TEST(RenderCli, Check) {
  qctest::TScratchDir dir;
  const std::string good = dir.Write("good.srt", Srt({{"Rethymno Crete", "Hellas"}, {"One line", ""}})).string();
  const std::string bad = dir.Write("bad.srt", Srt({{"fine", "x"}, {"first", kLongLine}, {kLongLine, ""}})).string();
  const std::string medium = dir.Write("medium.srt", Srt({{"A line of middling length, about forty", ""}})).string();
  const struct {
    const char *what;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::vector<std::string> errParts; // in this order; none: stderr stays empty
  } cases[] = {
      {"all fit", {"check", good}, 0, good + ": all 2 entries fit\n", {}},
      // Each refusal in two lines: the entry, its widest line and the frame's limit, then the fixes.
      {"every too-long entry reported",
       {"check", bad},
       1,
       "",
       {bad + ": entry 2 (", "): too wide: line 2 is ", " pixels wide (\"" + kLongLine.substr(0, 40),
        "\"); the 720-pixel frame takes lines narrower than 680\n  give --wrap to break it into shorter lines",
        bad + ": entry 3 (", "): too wide: line 1 is ", bad + ": 2 of 3 entries do not fit the frame\n"}},
      {"fits at the default size", {"check", medium}, 0, medium + ": its one entry fits\n", {}},
      {"too long at 48 points",
       {"check", medium, "--size", "48", "--style", "Bold"},
       1,
       "",
       {medium + ": entry 1 (", "): too wide: line 1 is ", " pixels wide (\"A line of middling length, about forty\")",
        "\n  give --wrap to break it into shorter lines, or --size "}},
  };
  for (const auto &c : cases) {
    const qctest::TRunResult result = qctest::RunCli(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.what;
    if (c.errParts.empty()) {
      EXPECT_EQ(result.err, "") << c.what;
    }
    std::size_t at = 0;
    for (const std::string &part : c.errParts) {
      at = result.err.find(part, at);
      ASSERT_NE(at, std::string::npos) << c.what << ": " << part << "\n" << result.err;
    }
  }
}

TEST(RenderCli, RenderWritesThePictureAndPrintsItsPlace) {
  qctest::TScratchDir dir;
  const std::string file = dir.Write("a.srt", Srt({{"Rethymno Crete", "Hellas"}, {"Second entry", ""}})).string();
  const std::string out = (dir.Path() / "Converted_2.bmp").string();
  const qctest::TRunResult result = qctest::RunCli(
      {"render", file, "--entry", "2", "--out", out, "--fps", "29970", "--outline", "3", "--offset", "500"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  TRenderSettings settings;
  settings.isPal = false;
  settings.outlineWidth = 3;
  settings.bottomOffset = 500;
  const TSubtitlePicture expected = DrawSubtitlePicture("Second entry", "", settings);
  EXPECT_EQ(result.out, DisplayArea(expected.displayRect));
  EXPECT_LT(expected.displayRect.top, 0);
  EXPECT_TRUE(qctest::ReadBytes(out) == EncodeBmp8(expected.picture)) << "the BMP differs from the library's picture";

  const qctest::TRunResult missing = qctest::RunCli({"render", file, "--entry", "3", "--out", out});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find(file), std::string::npos) << missing.err;
  const qctest::TRunResult unwritable =
      qctest::RunCli({"render", file, "--entry", "1", "--out", (dir.Path() / "none" / "x.bmp").string()});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find("x.bmp"), std::string::npos) << unwritable.err;
}

TEST(RenderCli, PreviewShowsTheKeyColouredPictureOverTheFrame) {
  qctest::TScratchDir dir;
  QImage own(64, 32, QImage::Format_RGB32);
  own.fill(qRgb(10, 200, 30));
  const std::string ownPath = (dir.Path() / "own.png").string();
  ASSERT_TRUE(own.save(QString::fromStdString(ownPath)));
  const std::string file = dir.Write("a.srt", Srt({{"Hellas", ""}})).string();
  const std::string out = (dir.Path() / "frame.png").string();
  const struct {
    std::vector<std::string> args;
    std::string line1, line2;
    bool isPal;
  } cases[] = {
      {{"preview", "--sample", "--out", out}, "Rethymno Crete", "Hellas", true},
      {{"preview", file, "--entry", "1", "--out", out, "--fps", "23976", "--frame-picture", ownPath},
       "Hellas",
       "",
       false},
  };
  for (const auto &c : cases) {
    const qctest::TRunResult result = qctest::RunCli(c.args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    TRenderSettings settings;
    settings.isPal = c.isPal;
    const TSubtitlePicture expected = DrawSubtitlePicture(c.line1, c.line2, settings);
    EXPECT_EQ(result.out, DisplayArea(expected.displayRect));
    const QImage frame(QString::fromStdString(out));
    ASSERT_EQ(frame.size(), QSize(720, c.isPal ? 576 : 480));
    const TDisplayRect &rect = expected.displayRect;
    for (int y = 0; y < expected.picture.height(); ++y) {
      for (int x = 0; x < expected.picture.width(); ++x) {
        ASSERT_EQ(frame.pixel(rect.left + x, rect.top + y) | 0xFF000000u, expected.picture.pixel(x, y))
            << x << "," << y;
      }
    }
    if (!c.isPal) {
      EXPECT_EQ(frame.pixel(0, 0), qRgb(10, 200, 30));
      EXPECT_EQ(frame.pixel(64, 0), qRgb(0, 0, 0));
    }
  }
}

TEST(RenderCli, WebVttCuesAreDrawnAtTheirLineWithTheirTagsHonoured) {
  const std::filesystem::path data = qctest::DataDir() / "webvtt";
  qctest::TScratchDir dir;
  const std::string out = (dir.Path() / "cue.bmp").string();
  TRenderSettings honour;
  honour.markup = TMarkupMode::Honour;
  TRenderSettings strip = honour;
  strip.markup = TMarkupMode::Strip;
  const struct {
    const char *what;
    const char *file;
    const char *entry;
    std::string text1;
    std::string text2;
    bool atTop;
  } cases[] = {
      {"a cue without settings at the bottom", "positions.vtt", "1", "At the bottom", "", false},
      {"line:0 at the top", "positions.vtt", "2", "{\\cue(50,c,0)}At the top", "", true},
      {"line:10% a tenth down the frame, both lines", "positions.vtt", "4", "{\\cue(50,c,10%s)}High up", "second line",
       true},
      {"italic and bold under the default --markup strip", "tags.vtt", "1", "Hello <i>there</i>, my <b>friend</b>", "",
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const qctest::TRunResult result =
        qctest::RunCli({"render", (data / c.file).string(), "--entry", c.entry, "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const TSubtitlePicture expected = DrawSubtitlePicture(c.text1, c.text2, honour);
    EXPECT_EQ(result.out, DisplayArea(expected.displayRect));
    EXPECT_EQ(expected.displayRect.top < 288, c.atTop);
    EXPECT_TRUE(qctest::ReadBytes(out) == EncodeBmp8(expected.picture));
  }
  // The tags change the picture: drawn stripped it would differ.
  EXPECT_FALSE(DrawSubtitlePicture("Hello <i>there</i>, my <b>friend</b>", "", strip).picture ==
               DrawSubtitlePicture("Hello <i>there</i>, my <b>friend</b>", "", honour).picture);

  const std::string base = (dir.Path() / "cues").string();
  const qctest::TRunResult converted =
      qctest::RunCli({"convert", (data / "tags.vtt").string(), "--format", "sup", "--out", base});
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(base + ".sup"));
  const qctest::TRunResult dumped = qctest::RunCli({"dump", (data / "positions.vtt").string()});
  EXPECT_EQ(dumped.out, "1\t25\t75\tAt the bottom\t\t\n2\t100\t150\t{\\\\cue(50,c,0)}At the top\t\t\n"
                        "3\t175\t225\t{\\\\cue(50,c,-1)}Bottom again\t\t\n"
                        "4\t250\t300\t{\\\\cue(50,c,10%s)}High up\tsecond line\t\n");
}

// Cues without blank lines between them, the first right after the signature line, placed across
// the frame by their position, size and align settings and down it by their line.
TEST(RenderCli, WebVttCuesStandWhereTheirSettingsPutThem) {
  const std::string file = (qctest::DataDir() / "webvtt" / "placed.vtt").string();
  qctest::TScratchDir dir;
  const std::string out = (dir.Path() / "cue.bmp").string();
  TRenderSettings honour;
  honour.markup = TMarkupMode::Honour;
  const struct {
    const char *entry;
    std::string text1;
    int across; // the frame column the text's side stands at: its left edge, centre or right edge
    char side;
    int down; // the row the picture's top edge (t) or centre (c) stands at
    char edge;
  } cases[] = {
      {"1", "{\\cue(10,l,0)}Left, at the top", 72, 'l', 30, 't'},
      {"2", "{\\cue(90,r,auto)}Right", 648, 'r', 576 - 30, 'b'},
      {"3", "{\\cue(25,c,50%c)}A quarter across", 180, 'c', 288, 'c'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entry);
    const qctest::TRunResult result = qctest::RunCli({"render", file, "--entry", c.entry, "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const TSubtitlePicture expected = DrawSubtitlePicture(c.text1, "", honour);
    EXPECT_EQ(result.out, DisplayArea(expected.displayRect));
    EXPECT_TRUE(qctest::ReadBytes(out) == EncodeBmp8(expected.picture));
    const TDisplayRect &rect = expected.displayRect;
    // Corners are made even, so a side may stand one pixel off.
    const int side = c.side == 'l' ? rect.left : c.side == 'r' ? rect.right + 1 : (rect.left + rect.right + 1) / 2;
    EXPECT_NEAR(side, c.across, 1);
    const int edge = c.edge == 't' ? rect.top : c.edge == 'b' ? rect.bottom + 1 : (rect.top + rect.bottom + 1) / 2;
    EXPECT_NEAR(edge, c.down, 1);
  }
}

// "Display_Area (l t r b)" as four numbers.
std::array<int, 4> AreaOf(const std::string &out) {
  std::array<int, 4> area{};
  EXPECT_EQ(std::sscanf(out.c_str(), "Display_Area (%d %d %d %d)", &area[0], &area[1], &area[2], &area[3]), 4) << out;
  return area;
}

TEST(RenderCli, ScriptEntriesAreDrawnByLibassInTheirColoursAndPixelAspect) {
  const std::string script = (qctest::DataDir() / "ass" / "styled.ass").string();
  qctest::TScratchDir dir;
  const std::string bmp = (dir.Path() / "event.bmp").string();
  std::array<int, 4> areas[2];
  int index = 0;
  for (const char *aspect : {"4:3", "16:9"}) {
    SCOPED_TRACE(aspect);
    const qctest::TRunResult result =
        qctest::RunCli({"render", script, "--entry", "3", "--out", bmp, "--aspect", aspect});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    areas[index] = AreaOf(result.out);
    const QImage picture(QString::fromStdString(bmp));
    ASSERT_EQ(picture.width(), areas[index][2] - areas[index][0] + 1);
    int red = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QColor colour = picture.pixelColor(x, y);
        red += colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
      }
    }
    EXPECT_GT(red, 300);
    ++index;
  }
  // \pos(320,200) of 640 x 360 on the 720 x 576 frame: centred on x 360, the baseline at y 320.
  for (const auto &area : areas) {
    EXPECT_NEAR((area[0] + area[2]) / 2.0, 360, 10); // the shadow reaches a few pixels right
    EXPECT_NEAR(area[3], 330, 15);
  }
  // Anamorphic 16:9 pixels are a third wider than 4:3 ones: the text is drawn narrower.
  const double ratio = double(areas[1][2] - areas[1][0]) / double(areas[0][2] - areas[0][0]);
  EXPECT_NEAR(ratio, 0.75, 0.06);
  EXPECT_EQ(areas[0][1], areas[1][1]);

  const std::string png = (dir.Path() / "frame.png").string();
  const qctest::TRunResult preview = qctest::RunCli({"preview", script, "--entry", "2", "--out", png});
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  const std::array<int, 4> sign = AreaOf(preview.out);
  EXPECT_LT(sign[3], 100); // the sign at the top
  const QImage frame(QString::fromStdString(png));
  EXPECT_EQ(frame.size(), QSize(720, 576));
  const QColor middle = frame.pixelColor((sign[0] + sign[2]) / 2, (sign[1] + sign[3]) / 2);
  EXPECT_FALSE(middle == QColor(Qt::white)) << "the frame picture, not a white box, lies under the sign";
}

TEST(RenderCli, RefusalsAndUsageErrors) {
  qctest::TScratchDir dir;
  const std::string file = dir.Write("a.srt", Srt({{"Hellas", ""}, {kLongLine + kLongLine, ""}})).string();
  const std::string junk = dir.Write("junk.txt", "nothing of a subtitle here\n").string();
  const std::string out = (dir.Path() / "x.png").string();
  const struct {
    const char *what;
    std::vector<std::string> args;
    int exitCode;
    std::string errPart;
  } cases[] = {
      {"preview of a line 700 or wider",
       {"preview", file, "--entry", "2", "--out", out},
       1,
       "\nis too long.: a line is "},
      {"unsupported file", {"check", junk}, 1, "Unsupported Subtitle Format !"},
      {"missing file", {"check", (dir.Path() / "gone.srt").string()}, 1, "gone.srt"},
      {"missing frame picture", {"preview", "--sample", "--out", out, "--frame-picture", "gone.bmp"}, 1, "gone.bmp"},
      {"style in other case", {"check", file, "--style", "bold"}, 2, "--style"},
      {"charset not in the table",
       {"render", file, "--entry", "1", "--out", out, "--charset", "UTF-16"},
       2,
       "--charset"},
      {"size not in the list", {"check", file, "--size", "30"}, 2, "--size"},
      {"outline out of range", {"check", file, "--outline", "5"}, 2, "--outline"},
      {"line gap out of range", {"check", file, "--line-gap", "11"}, 2, "--line-gap"},
      {"fps not in the list", {"check", file, "--fps", "50000"}, 2, "--fps"},
      {"sample and a file", {"preview", file, "--sample", "--out", out}, 2, "preview"},
      {"preview without --out", {"preview", "--sample"}, 2, "preview"},
      {"render without --entry", {"render", file, "--out", out}, 2, "render"},
  };
  for (const auto &c : cases) {
    const qctest::TRunResult result = qctest::RunCli(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find(c.errPart), std::string::npos) << c.what << ": " << result.err;
  }
}

} // namespace
