// Converting a folder of films in one run: results named after their inputs, languages from the
// files' names, read back by FFmpeg and MKVToolNix.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char *const kEntry = "1\n00:00:01,000 --> 00:00:02,500\nHello there\n\n";

// The language each stream of a pair has, as a program that is not ours reads it: "" when the
// program is missing.
std::string FfprobeLanguage(const fs::path &idx) {
  const qctest::TRunResult run = qctest::RunProgram(
      "ffprobe", {"-v", "error", "-show_entries", "stream_tags=language", "-of", "csv=p=0", idx.string()});
  return run.exitCode == 0 ? run.out.substr(0, run.out.find('\n')) : std::string();
}

std::string MkvmergeLanguage(const fs::path &idx) {
  const qctest::TRunResult run = qctest::RunProgram("mkvmerge", {"-J", idx.string()});
  const std::size_t at = run.out.find("\"language\": \"");
  return run.exitCode == 0 && at != std::string::npos ? run.out.substr(at + 13, 3) : std::string();
}

TEST(ConvertFolder, NamesEachResultAfterItsInputWithTheLanguageOfItsName) {
  qctest::TScratchDir dir;
  dir.Write("films/a.en.srt", kEntry);
  dir.Write("films/b.fre.srt", kEntry);
  dir.Write("films/c.srt", kEntry);
  dir.Write("films/d.pt-BR.srt", kEntry);
  dir.Write("films/notes.txt", "shopping list\nmilk\n"); // no reader takes it
  dir.Write("films/video.mkv", std::string(4096, '\0'));
  dir.Write("films/extras/e.de.srt", kEntry);
  const fs::path out = dir.Path() / "out";

  const qctest::TRunResult run =
      qctest::RunCli({"convert", "--out-dir", out.string(), (dir.Path() / "films").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(qctest::NamesIn(out), (std::set<std::string>{"a.en.idx", "a.en.sub", "b.fre.idx", "b.fre.sub", "c.idx",
                                                         "c.sub", "d.pt-BR.idx", "d.pt-BR.sub"}));
  EXPECT_NE(run.out.find("convert: 4 of 4 files converted"), std::string::npos) << run.out;
  const struct {
    const char *idx;
    const char *lang;
    const char *threeLetters;
    const char *why;
  } expected[] = {
      {"a.en.idx", "en", "eng", "a.en.srt: language en (from \"en\" in its name)"},
      {"b.fre.idx", "fr", "fre", "b.fre.srt: language fr (from \"fre\" in its name)"},
      // A name without a language gives an undetermined stream: the index's "--", which FFmpeg
      // passes on as it is and MKVToolNix reads as "und"; no note, since nothing was guessed.
      {"c.idx", "--", "und", nullptr},
      {"d.pt-BR.idx", "pt", "por", "d.pt-BR.srt: language pt (from \"pt-BR\" in its name)"},
  };
  for (const auto &e : expected) {
    SCOPED_TRACE(e.idx);
    EXPECT_NE(qctest::ReadBytes(out / e.idx).find(std::string("id: ") + e.lang + ", index: 0"), std::string::npos);
    if (e.why != nullptr) {
      EXPECT_NE(run.err.find(e.why), std::string::npos) << run.err;
    }
    if (const std::string lang = FfprobeLanguage(out / e.idx); !lang.empty()) {
      EXPECT_EQ(lang, e.lang);
    }
    if (const std::string lang = MkvmergeLanguage(out / e.idx); !lang.empty()) {
      EXPECT_EQ(lang, e.threeLetters);
    }
  }
  EXPECT_EQ(run.err.find("c.srt: language"), std::string::npos) << run.err;

  // --recursive takes the subfolder's film too, beside its input without --out-dir.
  const qctest::TRunResult deep = qctest::RunCli({"convert", "--recursive", (dir.Path() / "films").string()});
  ASSERT_EQ(deep.exitCode, 0) << deep.err;
  EXPECT_TRUE(fs::exists(dir.Path() / "films" / "extras" / "e.de.idx"));
  EXPECT_TRUE(fs::exists(dir.Path() / "films" / "a.en.sub"));
  EXPECT_NE(deep.out.find("convert: 5 of 5 files converted"), std::string::npos) << deep.out;
  EXPECT_FALSE(fs::exists(dir.Path() / "films" / "Converted.idx"));
}

TEST(ConvertFolder, RefusesInputsWhoseResultsWouldShareANameBeforeAnyWork) {
  qctest::TScratchDir dir;
  const fs::path subRip = dir.Write("film.srt", kEntry);
  const fs::path microDvd = dir.Write("film.sub", "{25}{50}Hello\n");
  fs::create_directories(dir.Path() / "other");
  const fs::path upper = dir.Write("other/Film.srt", kEntry);
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char *message;
  } cases[] = {
      {{"--name-after-input", subRip.string(), microDvd.string()}, 2, "would both be converted to"},
      {{"--out-dir", (dir.Path() / "out").string(), subRip.string(), microDvd.string()},
       2,
       "would both be converted to"},
      // Film.* and film.* are one file on a file system blind to letter case (a USB stick).
      {{"--out-dir", (dir.Path() / "out").string(), subRip.string(), upper.string()},
       2,
       "one file where letter case does not count"},
      {{"--out-dir", "x", "--out", (dir.Path() / "y").string(), subRip.string()}, 2, "give one or the other"},
      {{(dir.Path() / "empty").string()}, 1, "no subtitle file in this folder"},
  };
  fs::create_directories(dir.Path() / "empty");
  for (const auto &c : cases) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(qctest::NamesIn(dir.Path()), (std::set<std::string>{"empty", "film.srt", "film.sub", "other"}));
}

} // namespace
