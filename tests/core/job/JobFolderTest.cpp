// The job's paths, the job folder as the job's lock, and the job folder's removal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/job/JobFolder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(JobPaths, ResultAndJobFolderOfTheLoadedFile) {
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
  fs::permissions(job / "Converted_1.bmp", fs::perms::owner_read); // read-only
  EXPECT_TRUE(DeleteJobFolder(job.string()));
  EXPECT_FALSE(fs::exists(job));

  fs::create_directory(job);
  EXPECT_TRUE(DeleteJobFolder(job.string())) << "an empty folder";
  EXPECT_FALSE(DeleteJobFolder(job.string())) << "a missing folder";
}

TEST(DeleteJobFolder, IsNotRecursiveAndLeavesLinkTargets) {
  qctest::TScratchDir dir;
  const fs::path job = dir.Path() / "TempQuillcraft";
  dir.Write("TempQuillcraft/a.bmp", "x");
  dir.Write("TempQuillcraft/sub/inner.txt", "x");
  const fs::path outside = dir.Write("outside.txt", "keep");
  fs::create_symlink(outside, job / "link.txt");
  fs::create_directory_symlink(dir.Path(), job / "dirlink");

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

} // namespace

namespace {

std::string Marker(long long pid, const std::string &host) {
  return "quillcraft job folder\npid " + std::to_string(pid) + "\nhost " + host + "\n";
}

std::string ThisHost() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// The number of a process that has just ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) {
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  return child;
}

TEST(JobFolderLock, OneMkdirDecidesAndTheMarkerNamesThisProcess) {
  qctest::TScratchDir dir;
  const std::string job = (dir.Path() / "TempQuillcraft").string();
  std::string reason;
  ASSERT_EQ(ClaimJobFolder(job, reason), TJobFolderClaim::Created);
  EXPECT_EQ(qctest::ReadBytes(job + "/" + kJobMarkerName), Marker(getpid(), ThisHost()));
  EXPECT_EQ(JobFolderOwner(job), TJobFolderOwner::ThisProcess);
  EXPECT_EQ(ClaimJobFolder(job, reason), TJobFolderClaim::ExistsAlready) << "a second claim loses";

  dir.Write("file", "x");
  EXPECT_EQ(ClaimJobFolder((dir.Path() / "file").string(), reason), TJobFolderClaim::Failed);
  EXPECT_EQ(reason, "something that is not a folder has that name");
  fs::create_directory_symlink(job, dir.Path() / "link");
  EXPECT_EQ(ClaimJobFolder((dir.Path() / "link").string(), reason), TJobFolderClaim::Failed) << "a link is no folder";
  EXPECT_EQ(ClaimJobFolder((dir.Path() / "gone" / "TempQuillcraft").string(), reason), TJobFolderClaim::Failed);
  EXPECT_EQ(reason, "No such file or directory");
}

// Whose a folder is decides who may remove it: only this process's own, or a dead run's of ours.
TEST(JobFolderLock, OnlyOurOwnOrADeadRunsFolderIsRemoved) {
  struct Case {
    const char *what;
    std::function<void(const qctest::TScratchDir &)> arrange;
    TJobFolderOwner owner;
    bool removedAsOurs;
    bool removedAsStale;
  };
  const pid_t ended = EndedProcess();
  const Case cases[] = {
      {"made by this process",
       [](const qctest::TScratchDir &dir) {
         std::string reason;
         ClaimJobFolder((dir.Path() / "TempQuillcraft").string(), reason);
       },
       TJobFolderOwner::ThisProcess, true, false},
      {"a dead run's",
       [ended](const qctest::TScratchDir &dir) {
         dir.Write(std::string("TempQuillcraft/") + kJobMarkerName, Marker(ended, ThisHost()));
         dir.Write("TempQuillcraft/Converted_1.bmp", "x");
       },
       TJobFolderOwner::DeadRun, false, true},
      {"a live run's",
       [](const qctest::TScratchDir &dir) {
         dir.Write(std::string("TempQuillcraft/") + kJobMarkerName, Marker(getppid(), ThisHost()));
       },
       TJobFolderOwner::LiveRun, false, false},
      {"a dead run's on another machine",
       [ended](const qctest::TScratchDir &dir) {
         dir.Write(std::string("TempQuillcraft/") + kJobMarkerName, Marker(ended, ThisHost() + "-other"));
       },
       TJobFolderOwner::Unknown, false, false},
      {"the user's own folder", [](const qctest::TScratchDir &dir) { dir.Write("TempQuillcraft/notes.txt", "mine"); },
       TJobFolderOwner::Unknown, false, false},
      {"a marker that is a FIFO",
       [](const qctest::TScratchDir &dir) {
         fs::create_directory(dir.Path() / "TempQuillcraft");
         mkfifo((dir.Path() / "TempQuillcraft" / kJobMarkerName).c_str(), 0600);
       },
       TJobFolderOwner::Unknown, false, false},
      {"a garbled marker",
       [](const qctest::TScratchDir &dir) {
         dir.Write(std::string("TempQuillcraft/") + kJobMarkerName, "quillcraft job folder\npid 12x\nhost h\n");
       },
       TJobFolderOwner::Unknown, false, false},
  };
  for (const Case &c : cases) {
    for (const bool asStale : {false, true}) {
      qctest::TScratchDir dir;
      c.arrange(dir);
      const std::string job = (dir.Path() / "TempQuillcraft").string();
      EXPECT_EQ(JobFolderOwner(job), c.owner) << c.what;
      const bool removed = asStale ? RemoveStaleJobFolder(job) : RemoveJobFolderOfThisProcess(job);
      EXPECT_EQ(removed, asStale ? c.removedAsStale : c.removedAsOurs) << c.what;
      EXPECT_EQ(fs::exists(job), !removed) << c.what;
      std::size_t entries = 0;
      for (auto it = fs::directory_iterator(dir.Path()); it != fs::directory_iterator(); ++it) {
        ++entries;
      }
      EXPECT_EQ(entries, removed ? 0u : 1u) << c.what << ": nothing set aside stays";
    }
  }
}

} // namespace
