// The result folder of a conversion, and the job folder that keeps the pair's son script,
// palette file and pictures when asked to (--keep-job-folder).
#pragma once

#include <string>

// P: the folder part of a file's name with its trailing separator ("/films/" for
// "/films/a.srt", "" for a bare file name, meaning the current folder).
std::string ResultFolderOf(const std::string &fileName);

// The job folder's name; it lies beside the results.
constexpr const char *kJobFolderName = "TempQuillcraft";
// The job folder of the results resultBase + ".idx"...: P of resultBase + "TempQuillcraft".
std::string JobFolderOf(const std::string &resultBase);

// A job folder made by this run (one exclusive mkdir: a folder already there is never taken
// over, never emptied, never removed). Kept once Keep is called; otherwise the files this run
// wrote into it go with it.
class TJobFolder {
public:
  // Made() is false when something is at the path already; TFileError when it cannot be made.
  explicit TJobFolder(std::string path);
  ~TJobFolder();
  TJobFolder(const TJobFolder &) = delete;
  TJobFolder &operator=(const TJobFolder &) = delete;
  bool Made() const { return m_made; }
  const std::string &Path() const { return m_path; }
  void Keep() { m_kept = true; }

private:
  std::string m_path;
  bool m_made = false;
  bool m_kept = false;
};

// Deletes every file of the folder (subfolders are left alone: not recursive), then the folder.
// True only when every file and the folder itself went; a missing folder gives false.
bool DeleteJobFolder(const std::string &folder);
