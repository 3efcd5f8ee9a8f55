// Paths of a generation job (the result folder P and the job folder J), the job folder as the
// job's lock with a marker naming its run, and the job folder's removal.
#pragma once

#include <string>

// P: the folder part of the loaded file's name with its trailing separator ("/films/" for
// "/films/a.srt", "" for a bare file name, meaning the current folder).
std::string ResultFolderOf(const std::string &loadedFileName);
// J: P + "TempQuillcraft".
std::string JobFolderOf(const std::string &loadedFileName);

// The marker file in a job folder: "quillcraft job folder", then "pid <n>" and "host <name>"
// lines naming the run that made it.
constexpr const char *kJobMarkerName = ".quillcraft-job";

enum class TJobFolderClaim {
  Created,       // this call made the folder and its marker: the job is this run's
  ExistsAlready, // a folder is there already (another run's, a dead run's or the user's)
  Failed,        // it could not be made (something else at the path, no permission...)
};

// One atomic mkdir decides which run gets the folder; the marker is written into it at once.
// On Failed, reason says why (the system's message).
TJobFolderClaim ClaimJobFolder(const std::string &folder, std::string &reason);

// Whose a job folder is, by its marker.
enum class TJobFolderOwner {
  ThisProcess, // made by this very process
  LiveRun,     // made by a run of ours that is still going (or a process of that number lives)
  DeadRun,     // made by a run of ours on this machine whose process has ended
  Unknown,     // no readable marker of ours, another machine's, or no folder at all
};
TJobFolderOwner JobFolderOwner(const std::string &folder);
// "process 1234" from the marker, "" when there is none.
std::string JobFolderRunText(const std::string &folder);

// Removes the folder when it was made by this process; true when it went.
bool RemoveJobFolderOfThisProcess(const std::string &folder);
// Removes the folder when its marker names a dead run of ours on this machine; true when it
// went. The folder is first renamed to a private name, so that two runs clearing the same stale
// folder at once cannot remove a fresh folder that a third run has just made.
bool RemoveStaleJobFolder(const std::string &folder);

// Deletes every file of the folder (subfolders are left alone: not recursive), then the folder.
// True only when every file and the folder itself went; a missing folder gives false.
bool DeleteJobFolder(const std::string &folder);
