// convert hands its pictures to the encoder in memory; the pictures written as files and encoded
// from there (--keep-job-folder, then son2vobsub on the kept folder) give the same pair, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

fs::path SampleFilm() {
  return qctest::DataDir() / ".." / ".." / "examples" / "sample.srt";
}

struct TPair {
  std::string idx;
  std::string sub;
};

TPair ReadPair(const fs::path &idx) {
  fs::path sub = idx;
  sub.replace_extension(".sub");
  return {qctest::ReadBytes(idx), qctest::ReadBytes(sub)};
}

// Converts a copy of the sample film in its own folder with the given options.
TPair Convert(const qctest::TScratchDir &dir, const std::vector<std::string> &options) {
  const fs::path film = dir.Write("sample.srt", qctest::ReadBytes(SampleFilm()));
  std::vector<std::string> args = {"convert", film.string()};
  args.insert(args.end(), options.begin(), options.end());
  const qctest::TRunResult run = qctest::RunCli(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return ReadPair(dir.Path() / "Converted.idx");
}

} // namespace

TEST(PicturePaths, PicturesInMemoryAndThroughFilesGiveTheSamePair) {
  for (const char *method : {"pc", "two-palettes"}) {
    qctest::TScratchDir inMemory;
    const TPair fromMemory = Convert(inMemory, {"--method", method});
    EXPECT_FALSE(fs::exists(inMemory.Path() / "TempQuillcraft")) << method;
    ASSERT_FALSE(fromMemory.sub.empty()) << method;

    qctest::TScratchDir kept;
    const TPair fromKept = Convert(kept, {"--method", method, "--keep-job-folder"});
    EXPECT_EQ(fromKept.idx, fromMemory.idx) << method;
    EXPECT_EQ(fromKept.sub, fromMemory.sub) << method;
    const fs::path job = kept.Path() / "TempQuillcraft";
    for (const char *name : {"CONVERTED.SON", "CONVERTED.SPF", "Converted_1.bmp", "Converted_5.bmp"}) {
      EXPECT_TRUE(fs::is_regular_file(job / name)) << method << ": " << name;
    }
    EXPECT_FALSE(fs::exists(job / "Converted_6.bmp")) << method;

    // The encoder alone on the kept folder: the script names the pictures, read back from files.
    const fs::path filesIdx = kept.Path() / "from-files.idx";
    const qctest::TRunResult son2vobsub = qctest::RunCli(
        {"son2vobsub", (job / "CONVERTED.SON").string(), "--palette", (job / "CONVERTED.SPF").string(), "--pictures",
         job.string(), "--idx", filesIdx.string(), "--lang", "und", "--height", "576", "--fps", "25"});
    ASSERT_EQ(son2vobsub.exitCode, 0) << son2vobsub.err;
    const TPair fromFiles = ReadPair(filesIdx);
    EXPECT_EQ(fromFiles.sub, fromMemory.sub) << method;
    if (std::string(method) == "pc") {
      EXPECT_EQ(fromFiles.idx, fromMemory.idx) << "the pc method leaves the index as the encoder wrote it";
    }
  }
}
