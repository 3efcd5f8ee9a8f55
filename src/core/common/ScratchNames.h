// The names of a run's scratch files and folders, which say whose they are, so that a later run
// can recognise and remove what a run that died (SIGKILL, a power cut) left behind.
#pragma once

#include <string>
#include <vector>

// A fresh scratch name for `path`, in its folder: ".quillcraft.<host>.<pid>.<start>.<random>.<name>",
// host a hash of this machine's name and its process number space (a container's own), pid and start the process's number and start time (clock
// ticks after boot), the result's name cut (never inside a UTF-8 sequence) so that the whole name
// fits the file system's limit of 255 bytes.
std::string ScratchPathFor(const std::string &path);

// Eight hex digits of a 32-bit FNV-1a hash of text: a short tag that tells long names apart.
std::string ShortHash(const std::string &text);

// Whether a name in a folder is a scratch name of ours.
bool IsScratchName(const std::string &name);

// One scratch file or folder of a dead run, removed.
struct TRemovedLeftover {
  std::string path;
  long long pid = 0;
};

// Removes from `folder` ("" the current one) the scratch files (and scratch folders with the files in them) that
// runs of ours on this machine left when they died: their process is gone, or its number now
// belongs to a process started at another time. Nothing else is touched: not a live run's, not
// another machine's or another process number space's, not a name that is not ours.
std::vector<TRemovedLeftover> RemoveDeadRunsLeftovers(const std::string &folder);
