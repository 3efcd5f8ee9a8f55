// Reading a whole input file: regular files only, and no more than its kind can hold.
#include "core/common/FileReading.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Errors.h"

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "a device";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  return "not a regular file";
}

[[noreturn]] void Refuse(const std::string &what, const std::string &path, const std::string &reason) {
  throw TFileError("Cannot read " + what + " " + path + ": " + reason);
}

[[noreturn]] void RefuseOpening(const std::string &what, const std::string &path, int error) {
  // The command line names the file once: "PATH: Cannot open <what>: <reason>".
  throw TFileError("Cannot open " + what + " " + path + ": " + std::strerror(error), TErrorPlace::File(path),
                   std::strerror(error), "Cannot open " + what);
}

void RefuseIrregular(const std::string &what, const std::string &path, const struct stat &info) {
  if (!S_ISREG(info.st_mode)) {
    Refuse(what, path, "it is " + KindOf(info.st_mode) + ", not a regular file");
  }
}

} // namespace

void RefuseIrregularOrLarger(const struct stat &info, const std::string &path, std::size_t maxBytes,
                             const std::string &what) {
  RefuseIrregular(what, path, info);
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    Refuse(what, path,
           "it holds " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(maxBytes) + " a " +
               what + " can hold");
  }
}

namespace {

// The file opened with `flags`, its status in info; refused (and closed) unless it is a regular
// file of at most maxBytes.
int OpenRegular(const std::string &path, int flags, std::size_t maxBytes, const std::string &what, struct stat &info) {
  const int file = ::open(path.c_str(), flags);
  if (file < 0) {
    RefuseOpening(what, path, errno);
  }
  if (::fstat(file, &info) != 0) {
    const int reason = errno;
    ::close(file);
    Refuse(what, path, std::strerror(reason));
  }
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    ::close(file);
    RefuseIrregularOrLarger(info, path, maxBytes, what);
  }
  return file;
}

} // namespace

void RefuseIfNotRegularFile(const std::string &path, const std::string &what) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    RefuseIrregular(what, path, info);
  }
}

void RefuseUnlessRegularFile(const std::string &path, const std::string &what) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    RefuseOpening(what, path, errno);
  }
  RefuseIrregular(what, path, info);
}

std::string ReadRegularFile(const std::string &path, std::size_t maxBytes, const std::string &what) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    RefuseOpening(what, path, errno);
  }
  RefuseIrregular(what, path, info);
  // Without waiting: should the name have become a FIFO since, opening it cannot block.
  const int file = OpenRegular(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, maxBytes, what, info);
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  int reason = 0;
  // One byte more than the size shows a file that grew while it was read.
  char extra = 0;
  for (;;) {
    char *target = done < bytes.size() ? bytes.data() + done : &extra;
    const std::size_t want = done < bytes.size() ? bytes.size() - done : 1;
    const ssize_t got = ::read(file, target, want);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      reason = errno;
      break;
    }
    if (got == 0) {
      break;
    }
    if (done >= bytes.size()) {
      reason = -1;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(file);
  if (reason > 0) {
    Refuse(what, path, std::strerror(reason));
  }
  if (reason < 0 || done != bytes.size()) {
    Refuse(what, path, "it changed while it was read");
  }
  return bytes;
}

TMappedFile::TMappedFile(const std::string &path, std::size_t maxBytes, const std::string &what) {
  struct stat info {};
  const int file = OpenRegular(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, maxBytes, what, info);
  m_size = static_cast<std::size_t>(info.st_size);
  if (m_size > 0) {
    m_data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, file, 0);
  }
  const int reason = errno;
  ::close(file);
  if (m_data == MAP_FAILED) {
    m_data = nullptr;
    m_size = 0;
    Refuse(what, path, std::strerror(reason));
  }
}

TMappedFile::~TMappedFile() {
  if (m_data != nullptr) {
    ::munmap(m_data, m_size);
  }
}
