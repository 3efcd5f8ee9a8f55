// Text that survives: every script of the world drawn from an installed font (no boxes), a
// character no font has refused with the package that brings one, and a result with nothing to
// show refused with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// U+10FFFD, a private character no font draws: its box.
const std::string kNoFontHasIt = "\xf4\x8f\xbf\xbd";

const std::string kScriptHead = "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
                                "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, Outline, Alignment\n"
                                "Style: Default,Liberation Sans,28,&H00FFFFFF,&H00000000,2,2\n\n[Events]\n"
                                "Format: Layer, Start, End, Style, Text\n";

bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

std::string Repeated(const std::string &text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) {
    repeated += text;
  }
  return repeated;
}

// The picture `render` writes of entry 1 of a file holding `text`.
std::string RenderedPicture(const qctest::TScratchDir &dir, const std::string &name, const std::string &file) {
  const fs::path out = dir.Path() / (name + ".bmp");
  const qctest::TRunResult run = qctest::RunCli({"render", file, "--entry", "1", "--out", out.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return qctest::ReadBytes(out);
}

// Each script's text is drawn from a font that has it: its picture is not the picture of as many
// boxes, as a text file and as an ASS script, and the conversion says nothing of missing glyphs.
TEST(TextSurvives, TheWorldsScriptsAreDrawnFromInstalledFonts) {
  const struct {
    const char *script;
    std::string text;
    std::size_t characters;
  } cases[] = {
      {"Chinese", "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe5\xb9\x95", 4},
      {"Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xad\x97\xe5\xb9\x95", 6},
      {"Thai", "\xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\xa9\xe0\xb8\xb2\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2", 7},
      {"Arabic", "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9", 7},
      {"Hebrew", "\xd7\xa2\xd7\x91\xd7\xa8\xd7\x99\xd7\xaa", 5},
  };
  qctest::TScratchDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    const std::string name = c.script;
    const std::string srt = dir.Write(name + ".srt", "1\n00:00:01,000 --> 00:00:02,000\n" + c.text + "\n").string();
    const std::string boxes = dir.Write(name + "-boxes.srt", "1\n00:00:01,000 --> 00:00:02,000\n" +
                                                                 Repeated(kNoFontHasIt, c.characters) + "\n")
                                  .string();
    EXPECT_NE(RenderedPicture(dir, name, srt), RenderedPicture(dir, name + "-boxes", boxes));
    const std::string ass =
        dir.Write(name + ".ass", kScriptHead + "Dialogue: 0,0:00:01.00,0:00:02.00,Default," + c.text + "\n").string();
    const std::string assBoxes =
        dir.Write(name + "-boxes.ass", kScriptHead + "Dialogue: 0,0:00:01.00,0:00:02.00,Default," +
                                           Repeated(kNoFontHasIt, c.characters) + "\n")
            .string();
    EXPECT_NE(RenderedPicture(dir, name + "-ass", ass), RenderedPicture(dir, name + "-ass-boxes", assBoxes));
    for (const std::string &input : {srt, ass}) {
      const qctest::TRunResult run =
          qctest::RunCli({"convert", input, "--format", "sup", "--out", (dir.Path() / (name + "-out")).string()});
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_FALSE(Contains(run.err, "no installed font")) << run.err;
    }
  }
}

// A character no installed font has refuses the job in every format, for a text and a script,
// naming the entry, the character and a package; --allow-missing-glyphs draws it as a box.
TEST(TextSurvives, ACharacterNoFontHasRefusesTheJobNamingAPackage) {
  qctest::TScratchDir dir;
  const std::string srt =
      dir.Write("private.srt", "1\n00:00:01,000 --> 00:00:02,000\nPlain\n\n2\n00:00:03,000 --> 00:00:04,000\nA " +
                                   kNoFontHasIt + " here\n")
          .string();
  const std::string ass =
      dir.Write("private.ass", kScriptHead + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Plain\n" +
                                   "Dialogue: 0,0:00:03.00,0:00:04.00,Default,{\\b1}A " + kNoFontHasIt + "\\Nhere\n")
          .string();
  for (const std::string &input : {srt, ass}) {
    for (const char *format : {"vobsub", "sup", "spumux", "bdn"}) {
      SCOPED_TRACE(input + " " + format);
      const fs::path folder = dir.Path() / (fs::path(input).extension().string().substr(1) + "-" + format);
      fs::create_directory(folder);
      const std::string out = (folder / "result").string();
      qctest::TRunResult run = qctest::RunCli({"convert", input, "--format", format, "--out", out});
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_TRUE(Contains(run.err, "entry 2 (00:00:03,000 --> 00:00:04,000)")) << run.err;
      EXPECT_TRUE(Contains(run.err, "no installed font can draw, U+10FFFD")) << run.err;
      EXPECT_TRUE(Contains(run.err, "the Debian package fonts-noto-core brings a font for it")) << run.err;
      EXPECT_TRUE(Contains(run.err, "--allow-missing-glyphs")) << run.err;
      EXPECT_TRUE(fs::is_empty(folder));
      run = qctest::RunCli({"convert", input, "--format", format, "--out", out, "--allow-missing-glyphs"});
      EXPECT_EQ(run.exitCode, 0) << run.err;
    }
  }
  const qctest::TRunResult check = qctest::RunCli({"check", srt});
  EXPECT_TRUE(Contains(check.err, "warning: entry 2 (00:00:03,000 --> 00:00:04,000) has a character no installed font"))
      << check.err;
}

// A file whose entries all are left out, and a script whose one event shows nothing, make no
// result: refused with the reason, nothing written.
TEST(TextSurvives, NothingToShowIsRefusedWithNothingWritten) {
  qctest::TScratchDir dir;
  const std::string zero =
      dir.Write("zero.srt", "1\n00:00:01,000 --> 00:00:01,000\nNever\n\n2\n00:00:03,000 --> 00:00:02,000\nNor this\n")
          .string();
  const std::string empty =
      dir.Write("empty.ass", kScriptHead + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,\n").string();
  for (const std::string &input : {zero, empty}) {
    for (const char *format : {"vobsub", "sup", "spumux", "bdn"}) {
      SCOPED_TRACE(input + " " + format);
      const fs::path folder = dir.Path() / (fs::path(input).stem().string() + "-" + format);
      fs::create_directory(folder);
      const qctest::TRunResult run =
          qctest::RunCli({"convert", input, "--format", format, "--out", (folder / "result").string()});
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_TRUE(Contains(run.err, "there is nothing to show")) << run.err;
      EXPECT_FALSE(Contains(run.out, "All Done!")) << run.out;
      EXPECT_TRUE(fs::is_empty(folder));
    }
  }
}

} // namespace
