// A file the generation job writes in its own folder: created exclusively, every failure raises
// a TFileError naming the file.
#pragma once

#include <string>

#include "core/common/FileWriting.h"

class TJobOutputFile {
public:
  // Creates the file; a file or link already at path is an error, never replaced.
  explicit TJobOutputFile(std::string path);
  TJobOutputFile(const TJobOutputFile &) = delete;
  TJobOutputFile &operator=(const TJobOutputFile &) = delete;

  void Write(const std::string &bytes);
  // Writes the line followed by CR LF.
  void WriteLine(const std::string &line);
  // Writes the rest; a file not closed when the object goes is removed as half-written.
  void Close();
  const std::string &Path() const { return m_file.Path(); }

private:
  TOutputFile m_file;
};
