// Writing a whole file, straight or through a temporary name renamed into place.
#include "core/common/FileWriting.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "core/common/Errors.h"

namespace {

// Writes bytes to writePath as they are, in as few system calls as the kernel allows; a file
// left half-written is removed. The error names `path`.
void WriteWholeFile(const std::string &writePath, const std::string &path, const std::string &bytes) {
  const int file = ::open(writePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) {
    throw TFileError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  }
  std::size_t done = 0;
  int reason = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      reason = written < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  if (::close(file) != 0 && reason == 0) {
    reason = errno;
  }
  if (reason != 0) {
    std::remove(writePath.c_str());
    throw TFileError("Cannot write file \"" + path + "\". " + std::strerror(reason));
  }
}

} // namespace

void WriteFileAtomically(const std::string &path, const std::string &bytes) {
  const std::string partPath = path + ".part";
  WriteWholeFile(partPath, path, bytes);
  if (std::rename(partPath.c_str(), path.c_str()) != 0) {
    const int reason = errno;
    std::remove(partPath.c_str());
    throw TFileError("Cannot write file \"" + path + "\". " + std::strerror(reason));
  }
}

void WriteFileDirectly(const std::string &path, const std::string &bytes) {
  WriteWholeFile(path, path, bytes);
}
