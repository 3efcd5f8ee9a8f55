// Writing files without clobbering: results through a private scratch name renamed into place,
// a job's own files created exclusively.
#include "core/common/FileWriting.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "core/common/Errors.h"
#include "core/common/ScratchNames.h"

namespace {

constexpr std::size_t kFlushSize = 1 << 20;
constexpr int kNameAttempts = 100;
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

std::string Reason(int error) {
  return error != 0 ? std::strerror(error) : "unknown error";
}

[[noreturn]] void Fail(const std::string &what, const std::string &path, int error) {
  throw TFileError("Cannot " + what + " file \"" + path + "\". " + Reason(error));
}

} // namespace

TOutputFile::TOutputFile(std::string path, TFileWriteMode mode) : m_path(std::move(path)) {
  if (mode == TFileWriteMode::Direct) {
    m_writePath = m_path;
    m_file = ::open(m_writePath.c_str(), kCreateFlags, 0666);
    if (m_file < 0) {
      Fail("create", m_path, errno);
    }
    return;
  }
  for (int attempt = 0; attempt < kNameAttempts && m_file < 0; ++attempt) {
    m_writePath = ScratchPathFor(m_path);
    m_file = ::open(m_writePath.c_str(), kCreateFlags, 0666);
    if (m_file < 0 && errno != EEXIST) {
      Fail("create", m_path, errno);
    }
  }
  if (m_file < 0) {
    Fail("create", m_path, EEXIST);
  }
}

TOutputFile::~TOutputFile() {
  if (!m_committed) {
    Abandon();
  }
}

void TOutputFile::Abandon() noexcept {
  if (m_file >= 0) {
    ::close(m_file);
    m_file = -1;
  }
  if (!m_writePath.empty()) {
    ::unlink(m_writePath.c_str());
    m_writePath.clear();
  }
}

void TOutputFile::Write(const void *data, std::size_t size) {
  if (m_file < 0) {
    throw TFileError("Cannot write file \"" + m_path + "\". It is closed already");
  }
  if (m_buffer.empty() && size >= kFlushSize) {
    // A whole chunk goes to the file as it is, without a copy into the buffer.
    WriteOut(static_cast<const char *>(data), size);
    return;
  }
  m_buffer.append(static_cast<const char *>(data), size);
  if (m_buffer.size() >= kFlushSize) {
    Flush();
  }
}

void TOutputFile::Flush() {
  WriteOut(m_buffer.data(), m_buffer.size());
  m_buffer.clear();
}

void TOutputFile::WriteOut(const char *data, std::size_t size) {
  const off_t from = m_written;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(m_file, data + done, size - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      const int reason = written < 0 ? errno : EIO;
      Abandon();
      Fail("write", m_path, reason);
    }
    done += static_cast<std::size_t>(written);
  }
  m_written += static_cast<off_t>(size);
  // Whole chunks start on their way to the disk as they are written, while the work goes on,
  // rather than all at once when the finished file replaces an older one (which makes the file
  // system write it out then). Only a hint: a failure here changes nothing.
#if defined(SYNC_FILE_RANGE_WRITE)
  if (size >= kFlushSize) {
    ::sync_file_range(m_file, from, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
  }
#else
  static_cast<void>(from);
#endif
}

void TOutputFile::Close() {
  if (m_file < 0) {
    return;
  }
  Flush();
  const int file = m_file;
  m_file = -1;
  if (::close(file) != 0) {
    const int reason = errno;
    Abandon();
    Fail("write", m_path, reason);
  }
}

void TOutputFile::Commit() {
  if (m_committed) {
    return;
  }
  Close();
  if (m_writePath.empty()) {
    throw TFileError("Cannot write file \"" + m_path + "\". It was given up after an error");
  }
  ThrowIfStopRequested();
  if (m_writePath != m_path && std::rename(m_writePath.c_str(), m_path.c_str()) != 0) {
    const int reason = errno;
    Abandon();
    Fail("write", m_path, reason);
  }
  m_committed = true;
}

void WriteFileAtomically(const std::string &path, const std::string &bytes) {
  TOutputFile file(path, TFileWriteMode::Atomic);
  file.Write(bytes);
  file.Commit();
}

void WriteFileDirectly(const std::string &path, const std::string &bytes) {
  TOutputFile file(path, TFileWriteMode::Direct);
  file.Write(bytes);
  file.Commit();
}

std::string InputAt(const std::string &output, const std::vector<std::string> &inputs) {
  namespace fs = std::filesystem;
  for (const std::string &input : inputs) {
    std::error_code error;
    if (fs::path(input).lexically_normal() == fs::path(output).lexically_normal() ||
        fs::equivalent(input, output, error)) {
      return input;
    }
  }
  return {};
}

void RefuseOutputOverInput(const std::string &output, const std::vector<std::string> &inputs) {
  const std::string input = InputAt(output, inputs);
  if (!input.empty()) {
    throw TFileError("Cannot write " + output + ": it is the input " + input + ", which would be overwritten");
  }
}
