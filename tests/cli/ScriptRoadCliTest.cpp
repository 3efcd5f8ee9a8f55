// Scripts go every way a text file goes: every format, among several tracks, a kept job folder,
// the plan's rules with the same warnings, times as libass reads them, and the same bytes on any
// number of cores.
#include <gtest/gtest.h>

#include <sched.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kScriptHead =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,28,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,2,2,20,20,20,1\n"
    "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::string Dialogue(const std::string &start, const std::string &end, const std::string &text) {
  return "Dialogue: 0," + start + "," + end + ",Default,,0,0,0,," + text + "\n";
}

bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(ScriptRoad, AScriptGoesEveryWayATextFileGoes) {
  qctest::TScratchDir dir;
  const fs::path script = dir.Path() / "styled.ass";
  fs::copy_file(qctest::DataDir() / "ass" / "styled.ass", script);
  const fs::path text = dir.Path() / "sample.srt";
  fs::copy_file(qctest::DataDir() / ".." / ".." / "examples" / "sample.srt", text);

  // BDN: one event per picture of the timeline, timed on the video's frames.
  const fs::path bdn = dir.Path() / "bdn";
  qctest::TRunResult run =
      qctest::RunCli({"convert", script.string(), "--format", "bdn", "--fps", "25000", "--out", bdn.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string xml = qctest::ReadBytes(bdn.string() + ".xml");
  EXPECT_TRUE(Contains(xml, "NumberofEvents=\"7\"")) << xml;
  EXPECT_TRUE(Contains(xml, "<Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\"")) << xml;
  run = qctest::RunCli({"verify", bdn.string() + ".xml"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;

  // A script and a text as two streams of one pair.
  const fs::path pair = dir.Path() / "tracks";
  run = qctest::RunCli(
      {"convert", "--track", "en=" + text.string(), "--track", "de=" + script.string(), "--out", pair.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = qctest::RunCli({"verify", pair.string() + ".idx"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  run = qctest::RunProgram("ffprobe", {"-v", "error", "-show_entries", "stream=index:stream_tags=language", "-of",
                                       "csv=p=0", pair.string() + ".idx"});
  EXPECT_EQ(run.out, "0,en\n1,de\n") << run.err;

  // A kept job folder holds what son2vobsub makes the same pair of.
  const fs::path kept = dir.Path() / "kept";
  fs::create_directory(kept);
  const fs::path keptScript = kept / "styled.ass";
  fs::copy_file(script, keptScript);
  run = qctest::RunCli({"convert", keptScript.string(), "--keep-job-folder"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path folder = kept / "TempQuillcraft";
  run = qctest::RunCli({"son2vobsub", (folder / "CONVERTED.SON").string(), "--palette",
                        (folder / "CONVERTED.SPF").string(), "--pictures", folder.string(), "--idx",
                        (dir.Path() / "again.idx").string(), "--lang", "el", "--height", "576", "--fps", "25000"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "again.sub"), qctest::ReadBytes(kept / "Converted.sub"));
}

// The same odd entries in a text and in a script get the same rules, and the same warnings,
// in every format.
TEST(ScriptRoad, ThePlansRulesHoldForTextsAndScriptsInEveryFormat) {
  qctest::TScratchDir dir;
  const fs::path text = dir.Write("odd.srt", "1\n00:00:05,000 --> 00:00:06,000\nLate\n\n"
                                             "2\n00:00:03,000 --> 00:00:02,000\nNever shown\n\n"
                                             "3\n00:00:01,000 --> 00:00:02,000\nOut of order\n");
  const fs::path script = dir.Write("odd.ass", kScriptHead + Dialogue("0:00:05.00", "0:00:06.00", "Late") +
                                                   Dialogue("0:00:03.00", "0:00:02.00", "Never shown") +
                                                   Dialogue("0:00:01.00", "0:00:02.00", "Out of order"));
  const std::vector<std::vector<std::string>> formats = {
      {}, {"--format", "sup"}, {"--format", "spumux"}, {"--format", "bdn", "--fps", "25000"}};
  for (const fs::path &input : {text, script}) {
    for (const std::vector<std::string> &format : formats) {
      const std::string name = input.extension().string() + (format.empty() ? "-vobsub" : "-" + format[1]);
      SCOPED_TRACE(name);
      std::vector<std::string> args = {"convert", input.string(), "--out", (dir.Path() / name).string()};
      args.insert(args.end(), format.begin(), format.end());
      const qctest::TRunResult run = qctest::RunCli(args);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(Contains(run.err, "entry 2 (00:00:03,000 --> 00:00:02,000): ends before it starts")) << run.err;
      EXPECT_TRUE(Contains(run.err, "entry 3 (00:00:01,000 --> 00:00:02,000): starts before the entry above it"))
          << run.err;
    }
  }
}

// dump lists a script's events at the times libass reads (a fraction of three digits counts as
// hundredths there), which are the times the results show them.
TEST(ScriptRoad, DumpAndResultsAgreeOnAScriptsTimes) {
  qctest::TScratchDir dir;
  const fs::path script = dir.Write("times.ass", kScriptHead + Dialogue("0:00:05.250", "0:00:09.00", "Fraction"));
  qctest::TRunResult run = qctest::RunCli({"dump", script.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\t188\t225\tFraction\t\t\n"); // 7.50 s to 9.00 s at 25 frames a second
  run = qctest::RunCli({"convert", script.string(), "--out", (dir.Path() / "times").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(qctest::ReadBytes(dir.Path() / "times.idx"), "timestamp: 00:00:07:500"));
}

// Events that meet are laid out by what libass drew before them: the results are the same bytes
// whatever the number of cores the conversion runs on.
TEST(ScriptRoad, AScriptsResultsAreTheSameOnAnyNumberOfCores) {
  if (!qctest::HaveProgram("taskset")) {
    GTEST_SKIP() << "taskset is not installed";
  }
  cpu_set_t cores;
  CPU_ZERO(&cores);
  ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
  std::vector<int> allowed;
  for (int core = 0; core < CPU_SETSIZE && allowed.size() < 8; ++core) {
    if (CPU_ISSET(core, &cores)) {
      allowed.push_back(core);
    }
  }
  std::string events;
  // Lines at the bottom coming and going over each other, so that each is placed above the
  // ones still on screen.
  for (int i = 0; i < 40; ++i) {
    const auto time = [](int tenths) {
      char text[32];
      std::snprintf(text, sizeof text, "0:%02d:%02d.%02d", tenths / 600, tenths / 10 % 60, tenths % 10 * 10);
      return std::string(text);
    };
    events += Dialogue(time(i * 7), time(i * 7 + 25 + i % 5 * 6), "Line number " + std::to_string(i + 1));
  }
  qctest::TScratchDir dir;
  const fs::path script = dir.Write("meeting.ass", kScriptHead + events);
  for (const std::vector<std::string> &format : std::vector<std::vector<std::string>>{{}, {"--format", "sup"}}) {
    const std::string extension = format.empty() ? ".sub" : ".sup";
    std::string first;
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, allowed.size()}) {
      std::string list;
      for (std::size_t i = 0; i < std::min(count, allowed.size()); ++i) {
        list += (i == 0 ? "" : ",") + std::to_string(allowed[i]);
      }
      const fs::path out = dir.Path() / ("cores" + std::to_string(count));
      std::vector<std::string> args = {"-c",    list,        qctest::CliPath(), "convert", script.string(),
                                       "--out", out.string()};
      args.insert(args.end(), format.begin(), format.end());
      const qctest::TRunResult run = qctest::RunProgram("taskset", args);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const std::string bytes = qctest::ReadBytes(out.string() + extension);
      if (first.empty()) {
        first = bytes;
      } else {
        EXPECT_TRUE(bytes == first) << extension << " on " << count << " cores differs from one core";
      }
    }
  }
}

// render of a script's entry writes what libass draws as a 32-bit BMP that keeps its transparency.
TEST(ScriptRoad, RenderOfAScriptsEntryKeepsItsTransparency) {
  qctest::TScratchDir dir;
  const fs::path script = dir.Path() / "styled.ass";
  fs::copy_file(qctest::DataDir() / "ass" / "styled.ass", script);
  const fs::path out = dir.Path() / "entry.bmp";
  const qctest::TRunResult run = qctest::RunCli({"render", script.string(), "--entry", "1", "--out", out.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string bmp = qctest::ReadBytes(out);
  ASSERT_GT(bmp.size(), 30u);
  EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 32u); // bits a pixel
  const QImage read(QString::fromStdString(out.string()));
  ASSERT_FALSE(read.isNull());
  EXPECT_TRUE(read.hasAlphaChannel());
  int clear = 0;
  int opaque = 0;
  for (int y = 0; y < read.height(); ++y) {
    for (int x = 0; x < read.width(); ++x) {
      const int alpha = qAlpha(read.pixel(x, y));
      clear += alpha == 0 ? 1 : 0;
      opaque += alpha == 255 ? 1 : 0;
    }
  }
  EXPECT_GT(clear, 100);
  EXPECT_GT(opaque, 100);
}

} // namespace
