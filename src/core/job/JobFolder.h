// Paths of a generation job (the result folder P and the job folder J) and the job folder's removal.
#pragma once

#include <string>

// P: the folder part of the loaded file's name with its trailing separator ("/films/" for
// "/films/a.srt", "" for a bare file name, meaning the current folder).
std::string ResultFolderOf(const std::string &loadedFileName);
// J: P + "TempQuillcraft".
std::string JobFolderOf(const std::string &loadedFileName);

// Deletes every file of the folder (subfolders are left alone: not recursive), then the folder.
// True only when every file and the folder itself went; a missing folder gives false.
bool DeleteJobFolder(const std::string &folder);
