// A file the generation job writes: every failure raises a TFileError naming the file.
#include "core/job/JobOutputFile.h"

#include <cerrno>
#include <cstring>

#include "core/common/Errors.h"

namespace {

// C does not oblige the stdio functions to set errno when they fail, so zero is reported as an
// unknown error, not as strerror's text for success.
std::string Reason(int error) {
  return error != 0 ? std::strerror(error) : "unknown error";
}

} // namespace

TJobOutputFile::TJobOutputFile(std::string path) : m_path(std::move(path)) {
  m_file = std::fopen(m_path.c_str(), "wb");
  if (m_file == nullptr) {
    throw TFileError("Cannot create file " + m_path + ": " + Reason(errno));
  }
}

TJobOutputFile::~TJobOutputFile() {
  if (m_file != nullptr) {
    std::fclose(m_file);
  }
}

void TJobOutputFile::Write(const std::string &bytes) {
  if (m_file == nullptr) {
    throw TFileError("Cannot write " + m_path + ": the file is closed");
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
    throw TFileError("Cannot write " + m_path + ": " + Reason(errno));
  }
}

void TJobOutputFile::WriteLine(const std::string &line) {
  Write(line + "\r\n");
}

void TJobOutputFile::Close() {
  if (m_file == nullptr) {
    return;
  }
  // The member is cleared before anything can throw, so the destructor does not close the same
  // handle a second time and a repeated Close() returns quietly.
  std::FILE *file = m_file;
  m_file = nullptr;
  const bool flushed = std::fflush(file) == 0;
  // fclose may overwrite errno, so a failed flush's code is kept here and preferred in the message
  // below.
  const int flushError = errno;
  if (std::fclose(file) != 0 || !flushed) {
    throw TFileError("Cannot write " + m_path + ": " + Reason(flushed ? errno : flushError));
  }
}
