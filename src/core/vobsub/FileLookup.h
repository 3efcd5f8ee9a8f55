// Finding a file whose name may differ in letter case from the name asked for.
#pragma once

#include <filesystem>
#include <map>
#include <string>

// The path itself when it exists; otherwise a file in the same folder whose name matches
// ignoring ASCII letter case (the first in name order); otherwise the path unchanged.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path &path);

// Case-insensitive lookup of many names in one folder, listing the folder at most once.
class TFolderLookup {
public:
  explicit TFolderLookup(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  // folder / name when it exists, else the case-insensitive match, else folder / name.
  std::filesystem::path Find(const std::string &name);

private:
  std::filesystem::path m_folder;
  bool m_listed = false;
  std::map<std::string, std::string> m_byFoldedName;
};
