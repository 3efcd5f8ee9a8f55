// The job's paths, the job folder kept on request, and the job folder's removal.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/job/JobFolder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(JobPaths, ResultAndJobFolderOfTheResult) {
  // The folder is the text up to and including the last slash, so a name can be added directly. A
  // bare "a.srt" gives an empty folder, and the job folder becomes the relative "TempQuillcraft".
  const std::pair<const char *, const char *> cases[] = {
      {"/films/a.srt", "/films/"}, {"/a.srt", "/"}, {"a.srt", ""}, {"", ""}, {"rel/dir/b.sub", "rel/dir/"}};
  for (const auto &[file, folder] : cases) {
    EXPECT_EQ(ResultFolderOf(file), folder) << file;
    EXPECT_EQ(JobFolderOf(file), std::string(folder) + "TempQuillcraft") << file;
  }
}

TEST(DeleteJobFolder, RemovesFilesAndTheFolder) {
  qctest::TScratchDir dir;
  const fs::path job = dir.Path() / "TempQuillcraft";
  dir.Write("TempQuillcraft/CONVERTED.SON", "x");
  dir.Write("TempQuillcraft/.hidden", "x");
  dir.Write("TempQuillcraft/Converted_1.bmp", "x");
  // A file that cannot be written must not stop the removal or make it report failure.
  fs::permissions(job / "Converted_1.bmp", fs::perms::owner_read); // read-only
  EXPECT_TRUE(DeleteJobFolder(job.string()));
  EXPECT_FALSE(fs::exists(job));

  fs::create_directory(job);
  EXPECT_TRUE(DeleteJobFolder(job.string())) << "an empty folder";
  // The result tells whether a folder was removed, so a second call on the same path gives false.
  EXPECT_FALSE(DeleteJobFolder(job.string())) << "a missing folder";
}

TEST(DeleteJobFolder, IsNotRecursiveAndLeavesLinkTargets) {
  qctest::TScratchDir dir;
  const fs::path job = dir.Path() / "TempQuillcraft";
  dir.Write("TempQuillcraft/a.bmp", "x");
  dir.Write("TempQuillcraft/sub/inner.txt", "x");
  const fs::path outside = dir.Write("outside.txt", "keep");
  fs::create_symlink(outside, job / "link.txt");
  // This link points back to the parent of the job folder, so a removal that followed it would
  // reach outside.txt and the job folder itself. Only the link may go.
  fs::create_directory_symlink(dir.Path(), job / "dirlink");

  // False means that the folder is still there, not that nothing happened: the plain file and both
  // links are gone, and only the subfolder with its content stays.
  EXPECT_FALSE(DeleteJobFolder(job.string())) << "the subfolder keeps the folder";
  EXPECT_FALSE(fs::exists(job / "a.bmp"));
  EXPECT_FALSE(fs::is_symlink(job / "link.txt"));
  EXPECT_FALSE(fs::is_symlink(job / "dirlink"));
  EXPECT_TRUE(fs::exists(job / "sub" / "inner.txt"));
  EXPECT_EQ(qctest::ReadBytes(outside), "keep");
}

TEST(DeleteJobFolder, AFileInsteadOfAFolderIsLeftAlone) {
  qctest::TScratchDir dir;
  const fs::path file = dir.Write("TempQuillcraft", "not a folder");
  EXPECT_FALSE(DeleteJobFolder(file.string()));
  EXPECT_TRUE(fs::exists(file));
}

TEST(JobFolder, MadeOnlyWhereNothingIsAndKeptOrTakenAwayWithItsFiles) {
  qctest::TScratchDir dir;
  const std::string path = (dir.Path() / "TempQuillcraft").string();
  {
    // The folder is made on construction and removed at the end of the block unless Keep was
    // called. Made tells whether this object created it.
    TJobFolder folder(path);
    ASSERT_TRUE(folder.Made());
    dir.Write("TempQuillcraft/CONVERTED.SON", "x");
    // Leaves its block before the first one does. Not having made the folder, it has no claim to
    // remove it; the later blocks check that rule on a kept folder.
    TJobFolder second(path);
    EXPECT_FALSE(second.Made()) << "a folder already there is never taken over";
  }
  EXPECT_FALSE(fs::exists(path)) << "a folder not kept goes with the files written into it";
  {
    TJobFolder folder(path);
    dir.Write("TempQuillcraft/Converted_1.bmp", "x");
    // Called after the file is written, but what counts is that it comes before the block ends.
    folder.Keep();
  }
  EXPECT_TRUE(fs::exists(fs::path(path) / "Converted_1.bmp"));
  {
    const TJobFolder later(path);
    EXPECT_FALSE(later.Made());
  }
  EXPECT_TRUE(fs::exists(fs::path(path) / "Converted_1.bmp")) << "a later run never removes a kept folder";
}

} // namespace
