// A file the generation job writes: every failure raises a TFileError naming the file.
#pragma once

#include <cstdio>
#include <string>

class TJobOutputFile {
public:
  // Creates the file, or empties an existing one.
  explicit TJobOutputFile(std::string path);
  // Closes without reporting; call Close() to find out whether the bytes reached the disk.
  ~TJobOutputFile();
  TJobOutputFile(const TJobOutputFile &) = delete;
  TJobOutputFile &operator=(const TJobOutputFile &) = delete;

  void Write(const std::string &bytes);
  // Writes the line followed by CR LF.
  void WriteLine(const std::string &line);
  void Close();
  const std::string &Path() const { return m_path; }

private:
  std::string m_path;
  std::FILE *m_file = nullptr;
};
