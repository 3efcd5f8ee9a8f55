// Paths of a generation job (the result folder P and the job folder J) and the job folder's removal.
#include "core/job/JobFolder.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string ResultFolderOf(const std::string &loadedFileName) {
  const auto slash = loadedFileName.find_last_of('/');
  return slash == std::string::npos ? std::string() : loadedFileName.substr(0, slash + 1);
}

std::string JobFolderOf(const std::string &loadedFileName) {
  return ResultFolderOf(loadedFileName) + "TempQuillcraft";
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
