// Case-insensitive file lookup.
#include "core/vobsub/FileLookup.h"
#include "core/common/AsciiText.h"

#include <algorithm>
#include <system_error>

namespace {

// Anything that is there counts, so that reading it refuses it with its reason (a FIFO, a folder)
// instead of a "no such file" about another letter case.
bool IsFile(const std::filesystem::path &path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

} // namespace

std::filesystem::path TFolderLookup::Find(const std::string &name) {
  const std::filesystem::path exact = m_folder / name;
  if (IsFile(exact)) {
    return exact;
  }
  if (!m_listed) {
    m_listed = true;
    std::error_code error;
    const std::filesystem::path folder = m_folder.empty() ? std::filesystem::path(".") : m_folder;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string entryName = it->path().filename().string();
      auto [slot, added] = m_byFoldedName.emplace(AsciiLower(entryName), entryName);
      if (!added && entryName < slot->second) {
        slot->second = entryName;
      }
    }
  }
  const auto match = m_byFoldedName.find(AsciiLower(name));
  if (match != m_byFoldedName.end() && IsFile(m_folder / match->second)) {
    return m_folder / match->second;
  }
  return exact;
}

std::filesystem::path FindFileIgnoringCase(const std::filesystem::path &path) {
  if (IsFile(path)) {
    return path;
  }
  TFolderLookup lookup(path.parent_path());
  return lookup.Find(path.filename().string());
}
