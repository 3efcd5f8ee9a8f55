// A file the generation job writes in its own folder: created exclusively, every failure raises
// a TFileError naming the file.
#include "core/vobsub/JobOutputFile.h"

TJobOutputFile::TJobOutputFile(std::string path) : m_file(std::move(path), TFileWriteMode::Direct) {}

void TJobOutputFile::Write(const std::string &bytes) {
  m_file.Write(bytes);
}

void TJobOutputFile::WriteLine(const std::string &line) {
  m_file.Write(line);
  m_file.Write(std::string_view("\r\n"));
}

void TJobOutputFile::Close() {
  m_file.Commit();
}
