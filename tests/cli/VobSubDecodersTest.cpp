// quillcraft-cli son2vobsub checked by independent readers: ffprobe, spuunmux, an FFmpeg overlay, MKVToolNix.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "VobSubTestFiles.h"
#include "core/vobsub/SpuEncoder.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Runs the son2vobsub command on generated scripts and pictures, then has outside programs decode
// the resulting index and stream and compares times, positions and pixels with what went in.
// MakeSets builds the expected entries, and the fixture writes them to a scratch directory and
// converts them once per suite. The decoder tests then read those shared results, so they must
// leave the converted .idx and .sub files unchanged and put their own output beside them. The
// expected pixels come from the source pictures, mapped through the colours below. A last test,
// outside the fixture, checks exit codes and error messages and needs no decoder.
constexpr std::uint32_t kText = 0xF0E010;
constexpr std::uint32_t kAntialias = 0x808080;
constexpr std::uint32_t kOutline = 0x102030;
// Colour of each picture index through "Color (1 2 0 3)" and the palette file's entries.
constexpr std::uint32_t kColourOfIndex[3] = {kAntialias, kOutline, kText};

// The picture has the size of the area, not of the shown part, so a test that reads decoded pixels
// must shift by the difference of the two. For the area 650 to 749 the picture is 100 wide, but
// the columns 650 to 719 are shown, which is 70.
struct TExpectedEntry {
  TDisplayArea area;  // as written in the script
  TDisplayArea shown; // the part inside the frame
  const char *start;
  const char *end;
  // Milliseconds of the start code: whole seconds plus the frame number divided by the frame rate,
  // rounded. At 25 fps 00:00:04:12 gives 4000 + 12 * 40 = 4480; at 30000/1001 fps 00:00:02:15
  // gives 2000 + 500.5, so 2501.
  std::int64_t startMs;
  std::int64_t endMs;
  TIndexedPicture picture;
  // Bits per pixel of the BMP written for the entry, 8 or 4; the expected result does not depend
  // on it.
  int bits;
};

struct TStreamSet {
  std::string name;
  bool isPal = true;
  int height = 576;
  // The text given to --fps. The exact rate is kept apart in frameRate, because 29.97 is a rounded
  // form of 30000/1001.
  const char *fps = "25";
  double frameRate = 25;
  std::vector<TExpectedEntry> entries;
  fs::path idx;
  // The command is told the .idx path and not this one; the tests expect the stream beside the
  // index under the same stem.
  fs::path sub;
};

TExpectedEntry Entry(TDisplayArea area, TDisplayArea shown, const char *start, const char *end, std::int64_t startMs,
                     std::int64_t endMs, TIndexedPicture picture, int bits = 8) {
  return {area, shown, start, end, startMs, endMs, std::move(picture), bits};
}

std::vector<TStreamSet> MakeSets() {
  using qctest::MakeNoisePicture;
  using qctest::MakeSubtitlePicture;
  // Sized up front because pal and ntsc are references into the vector: adding a set with
  // push_back could move the elements and leave both dangling.
  std::vector<TStreamSet> sets(3);
  TStreamSet &pal = sets[0];
  pal.name = "pal";
  pal.entries.push_back(Entry({309, 469, 409, 499}, {309, 469, 409, 499}, "00:00:01:00", "00:00:03:00", 1000, 3000,
                              MakeSubtitlePicture(101, 31, 1)));
  // 720 wide and noisy: an SPU of several packs.
  pal.entries.push_back(Entry({0, 500, 719, 539}, {0, 500, 719, 539}, "00:00:04:12", "00:00:06:00", 4480, 6000,
                              MakeNoisePicture(720, 40, 2)));
  // Two by two pixels, so each field holds a single line, and the left edge is an odd column.
  pal.entries.push_back(Entry({359, 100, 360, 101}, {359, 100, 360, 101}, "00:00:07:00", "00:00:08:00", 7000, 8000,
                              MakeNoisePicture(2, 2, 3)));
  // Starts after a full hour, which exercises the hours of the timestamps, and uses a 4-bit BMP.
  pal.entries.push_back(Entry({60, 420, 659, 499}, {60, 420, 659, 499}, "01:00:00:05", "01:00:02:00", 3600200, 3602000,
                              MakeSubtitlePicture(600, 80, 4), 4));
  TStreamSet &ntsc = sets[1];
  ntsc.name = "ntsc";
  ntsc.isPal = false;
  ntsc.height = 480;
  ntsc.fps = "29.97";
  ntsc.frameRate = 30000.0 / 1001;
  // Reaches above the frame: the part inside is shown.
  ntsc.entries.push_back(Entry({10, -4, 108, 16}, {10, 0, 108, 16}, "00:00:02:15", "00:00:04:00", 2501, 4000,
                               MakeSubtitlePicture(99, 21, 5)));
  // An odd width in a 4-bit BMP leaves half a byte over in each row, and the odd height of 47
  // gives the fields 24 and 23 lines.
  ntsc.entries.push_back(Entry({200, 400, 532, 446}, {200, 400, 532, 446}, "00:00:05:29", "00:00:07:10", 5968, 7334,
                               MakeSubtitlePicture(333, 47, 6), 4));
  // Reaches past the right edge.
  ntsc.entries.push_back(Entry({650, 470, 749, 479}, {650, 470, 719, 479}, "00:00:08:00", "00:00:09:00", 8000, 9000,
                               MakeNoisePicture(100, 10, 7)));
  ntsc.entries.push_back(
      Entry({0, 0, 4, 2}, {0, 0, 4, 2}, "01:30:00:00", "01:30:01:00", 5400000, 5401000, MakeNoisePicture(5, 3, 8)));
  // Keeps the PAL defaults and has no entries: the command must still succeed and write a pair
  // that the readers accept.
  sets[2].name = "empty";
  return sets;
}

// Converts every set once with the command-line program.
class VobSubDecoders : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_dir = std::make_unique<qctest::TScratchDir>();
    // Must come before the loop, which fills in the idx and sub paths of these same elements for
    // the tests to use.
    s_sets = MakeSets();
    for (TStreamSet &set : s_sets) {
      const std::string job = set.name + "/TempQuillcraft/";
      std::vector<qctest::TScriptEntry> lines;
      for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const TExpectedEntry &e = set.entries[i];
        // Numbered from 1, and the same name goes into the script line below, which is how the
        // script finds its picture.
        const std::string picture = "Converted_" + std::to_string(i + 1) + ".bmp";
        s_dir->Write(job + picture, qctest::EncodeBmp(e.picture, e.bits));
        lines.push_back({e.area, e.start, e.end, picture});
      }
      // Written in capitals, while the command line below says Converted.son and Converted.spf. On
      // a case-sensitive file system the conversion works only if the program finds files
      // regardless of case.
      s_dir->Write(job + "CONVERTED.SON", qctest::MakeSonScript(set.isPal, lines));
      s_dir->Write(job + "CONVERTED.SPF", qctest::MakeSpfBytes(kText, kAntialias, kOutline));
      set.idx = s_dir->Path() / set.name / "Converted.idx";
      set.sub = s_dir->Path() / set.name / "Converted.sub";
      const fs::path jobDir = s_dir->Path() / job;
      // The result is stored and not checked here; SetUp checks it, so that a failed conversion is
      // reported by the tests that depend on it.
      s_results[set.name] =
          qctest::RunCli({"son2vobsub", (jobDir / "Converted.son").string(), "--palette",
                          (jobDir / "Converted.spf").string(), "--pictures", jobDir.string(), "--idx", set.idx.string(),
                          "--lang", "de", "--height", std::to_string(set.height), "--fps", set.fps});
    }
  }
  static void TearDownTestSuite() { s_dir.reset(); }

  // Runs before each test of the fixture. A fatal failure here keeps the test body from running,
  // so the bodies can rely on every set having been converted.
  void SetUp() override {
    for (const TStreamSet &set : s_sets) {
      const qctest::TRunResult &run = s_results[set.name];
      ASSERT_EQ(run.exitCode, 0) << set.name << ": " << run.err;
    }
  }

  static void SkipWithout(const std::string &program) {
    if (!qctest::HaveProgram(program)) {
      GTEST_SKIP() << program << " is not installed";
    }
  }

  // Static because GoogleTest makes a new fixture object for each test, while the converted files
  // serve the whole suite.
  static std::unique_ptr<qctest::TScratchDir> s_dir;
  static std::vector<TStreamSet> s_sets;
  // Keyed by the set's name, which also names its folder, so two sets must not share a name.
  static std::map<std::string, qctest::TRunResult> s_results;
};

std::unique_ptr<qctest::TScratchDir> VobSubDecoders::s_dir;
std::vector<TStreamSet> VobSubDecoders::s_sets;
std::map<std::string, qctest::TRunResult> VobSubDecoders::s_results;

// Drops empty lines and trailing carriage returns, so the number of lines equals the number of
// records; the output for the empty set becomes an empty list.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The filepos of every timestamp line of an index.
std::vector<long long> IdxFilePositions(const fs::path &idx) {
  std::vector<long long> positions;
  // Asks for exactly nine lower-case hexadecimal digits. A timestamp line in another form is
  // passed over, and the caller's comparison of counts then fails.
  const std::regex line("timestamp: \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d, filepos: ([0-9a-f]{9})");
  for (const std::string &text : Lines(qctest::ReadBytes(idx))) {
    std::smatch match;
    if (std::regex_match(text, match, line)) {
      positions.push_back(std::stoll(match[1], nullptr, 16));
    }
  }
  return positions;
}

// Takes coordinates of the picture, not of the frame. Ask this before looking up kColourOfIndex,
// which has no colour for the background.
bool IsInk(const TIndexedPicture &picture, int x, int y) {
  return picture.At(x, y) != kPictureBackground;
}

TEST_F(VobSubDecoders, FfprobeFindsEverySubtitleAtItsStartPositionAndEnd) {
  SkipWithout("ffprobe");
  for (const TStreamSet &set : s_sets) {
    SCOPED_TRACE(set.name);
    // Lists the packets without decoding them: one line each with the start in seconds and the
    // byte position in the .sub.
    const auto packets = qctest::RunProgram(
        "ffprobe", {"-v", "error", "-show_entries", "packet=pts_time,pos", "-of", "csv=p=0", set.idx.string()});
    ASSERT_EQ(packets.exitCode, 0) << packets.err;
    const auto frames =
        qctest::RunProgram("ffprobe", {"-v", "error", "-show_entries", "subtitle=pts_time,end_display_time", "-of",
                                       "csv=p=0", set.idx.string()});
    ASSERT_EQ(frames.exitCode, 0) << frames.err;
    const std::vector<std::string> packetLines = Lines(packets.out);
    const std::vector<std::string> frameLines = Lines(frames.out);
    const std::vector<long long> filePositions = IdxFilePositions(set.idx);
    // The three counts are checked first because the loop indexes all three lists by entry.
    ASSERT_EQ(packetLines.size(), set.entries.size());
    ASSERT_EQ(frameLines.size(), set.entries.size());
    ASSERT_EQ(filePositions.size(), set.entries.size());
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
      double ptsTime = 0;
      long long pos = -1;
      ASSERT_EQ(std::sscanf(packetLines[i].c_str(), "%lf,%lld", &ptsTime, &pos), 2) << packetLines[i];
      EXPECT_EQ(std::llround(ptsTime * 1000), set.entries[i].startMs) << "entry " << i + 1;
      EXPECT_EQ(pos, filePositions[i]) << "entry " << i + 1;
      long long endDisplay = -1;
      // Overwrites ptsTime, which has been checked by now; what matters here is the display time,
      // counted in milliseconds from the start.
      ASSERT_EQ(std::sscanf(frameLines[i].c_str(), "%lf,%lld", &ptsTime, &endDisplay), 2) << frameLines[i];
      // The stop date counts whole 1024/90000 s units, rounded down: never past the entry's end and
      // less than one unit (11.4 ms) before it, plus ffprobe's truncation.
      const long long duration = set.entries[i].endMs - set.entries[i].startMs;
      // For 2000 ms the length is 180000 ticks, or 175.8 units. Rounded down to 175 units it is
      // 179200 ticks or 1991.1 ms, about 9 ms short and within the 12 allowed.
      EXPECT_LE(endDisplay, duration) << "entry " << i + 1;
      EXPECT_LE(duration - endDisplay, 12) << "entry " << i + 1;
    }
  }
}

TEST_F(VobSubDecoders, SpuunmuxGivesEachAreaAndThePicturePixels) {
  SkipWithout("spuunmux");
  for (const TStreamSet &set : s_sets) {
    SCOPED_TRACE(set.name);
    const fs::path out = set.idx.parent_path() / "spuunmux";
    fs::create_directories(out);
    // Sixteen rrggbb values: text, antialias, outline, blue, twelve black.
    char palette[32];
    // Four colours of six digits and three spaces take 27 characters plus the terminator, which
    // fits the 32 bytes. The padding to six digits keeps leading zeros.
    std::snprintf(palette, sizeof palette, "%06x %06x %06x 0000ff", kText, kAntialias, kOutline);
    std::string paletteText = palette;
    for (int i = 0; i < 12; ++i) {
      paletteText += " 000000";
    }
    const fs::path rgb = out / "palette.rgb";
    s_dir->Write(fs::relative(rgb, s_dir->Path()).string(), paletteText + "\n");
    const auto run =
        qctest::RunProgram("spuunmux", {"-o", (out / "sp").string(), "-p", rgb.string(), set.sub.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string xml = qctest::ReadBytes(out / "sp.xml");
    // Groups 2 to 5 are the start, 6 to 9 the end, and 10 and 11 the optional offsets; the code
    // below addresses them by these numbers.
    const std::regex spuLine("<spu image=\"([^\"]+)\" start=\"(\\d+):(\\d+):(\\d+)\\.(\\d+)\" "
                             "end=\"(\\d+):(\\d+):(\\d+)\\.(\\d+)\"(?: xoffset=\"(\\d+)\")?(?: yoffset=\"(\\d+)\")?");
    std::size_t i = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), spuLine); it != std::sregex_iterator(); ++it, ++i) {
      ASSERT_LT(i, set.entries.size());
      const std::smatch &m = *it;
      const TExpectedEntry &e = set.entries[i];
      // Takes the number of the hours group and reads the three after it. A start of 00:00:04.48
      // gives 448, which times 10 is 4480 ms.
      const auto centiseconds = [&](int first) {
        return ((std::stoll(m[first]) * 60 + std::stoll(m[first + 1])) * 60 + std::stoll(m[first + 2])) * 100 +
               std::stoll(m[first + 3]);
      };
      SCOPED_TRACE("entry " + std::to_string(i + 1));
      EXPECT_LE(std::llabs(centiseconds(2) * 10 - e.startMs), 10);
      // Wider than for the start, because the stop date is first rounded down to a unit of about
      // 11.4 ms and then printed in hundredths of a second.
      EXPECT_LE(std::llabs(centiseconds(6) * 10 - e.endMs), 16);
      // spuunmux leaves out an offset of 0.
      EXPECT_EQ(m[10].matched ? std::stoi(m[10]) : 0, e.shown.left);
      EXPECT_EQ(m[11].matched ? std::stoi(m[11]) : 0, e.shown.top);
      const QImage image(QString::fromStdString((out / m[1].str()).string()));
      ASSERT_EQ(image.width(), e.shown.Width());
      ASSERT_EQ(image.height(), e.shown.Height());
      const int lastField2Line = (e.shown.Height() % 2 == 0) ? e.shown.Height() - 1 : e.shown.Height() - 2;
      int mismatches = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (y == lastField2Line && x == image.width() - 1) {
            continue; // spuunmux 0.7.2 misreads the last pixel of the second field; FFmpeg checks it
          }
          const int px = x + e.shown.left - e.area.left;
          const int py = y + e.shown.top - e.area.top;
          const QRgb pixel = image.pixel(x, y);
          const bool ok = IsInk(e.picture, px, py)
                              ? qAlpha(pixel) == 255 && (pixel & 0xFFFFFF) == kColourOfIndex[e.picture.At(px, py)]
                              : qAlpha(pixel) == 0;
          // Counts each wrong pixel but describes just the first three, so a shifted picture does
          // not flood the log.
          if (!ok && ++mismatches <= 3) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel << ", picture index "
                          << int(e.picture.At(px, py));
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
    // The loop stops at a surplus subtitle; this catches missing ones.
    EXPECT_EQ(i, set.entries.size());
  }
}

TEST_F(VobSubDecoders, FfmpegOverlayShowsThePicturesOnAFrame) {
  SkipWithout("ffmpeg");
  for (const TStreamSet &set : s_sets) {
    // Entries within the first ten seconds, one frame from the middle of each.
    std::vector<const TExpectedEntry *> shown;
    std::string select;
    long lastFrame = 0;
    for (const TExpectedEntry &e : set.entries) {
      // The test video is generated from time 0, so an entry one hour in would need an hour of
      // frames.
      if (e.endMs > 10000) {
        continue;
      }
      // Dividing the sum by 2000 gives the middle in seconds. From 4480 to 6000 ms that is 5.24 s,
      // frame 131 at 25 fps.
      const long frame = std::lround((e.startMs + e.endMs) / 2000.0 * set.frameRate);
      // The plus signs act as "or": the sum is non-zero, and the frame kept, when its number is
      // one of those listed. For the PAL set these are 50, 131 and 188.
      select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(frame) + ")";
      lastFrame = std::max(lastFrame, frame);
      shown.push_back(&e);
    }
    if (shown.empty()) {
      continue;
    }
    SCOPED_TRACE(set.name);
    const fs::path raw = set.idx.parent_path() / "overlay.rgb";
    const std::string rate = set.isPal ? "25" : "30000/1001";
    // Frames count from 0, so two more than the last number leaves one to spare. With -vsync 0 the
    // gaps between the selected frames are not filled with repeats, which would upset the size
    // check below.
    const auto run =
        qctest::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      "color=c=0x336633:s=720x" + std::to_string(set.height) + ":r=" + rate +
                                          ":d=" + std::to_string((lastFrame + 2) / set.frameRate),
                                      "-i", set.idx.string(), "-filter_complex",
                                      "[0:v]format=rgb24[b];[b][1:s]overlay=format=rgb,select='" + select + "'",
                                      "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string frames = qctest::ReadBytes(raw);
    const std::size_t frameSize = static_cast<std::size_t>(720) * set.height * 3;
    // One raw frame per entry, in the order of shown. This relies on the entries of a set being
    // listed by rising time.
    ASSERT_EQ(frames.size(), frameSize * shown.size());
    for (std::size_t f = 0; f < shown.size(); ++f) {
      const TExpectedEntry &e = *shown[f];
      SCOPED_TRACE(std::string("entry starting ") + e.start);
      const auto rgbAt = [&](int x, int y) {
        const auto *p = reinterpret_cast<const unsigned char *>(frames.data() + f * frameSize +
                                                                (static_cast<std::size_t>(y) * 720 + x) * 3);
        return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
      };
      // The colour source does not convert to exactly 0x336633: read it where nothing is drawn.
      const std::uint32_t background = rgbAt(715, 240);
      int mismatches = 0;
      for (int y = 0; y < set.height; ++y) {
        for (int x = 0; x < 720; ++x) {
          // Areas include their right and bottom edges, hence the <= on both.
          const bool inside = x >= e.shown.left && x <= e.shown.right && y >= e.shown.top && y <= e.shown.bottom;
          std::uint32_t expected = background;
          // The test for inside comes first, so the picture is not read at coordinates beyond its
          // edges.
          if (inside && IsInk(e.picture, x - e.area.left, y - e.area.top)) {
            expected = kColourOfIndex[e.picture.At(x - e.area.left, y - e.area.top)];
          }
          if (rgbAt(x, y) != expected && ++mismatches <= 3) {
            ADD_FAILURE() << "frame pixel (" << x << ", " << y << ") is " << std::hex << rgbAt(x, y) << ", expected "
                          << expected;
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST_F(VobSubDecoders, MkvmergeAcceptsThePairAndMkvextractGivesTheSameStream) {
  SkipWithout("mkvmerge");
  SkipWithout("mkvextract");
  for (const TStreamSet &set : s_sets) {
    SCOPED_TRACE(set.name);
    const fs::path mks = set.idx.parent_path() / "t.mks";
    const auto merge = qctest::RunProgram("mkvmerge", {"-q", "-o", mks.string(), set.idx.string()});
    // mkvmerge exits with 1 for mere warnings, so 0 also means that it had nothing to warn about.
    ASSERT_EQ(merge.exitCode, 0) << merge.out << merge.err;
    if (set.entries.empty()) {
      continue; // mkvmerge stores no track without packets: nothing to extract
    }
    const auto info = qctest::RunProgram("mkvmerge", {"-J", mks.string()});
    EXPECT_NE(info.out.find("\"codec\": \"VobSub\""), std::string::npos) << info.out;
    // The language was given to the command as "de"; Matroska reports it by its three-letter code.
    EXPECT_NE(info.out.find("\"language\": \"ger\""), std::string::npos) << info.out;
    const fs::path extracted = set.idx.parent_path() / "extracted.idx";
    // Track 0 is the single subtitle track. Extracting to an .idx name also writes the .sub beside
    // it.
    const auto extract = qctest::RunProgram("mkvextract", {"-q", mks.string(), "tracks", "0:" + extracted.string()});
    ASSERT_EQ(extract.exitCode, 0) << extract.out << extract.err;
    const fs::path extractedSub = set.idx.parent_path() / "extracted.sub";
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary streams on a failure.
    EXPECT_TRUE(qctest::ReadBytes(extractedSub) == qctest::ReadBytes(set.sub))
        << "the .sub differs after the round trip";
  }
}

TEST(Son2VobSubCommand, ExitCodesAndMessages) {
  qctest::TScratchDir dir;
  // This file is never created, and neither is p.spf. The first case thus shows that a missing
  // script is what gets reported, not the missing palette.
  const std::string missing = (dir.Path() / "Converted.son").string();
  const std::vector<std::string> common = {
      "--palette", "p.spf", "--pictures", ".", "--idx", (dir.Path() / "Converted.idx").string(), "--lang", "en"};
  struct TCase {
    std::vector<std::string> extra;
    int exitCode;
    std::string errorStart;
  };
  // Exit code 1 stands for a conversion that fails and 2 for a wrong command line. The cases with
  // a bad or absent option also name the missing script yet expect 2, so options must be checked
  // before the script is opened.
  const TCase cases[] = {
      {{missing, "--height", "576", "--fps", "25"}, 1, missing + ": Cannot open son script: No such file or directory"},
      {{missing, "--height", "500", "--fps", "25"}, 2, "quillcraft-cli son2vobsub: option --height takes"},
      {{missing, "--height", "576", "--fps", "26"}, 2, "quillcraft-cli son2vobsub: option --fps takes"},
      {{missing, "--height", "576"}, 2, "quillcraft-cli son2vobsub: option --fps is required"},
      {{"--height", "576", "--fps", "25000"}, 2, "quillcraft-cli son2vobsub: son2vobsub takes exactly one script"},
  };
  for (const TCase &c : cases) {
    std::vector<std::string> args = {"son2vobsub"};
    args.insert(args.end(), common.begin(), common.end());
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Searching backwards from position 0 can match only there, so this tests how the message
    // begins and leaves its rest free.
    EXPECT_EQ(run.err.rfind(c.errorStart, 0), 0u) << run.err;
  }
}

} // namespace
