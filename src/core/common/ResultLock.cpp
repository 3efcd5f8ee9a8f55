// A result's lock: flock on ".NAME.lock" beside it, made without following links.
#include "core/common/ResultLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/common/Errors.h"
#include "core/common/ScratchNames.h"

namespace fs = std::filesystem;

std::string ResultLockPath(const std::string &result) {
  const fs::path path(result);
  std::string name = path.filename().string();
  // A name near the file system's limit of 255 bytes is cut and told apart by a hash of the whole.
  constexpr std::size_t kNameMax = 255;
  if (name.size() + 6 > kNameMax) {
    const std::string tag = ShortHash(name);
    std::size_t keep = 200;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
      --keep; // not inside a UTF-8 sequence
    }
    name = name.substr(0, keep) + "." + tag;
  }
  return (path.parent_path() / ("." + name + ".lock")).string();
}

std::string ResultBusyMessage(const std::string &result) {
  return result + " is being written by another conversion; try again when it has finished";
}

TResultLock::TResultLock(const std::string &result) : m_lockPath(ResultLockPath(result)) {
  // A lock file removed by the run that held it between our open and our flock is no lock any
  // more: the path must still name the file that was locked, else the lock is taken again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int file = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0) {
      throw TFileError("Cannot write " + result + ": no file can be made in its folder (" + m_lockPath + ": " +
                       std::strerror(errno) + ")");
    }
    struct stat opened {};
    if (::fstat(file, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(file);
      throw TFileError("Cannot write " + result + ": " + m_lockPath +
                       ", which marks a result being written, is not a regular file; remove it");
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
      ::close(file);
      if (errno == EWOULDBLOCK) {
        return; // another run holds it
      }
      throw TFileError("Cannot write " + result + ": cannot mark it as being written (" + m_lockPath + ": " +
                       std::strerror(errno) + ")");
    }
    struct stat named {};
    if (::lstat(m_lockPath.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      m_file = file;
      return;
    }
    ::close(file);
  }
  throw TFileError("Cannot write " + result + ": other conversions keep starting and ending on it (" + m_lockPath +
                   ")");
}

TResultLock::~TResultLock() {
  if (m_file >= 0) {
    // Removed while still held, so that a run waiting on this file sees it gone and starts over.
    ::unlink(m_lockPath.c_str());
    ::close(m_file);
  }
}
