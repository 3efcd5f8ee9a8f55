// The job's conversion step: the in-process converter on the job folder's files, then the index
// palette rewrite.
#pragma once

#include <string>
#include <vector>

#include "core/vobsub/SonToVobSub.h"

class IJobHost;

// Converts the script and palette of jobFolder into a "Converted.idx"/"Converted.sub" pair for
// resultFolder (language, frame height and frame rate read from the host now), rewrites the
// index for the host's colour choice as it stands then, and only then puts the pair in place,
// the index last. The converter's warnings are added to warnings. On any failure the earlier
// pair is left as it was (or, failing during the final renames, no pair) and the error
// (TFileError, TFormatError, TConvertError) goes on to the caller.
// nameEntry names a script entry in the warnings and errors (the script's own line by default).
// The pictures come from `pictures` (the job folder's files when it is empty); `entryWritten`
// hears of each entry once it is in the stream (ConvertSonToVobSub).
void ConvertJobFolder(IJobHost &host, const std::string &jobFolder, const std::string &resultFolder,
                      std::vector<std::string> &warnings, const TEntryNamer &nameEntry = {},
                      const TPictureSource &pictures = {}, const TEntryWrittenCallback &entryWritten = {});
