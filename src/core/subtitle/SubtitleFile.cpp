// Subtitle file input: whole-file reads, the probes' short reads, and line splitting.
#include "core/subtitle/SubtitleFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Errors.h"
#include "core/common/FileReading.h"

namespace subtitlefile {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kChunk = 1 << 16;
// No subtitle file comes near this (a feature film's is well under a megabyte, UTF-16 doubles
// it); anything larger is refused before it is read.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;
constexpr const char *kWhat = "subtitle file";

[[noreturn]] void ThrowReadError(const std::string &fileName, int error) {
  throw TFileError("Cannot read the file \"" + fileName + "\": " + std::strerror(error));
}

// Opens a file for reading; only regular files qualify, so a device or a pipe cannot make a
// read run forever (opening without waiting, so a pipe without writer cannot block the open).
int OpenForReading(const std::string &fileName, struct stat &info) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    ThrowReadError(fileName, errno);
  }
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowReadError(fileName, error);
  }
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
    ::close(fd);
    RefuseIrregularOrLarger(info, fileName, kMaxFileBytes, kWhat);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Reads up to size bytes; fewer only at the end of the file.
std::size_t ReadFully(int fd, const std::string &fileName, char *target, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, target + done, size - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int error = errno;
      ::close(fd);
      ThrowReadError(fileName, error);
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

} // namespace

void AskForLargePages(void *start, std::size_t size) {
  // Large pages cut the page faults of filling a fresh buffer; only whole 2 MB pages inside the
  // range can be backed so, and a system without them ignores the advice.
  constexpr std::uintptr_t kLargePage = 2u << 20;
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(kLargePage - 1);
  if (last > first) {
    ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
  }
}

bool FileExists(const std::string &fileName) {
  struct stat info {};
  return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string UpperExtension(const std::string &fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot < nameStart) {
    return {};
  }
  std::string extension = fileName.substr(dot);
  for (char &c : extension) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return extension;
}

TFileBytes ReadFileBytes(const std::string &fileName) {
  struct stat info {};
  const int fd = OpenForReading(fileName, info);
  TFileBytes bytes;
  const auto expected = static_cast<std::size_t>(info.st_size);
  // One byte more than the size the system reports shows whether the file grew meanwhile.
  std::size_t capacity = expected + 1;
  bytes.m_data = std::make_unique_for_overwrite<char[]>(capacity);
  AskForLargePages(bytes.m_data.get(), capacity);
  bytes.m_size = ReadFully(fd, fileName, bytes.m_data.get(), capacity);
  while (bytes.m_size == capacity) {
    // The file grew while it was read: follow it, up to the limit.
    if (capacity > kMaxFileBytes) {
      struct stat grown = info;
      grown.st_size = static_cast<off_t>(bytes.m_size);
      ::close(fd);
      RefuseIrregularOrLarger(grown, fileName, kMaxFileBytes, kWhat);
    }
    auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
    std::memcpy(larger.get(), bytes.m_data.get(), bytes.m_size);
    bytes.m_data = std::move(larger);
    bytes.m_size += ReadFully(fd, fileName, bytes.m_data.get() + capacity, capacity);
    capacity *= 2;
  }
  ::close(fd);
  return bytes;
}

std::string ReadFileStart(const std::string &fileName, std::size_t lineCount) {
  struct stat info {};
  const int fd = OpenForReading(fileName, info);
  std::string start;
  std::size_t lineEnds = 0;
  while (lineEnds < lineCount) {
    const std::size_t before = start.size();
    start.resize(before + kChunk);
    const std::size_t n = ReadFully(fd, fileName, start.data() + before, kChunk);
    start.resize(before + n);
    // LF, and a CR without LF after it, end a line (a CR at the chunk's end counts as one).
    for (std::size_t i = before; i < start.size(); ++i) {
      lineEnds += start[i] == '\n' || (start[i] == '\r' && (i + 1 == start.size() || start[i + 1] != '\n'));
    }
    if (n < kChunk) {
      break;
    }
  }
  ::close(fd);
  return start;
}

TLineCursor::TLineCursor(std::string_view bytes) : m_rest(bytes) {
  if (m_rest.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    m_rest.remove_prefix(kUtf8Bom.size());
  }
}

std::string_view TLineCursor::Next() {
  if (m_rest.empty()) {
    return {};
  }
  ++m_lineNumber;
  // A line ends at LF, CR LF or a lone CR (old Mac files); the LF is looked for first, and a
  // CR inside the line found before it ends the line early.
  const void *found = std::memchr(m_rest.data(), '\n', m_rest.size());
  const std::size_t lf =
      found == nullptr ? m_rest.size() : static_cast<std::size_t>(static_cast<const char *>(found) - m_rest.data());
  const void *cr = std::memchr(m_rest.data(), '\r', lf);
  if (cr != nullptr) {
    const auto length = static_cast<std::size_t>(static_cast<const char *>(cr) - m_rest.data());
    const std::string_view line = m_rest.substr(0, length);
    const bool crLf = length + 1 < m_rest.size() && m_rest[length + 1] == '\n';
    m_rest.remove_prefix(length + (crLf ? 2 : 1));
    return line;
  }
  if (found == nullptr) {
    const std::string_view last = m_rest;
    m_rest = {};
    return last;
  }
  const std::string_view line = m_rest.substr(0, lf);
  m_rest.remove_prefix(lf + 1);
  return line;
}

std::size_t TLineCursor::CountLines() const {
  // Counted in blocks of 255 bytes into an 8-bit sum, which the compiler turns into vector code.
  std::size_t lineEnds = 0;
  const char *at = m_rest.data();
  std::size_t left = m_rest.size();
  while (left > 0) {
    const std::size_t block = left < 255 ? left : 255;
    unsigned char blockEnds = 0;
    for (std::size_t i = 0; i < block; ++i) {
      // LF, and a CR that no LF follows (the last byte of a block looks one byte ahead).
      const bool lone = at[i] == '\r' && (i + 1 < left ? at[i + 1] != '\n' : true);
      blockEnds = static_cast<unsigned char>(blockEnds + (at[i] == '\n') + lone);
    }
    lineEnds += blockEnds;
    at += block;
    left -= block;
  }
  return lineEnds + (!m_rest.empty() && m_rest.back() != '\n' && m_rest.back() != '\r' ? 1 : 0);
}

} // namespace subtitlefile
