// Writing files without clobbering: results through a private scratch name renamed into place,
// a job's own files created exclusively.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "core/common/StopRequest.h"

// How a file is put at its path. Atomic: written under a private name of its own beside the
// path (created exclusively, never through a link) and renamed into place when complete, so
// that the path holds either the old file or the whole new one. Direct: created at the path
// itself, exclusively and never through a link, for a job's intermediate files in the folder
// the job has just made for them; a file or link already there is an error, never replaced.
enum class TFileWriteMode { Atomic, Direct };

// One file being written. Until Commit, the file is this object's alone: destroying it
// uncommitted removes what it wrote (and only that). Every failure raises TFileError naming the
// path and the reason.
class TOutputFile {
public:
  TOutputFile(std::string path, TFileWriteMode mode);
  ~TOutputFile();
  TOutputFile(const TOutputFile &) = delete;
  TOutputFile &operator=(const TOutputFile &) = delete;

  void Write(const void *data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Writes the rest and closes the file; it is still uncommitted.
  void Close();
  // Closes, then (Atomic) renames the scratch file onto the path, replacing a file or link
  // there. Refuses with TStopRequested when a stop was asked for before the rename.
  void Commit();

  const std::string &Path() const { return m_path; }
  // Where the bytes are until the commit: the scratch name, or the path itself (Direct).
  const std::string &WritePath() const { return m_writePath; }

private:
  void Flush();
  // Writes size bytes from data to the file (fails as Write does).
  void WriteOut(const char *data, std::size_t size);
  void Abandon() noexcept;

  std::string m_path;
  std::string m_writePath;
  int m_file = -1;
  off_t m_written = 0; // bytes written to the file so far
  bool m_committed = false;
  std::string m_buffer;
  TStopDeferral m_deferral;
};

// Writes bytes to path through a private scratch name renamed into place (TFileError on failure).
void WriteFileAtomically(const std::string &path, const std::string &bytes);
// Creates path exclusively and writes bytes to it (TFileError on failure; nothing left behind).
void WriteFileDirectly(const std::string &path, const std::string &bytes);

// The input that writing output would replace: one of inputs named by the same path or the very
// same file under another name (a hard or symbolic link); "" when none.
std::string InputAt(const std::string &output, const std::vector<std::string> &inputs);
// Raises TFileError naming output and the input when writing output would replace an input.
void RefuseOutputOverInput(const std::string &output, const std::vector<std::string> &inputs);
