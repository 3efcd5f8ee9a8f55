// Writing a whole file, straight or through a temporary name renamed into place.
#pragma once

#include <string>

// How a file is put at its path. Atomic: written as "<path>.part" and renamed into place, so
// that a file of that name is either the old one or the whole new one (every file a user
// keeps). Direct: written at path itself, for a job's intermediate files in the folder the job
// has just made for them, where no earlier file can be lost and a failed job is given up whole.
enum class TFileWriteMode { Atomic, Direct };

// Writes bytes to path through "<path>.part" renamed into place (TFileError on failure).
void WriteFileAtomically(const std::string &path, const std::string &bytes);
// Writes bytes straight to path, removing a half-written file (TFileError on failure).
void WriteFileDirectly(const std::string &path, const std::string &bytes);
