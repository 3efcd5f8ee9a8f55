// The result folder, and the job folder kept beside the results on request.
#include "core/job/JobFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "core/common/Errors.h"

namespace fs = std::filesystem;

std::string ResultFolderOf(const std::string &fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string JobFolderOf(const std::string &resultBase) {
  return ResultFolderOf(resultBase) + kJobFolderName;
}

TJobFolder::TJobFolder(std::string path) : m_path(std::move(path)) {
  if (::mkdir(m_path.c_str(), 0777) == 0) {
    m_made = true;
    return;
  }
  if (errno != EEXIST) {
    throw TFileError("Could not create " + m_path + ": " + std::strerror(errno));
  }
}

TJobFolder::~TJobFolder() {
  if (m_made && !m_kept) {
    DeleteJobFolder(m_path);
  }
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
