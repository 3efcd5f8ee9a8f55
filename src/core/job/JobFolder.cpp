// Paths of a generation job (the result folder P and the job folder J), the job folder as the
// job's lock with a marker naming its run, and the job folder's removal.
#include "core/job/JobFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/FileWriting.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kMarkerFirstLine = "quillcraft job folder";
constexpr std::size_t kMaxMarkerBytes = 1024;

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) {
    return "";
  }
  return name;
}

struct TMarker {
  bool valid = false;
  long long pid = 0;
  std::string host;
};

TMarker ReadMarker(const std::string &folder) {
  TMarker marker;
  std::string text;
  try {
    text = ReadRegularFile(folder + "/" + kJobMarkerName, kMaxMarkerBytes, "job folder marker");
  } catch (const TFileError &) {
    return marker;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  if (lines.size() < 3 || lines[0] != kMarkerFirstLine || lines[1].rfind("pid ", 0) != 0 ||
      lines[2].rfind("host ", 0) != 0) {
    return marker;
  }
  try {
    std::size_t used = 0;
    marker.pid = std::stoll(lines[1].substr(4), &used);
    if (used != lines[1].size() - 4 || marker.pid <= 0) {
      return marker;
    }
  } catch (const std::exception &) {
    return marker;
  }
  marker.host = lines[2].substr(5);
  marker.valid = true;
  return marker;
}

// The folder's identity (device and inode) without following a link; false when it is no folder.
bool FolderIdentity(const std::string &folder, dev_t &device, ino_t &inode) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return false;
  }
  device = info.st_dev;
  inode = info.st_ino;
  return true;
}

} // namespace

std::string ResultFolderOf(const std::string &loadedFileName) {
  const auto slash = loadedFileName.find_last_of('/');
  return slash == std::string::npos ? std::string() : loadedFileName.substr(0, slash + 1);
}

std::string JobFolderOf(const std::string &loadedFileName) {
  return ResultFolderOf(loadedFileName) + "TempQuillcraft";
}

TJobFolderClaim ClaimJobFolder(const std::string &folder, std::string &reason) {
  if (::mkdir(folder.c_str(), 0777) != 0) {
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      return TJobFolderClaim::ExistsAlready;
    }
    reason = error == EEXIST ? "something that is not a folder has that name" : std::strerror(error);
    return TJobFolderClaim::Failed;
  }
  try {
    WriteFileDirectly(folder + "/" + kJobMarkerName, std::string(kMarkerFirstLine) + "\npid " +
                                                         std::to_string(::getpid()) + "\nhost " + HostName() + "\n");
  } catch (const TFileError &error) {
    ::rmdir(folder.c_str());
    reason = error.what();
    return TJobFolderClaim::Failed;
  }
  return TJobFolderClaim::Created;
}

TJobFolderOwner JobFolderOwner(const std::string &folder) {
  const TMarker marker = ReadMarker(folder);
  if (!marker.valid || marker.host != HostName()) {
    return TJobFolderOwner::Unknown;
  }
  if (marker.pid == ::getpid()) {
    return TJobFolderOwner::ThisProcess;
  }
  if (::kill(static_cast<pid_t>(marker.pid), 0) != 0 && errno == ESRCH) {
    return TJobFolderOwner::DeadRun;
  }
  return TJobFolderOwner::LiveRun;
}

std::string JobFolderRunText(const std::string &folder) {
  const TMarker marker = ReadMarker(folder);
  return marker.valid ? "process " + std::to_string(marker.pid) : std::string();
}

bool RemoveJobFolderOfThisProcess(const std::string &folder) {
  return JobFolderOwner(folder) == TJobFolderOwner::ThisProcess && DeleteJobFolder(folder);
}

bool RemoveStaleJobFolder(const std::string &folder) {
  dev_t device = 0;
  ino_t inode = 0;
  if (!FolderIdentity(folder, device, inode) || JobFolderOwner(folder) != TJobFolderOwner::DeadRun) {
    return false;
  }
  // Set aside under a private name first; only one run can win that rename.
  std::mt19937_64 random{std::random_device{}()};
  const std::string aside = folder + ".stale." + std::to_string(::getpid()) + "." + std::to_string(random() % 1000000);
  if (std::rename(folder.c_str(), aside.c_str()) != 0) {
    return false;
  }
  dev_t asideDevice = 0;
  ino_t asideInode = 0;
  if (!FolderIdentity(aside, asideDevice, asideInode) || asideDevice != device || asideInode != inode ||
      JobFolderOwner(aside) != TJobFolderOwner::DeadRun) {
    // Another run replaced the stale folder between the look and the rename: give it back.
    std::rename(aside.c_str(), folder.c_str());
    return false;
  }
  return DeleteJobFolder(aside);
}

bool DeleteJobFolder(const std::string &folder) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) {
    return false;
  }
  std::vector<fs::path> files;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code typeError;
    // A symbolic link counts as a file: the link goes, never what it points to. The entry's
    // type comes from the folder listing, so this asks nothing more of the file system.
    if (entry->is_symlink(typeError) || !entry->is_directory(typeError)) {
      files.push_back(entry->path());
    }
  }
  bool allGone = !error;
  for (const fs::path &file : files) {
    std::error_code removeError;
    if (!fs::remove(file, removeError) || removeError) {
      allGone = false;
    }
  }
  if (!fs::remove(folder, error) || error) {
    allGone = false;
  }
  return allGone;
}
