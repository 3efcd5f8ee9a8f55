// The job's conversion step: the in-process converter on the job folder's files, then the index
// palette rewrite.
#pragma once

#include <string>
#include <vector>

#include "core/vobsub/SonToVobSub.h"

class IJobHost;

// Converts the scripts and palette of jobFolder into the pair resultBase + ".idx"/".sub"
// ("Converted.idx"/"Converted.sub" beside the loaded file unless the host names another base;
// frame height and frame rate read from the host now), rewrites the index for the host's colour
// choice as it stands then, and only then puts the pair in place, the index last. The
// converter's warnings are added to warnings. On any failure the earlier pair is left as it was
// (or, failing during the final renames, no pair) and the error (TFileError, TFormatError,
// TConvertError) goes on to the caller.
// streams: stream 0 then 1, 2, ..., each its script, language, picture source (the job folder's
// files when it has none) and entry namer (PrepareVobSubTracks); none at all: the job folder's
// one script and its picture files in the host's language. `entryWritten` hears of each entry
// once it is in the stream.
void ConvertJobFolder(IJobHost &host, const std::string &jobFolder, const std::string &resultBase,
                      std::vector<std::string> &warnings, std::vector<TSonTrackInput> streams = {},
                      const TTrackEntryWrittenCallback &entryWritten = {});
