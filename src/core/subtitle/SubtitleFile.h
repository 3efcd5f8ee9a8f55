// Reading a subtitle file as bytes and walking its lines (LF or CR LF ends a line).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace subtitlefile {

// A whole file in memory, read in one go.
class TFileBytes {
public:
  std::string_view View() const { return {m_data.get(), m_size}; }

private:
  friend TFileBytes ReadFileBytes(const std::string &fileName);
  std::unique_ptr<char[]> m_data;
  std::size_t m_size = 0;
};

// Advises the system to back the range with large pages where it can (a hint only).
void AskForLargePages(void *start, std::size_t size);
// True when something other than a folder has that name.
bool FileExists(const std::string &fileName);
// The extension of the file name (from the last "." of its last path part on), ASCII upper case.
std::string UpperExtension(const std::string &fileName);
// The whole file; TFileError naming the file and the reason when it cannot be read.
TFileBytes ReadFileBytes(const std::string &fileName);
// The start of the file, at least its first lineCount lines when it has them. Both refuse a file
// larger than a subtitle file can be.
std::string ReadFileStart(const std::string &fileName, std::size_t lineCount);

// Walks the lines of a file's bytes. A UTF-8 byte order mark at the very start is not part of
// the first line. Past the end every line is empty.
class TLineCursor {
public:
  explicit TLineCursor(std::string_view bytes);
  bool AtEnd() const { return m_rest.empty(); }
  std::string_view Next();
  // The 1-based number of the line Next returned last (0 before the first).
  std::size_t LineNumber() const { return m_lineNumber; }
  // The number of lines still to come (a final line without a line end counts).
  std::size_t CountLines() const;

private:
  std::string_view m_rest;
  std::size_t m_lineNumber = 0;
};

} // namespace subtitlefile
