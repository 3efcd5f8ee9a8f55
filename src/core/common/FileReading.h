// Reading a whole input file: regular files only, and no more than its kind can hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct stat;

// The bytes of the regular file at path. `what` names the kind of file in messages ("palette
// file"). A FIFO, device, socket or folder is refused before it is opened, and a file larger
// than maxBytes before it is read; both raise TFileError "Cannot read <what> <path>: <reason>",
// a file that cannot be opened "Cannot open <what> <path>: <reason>".
std::string ReadRegularFile(const std::string &path, std::size_t maxBytes, const std::string &what);

// Refuses (TFileError naming the file) anything at path that exists but is not a regular file,
// following links; a missing path passes.
void RefuseIfNotRegularFile(const std::string &path, const std::string &what);
// The same, and a name that cannot be looked at (missing, no permission) is refused too, with
// the system's reason ("Cannot open subtitle file X: No such file or directory").
void RefuseUnlessRegularFile(const std::string &path, const std::string &what);

// For readers that open a file themselves: refuses, as ReadRegularFile does, a file whose status
// (fstat of the opened file) is not that of a regular file or shows more than maxBytes.
void RefuseIrregularOrLarger(const struct stat &info, const std::string &path, std::size_t maxBytes,
                             const std::string &what);

// The bytes of a regular file of our own (a result written under its private name) mapped into
// memory rather than read: nothing is copied, and the pages are those the writing left in the
// page cache. Refused as ReadRegularFile refuses; the file must not shrink while it is mapped.
class TMappedFile {
public:
  TMappedFile(const std::string &path, std::size_t maxBytes, const std::string &what);
  ~TMappedFile();
  TMappedFile(const TMappedFile &) = delete;
  TMappedFile &operator=(const TMappedFile &) = delete;

  std::string_view Bytes() const { return {static_cast<const char *>(m_data), m_size}; }

private:
  void *m_data = nullptr;
  std::size_t m_size = 0;
};
