// One subtitle file converted as convert converts each of its inputs: read, re-flowed when asked,
// fitted, and written by the job; what a batch of files runs for each of them.
#pragma once

#include <memory>
#include <string>

#include "core/colour/ColourModel.h"
#include "core/job/JobRequest.h"
#include "core/job/RequestOptions.h"

// A file read as convert reads each of its inputs, in its own text encoding (its tags kept unless
// the markup mode is keep), re-flowed with render.wrap and fitted: the document and the settings
// it is drawn with, or, when it cannot be read, holds nothing, is larger than the format holds or
// has an entry too wide for the frame, no document and the refusal naming the file.
struct TLoadedDocument {
  std::shared_ptr<const TSubtitle> document;
  TRenderSettings settings;
  TJobOutcome refusal;
};
TLoadedDocument LoadFittedDocument(const std::string &file, const TRenderOptions &render, TOutputFormat format);

// Reads file at render's frame rate in its own text encoding (its tags kept unless the markup
// mode is keep, as convert reads them), re-flows it with render.wrap, refuses it when an entry
// does not fit the frame or the document is larger than the format holds, and otherwise runs
// the job for the file alone with its results where target puts them and lang as its language.
// A file that cannot be read or that no reader takes comes back Refused, its message naming it.
// A stop asked for raises TStopRequested after the job has removed its files.
TJobOutcome ConvertSubtitleFile(const std::string &file, const TRenderOptions &render, const TJobTarget &target,
                                const std::string &lang, const TFixedColourChoice &colours, IJobSink &sink);
