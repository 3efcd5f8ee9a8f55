// Writing and reading files on every file system state: links, FIFOs, folders, existing names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/FileWriting.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// What lies at the target path before the write, and what each way of writing must make of it.
struct TWriteCase {
  const char *name;
  std::function<void(const qctest::TScratchDir &, const fs::path &target)> arrange;
  bool atomicWrites; // Atomic: the new bytes end up at the path (a link there replaced, never followed)
  bool directWrites; // Direct: created only where nothing is
};

TEST(FileWriting, NeverFollowsALinkNorLeavesAScratchFile) {
  const TWriteCase cases[] = {
      {"nothing there", [](const qctest::TScratchDir &, const fs::path &) {}, true, true},
      {"an older file", [](const qctest::TScratchDir &dir, const fs::path &) { dir.Write("out.bin", "older"); }, true,
       false},
      {"a link to someone else's file",
       [](const qctest::TScratchDir &dir, const fs::path &target) {
         fs::create_symlink(dir.Write("victim.txt", "keep"), target);
       },
       true, false},
      {"a dangling link",
       [](const qctest::TScratchDir &dir, const fs::path &target) {
         fs::create_symlink(dir.Path() / "victim.txt", target);
       },
       true, false},
      {"a folder", [](const qctest::TScratchDir &, const fs::path &target) { fs::create_directory(target); }, false,
       false},
  };
  for (const TWriteCase &c : cases) {
    for (const TFileWriteMode mode : {TFileWriteMode::Atomic, TFileWriteMode::Direct}) {
      const bool atomic = mode == TFileWriteMode::Atomic;
      const std::string what = std::string(c.name) + (atomic ? ", atomic" : ", direct");
      qctest::TScratchDir dir;
      const fs::path target = dir.Path() / "out.bin";
      c.arrange(dir, target);
      const std::set<std::string> before = Names(dir.Path());
      const bool writes = atomic ? c.atomicWrites : c.directWrites;
      try {
        atomic ? WriteFileAtomically(target.string(), "new bytes") : WriteFileDirectly(target.string(), "new bytes");
        EXPECT_TRUE(writes) << what;
      } catch (const TFileError &error) {
        EXPECT_FALSE(writes) << what << ": " << error.what();
        EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
      }
      if (writes) {
        EXPECT_FALSE(fs::is_symlink(target)) << what;
        EXPECT_EQ(qctest::ReadBytes(target), "new bytes") << what;
      }
      std::set<std::string> after = before;
      after.insert("out.bin");
      EXPECT_EQ(Names(dir.Path()), after) << what << ": no scratch file stays";
      if (fs::exists(dir.Path() / "victim.txt")) {
        EXPECT_EQ(qctest::ReadBytes(dir.Path() / "victim.txt"), "keep") << what;
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "victim.txt")))
            << what << ": no file at the link's end";
      }
    }
  }
}

TEST(FileWriting, AnUncommittedFileGoesAndTheOlderOneStays) {
  qctest::TScratchDir dir;
  const fs::path target = dir.Write("Converted.idx", "older");
  {
    TOutputFile file(target.string(), TFileWriteMode::Atomic);
    file.Write(std::string(3 << 20, 'x')); // flushed to disk on the way
    EXPECT_NE(file.WritePath(), target.string());
    EXPECT_EQ(fs::path(file.WritePath()).parent_path(), dir.Path()) << "beside its path, for one rename";
    EXPECT_TRUE(fs::exists(file.WritePath()));
  }
  EXPECT_EQ(qctest::ReadBytes(target), "older");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Converted.idx"});

  // Two writers of one path at once each have a name of their own.
  TOutputFile first(target.string(), TFileWriteMode::Atomic);
  TOutputFile second(target.string(), TFileWriteMode::Atomic);
  EXPECT_NE(first.WritePath(), second.WritePath());
  first.Write(std::string_view("first"));
  second.Write(std::string_view("second"));
  first.Commit();
  second.Commit();
  EXPECT_EQ(qctest::ReadBytes(target), "second");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Converted.idx"});
}

TEST(FileWriting, AFolderWithoutWriteAccessIsNamed) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root writes into any folder";
  }
  qctest::TScratchDir dir;
  const fs::path target = dir.Write("locked/out.bin", "older");
  fs::permissions(target.parent_path(), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_THROW(WriteFileAtomically(target.string(), "new"), TFileError);
  fs::permissions(target.parent_path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(qctest::ReadBytes(target), "older");
}

// Each kind of input that is not a regular file is refused, naming the file and what it is; a FIFO
// without a writer would hold the test here for good if it were opened for a blocking read.
TEST(FileReading, OnlyRegularFilesAndOnlyAsMuchAsTheirKindHolds) {
  qctest::TScratchDir dir;
  const fs::path regular = dir.Write("palette.spf", std::string(64, '\0'));
  const fs::path fifo = dir.Path() / "fifo.spf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir.Path() / "link.spf";
  fs::create_symlink(regular, link);
  const fs::path linkToFifo = dir.Path() / "fifolink.spf";
  fs::create_symlink(fifo, linkToFifo);
  const fs::path large = dir.Write("large.spf", std::string(65, '\0'));
  fs::create_directory(dir.Path() / "folder.spf");
  struct Case {
    fs::path path;
    const char *refusal; // nullptr: read
  };
  const Case cases[] = {
      {regular, nullptr},
      {link, nullptr},
      {fifo, "it is a FIFO, not a regular file"},
      {linkToFifo, "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a device, not a regular file"},
      {dir.Path() / "folder.spf", "it is a folder, not a regular file"},
      {large, "it holds 65 bytes, more than the 64 a palette file can hold"},

  };
  try {
    ReadRegularFile((dir.Path() / "missing.spf").string(), 64, "palette file");
    ADD_FAILURE() << "read a missing file";
  } catch (const TFileError &error) {
    EXPECT_EQ(error.what(),
              "Cannot open palette file " + (dir.Path() / "missing.spf").string() + ": No such file or directory");
  }
  for (const Case &c : cases) {
    try {
      EXPECT_EQ(ReadRegularFile(c.path.string(), 64, "palette file").size(), 64u) << c.path;
      EXPECT_EQ(c.refusal, nullptr) << c.path;
    } catch (const TFileError &error) {
      ASSERT_NE(c.refusal, nullptr) << c.path << ": " << error.what();
      EXPECT_EQ(error.what(), "Cannot read palette file " + c.path.string() + ": " + c.refusal);
    }
  }
}

// The written results a conversion checks are mapped, not read: the same refusals, and never
// through a link (the result's private name is our own file).
TEST(FileReading, MappedFilesAreRegularFilesOfTheirOwnName) {
  qctest::TScratchDir dir;
  const fs::path regular = dir.Write("stream.sup", "PG" + std::string(62, 'x'));
  const fs::path empty = dir.Write("empty.sup", "");
  const fs::path fifo = dir.Path() / "fifo.sup";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir.Path() / "link.sup";
  fs::create_symlink(regular, link);
  const fs::path large = dir.Write("large.sup", std::string(65, 'x'));
  fs::create_directory(dir.Path() / "folder.sup");
  EXPECT_EQ(TMappedFile(regular.string(), 64, "stream").Bytes(), qctest::ReadBytes(regular));
  EXPECT_TRUE(TMappedFile(empty.string(), 64, "stream").Bytes().empty());
  const struct {
    fs::path path;
    const char *refusal;
  } cases[] = {
      {link, "Cannot open stream "},
      {dir.Path() / "missing.sup", "Cannot open stream "},
      {fifo, "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a device, not a regular file"},
      {dir.Path() / "folder.sup", "it is a folder, not a regular file"},
      {large, "it holds 65 bytes, more than the 64 a stream can hold"},
  };
  for (const auto &c : cases) {
    try {
      const TMappedFile mapped(c.path.string(), 64, "stream");
      ADD_FAILURE() << "mapped " << c.path;
    } catch (const TFileError &error) {
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.path.string()), std::string::npos) << error.what();
    }
  }
}

} // namespace
