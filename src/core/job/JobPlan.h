// The plan of a conversion: every entry of every track laid out once for the target frame, with
// its times, under one set of rules for every format, before anything is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/job/JobRequest.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/AssTrack.h"

// The text of one entry in a picture that shows several: its lines laid out and its place.
struct TPlannedBlock {
  int number = 0;             // the entry, in its file, from 1
  TPreparedSubtitle prepared; // as in TPlannedEntry
  TDisplayRect place;         // on the target frame
};

// One picture as it will be drawn and written: an entry alone on screen, or, where entries are
// on screen together, all of them over one stretch of time between two starts or ends.
struct TPlannedEntry {
  // The entry in its file, from 1; in a track where entries are on screen together, the
  // picture's own number in the track instead (so that every picture has a name of its own).
  int number = 0;
  // 0 for the track's own file; 1 for a second language stacked above it.
  int layer = 0;
  std::int64_t startFrame = 0;
  std::int64_t endFrame = 0;
  TPreparedSubtitle prepared; // decoded, measured and laid out with the target frame's settings
  TDisplayRect place;         // on the target frame, wholly inside it; around every block
  // When several entries are shown together, each one's text: the bottom ones from the lowest
  // up (the earlier start lowest), then the top ones ({\an8}) from the highest down; empty for
  // an entry alone, which is `prepared`.
  std::vector<TPlannedBlock> blocks;
  // The entries shown, in their files' numbering.
  std::vector<int> shown;
};

// "VobSub", "Blu-ray subtitle stream", "spumux script", "BDN script": the result in messages.
const char *FormatName(TOutputFormat format);

// The settings a planned picture was laid out with (those of its first block when it shows several).
const TRenderSettings &PlannedSettings(const TPlannedEntry &entry);

// "entry 4 (times)" or "entries 4 and 5 (times)" of a picture, for messages.
std::string PlannedEntryName(const TPlannedEntry &entry, const TFrameRate &rate);

struct TTrackPlan {
  std::string fileName;
  std::string lang;
  std::vector<TPlannedEntry> entries; // in start-time order (equal starts in file order)
};

struct TJobPlan {
  TOutputFormat format = TOutputFormat::VobSub;
  int frameWidth = 0;
  int frameHeight = 0;
  TFrameRate frameRate;
  bool forced = false;
  TLookColours looks;
  std::vector<TTrackPlan> tracks;
  // What the rules changed, one message per rule and track, naming the entries.
  std::vector<TJobMessage> warnings;
  // Why the job cannot be done; empty when it can.
  std::vector<TJobMessage> refusals;
  std::size_t EntryCount() const;
};

// The target frame of a request: 720 x 576 or 720 x 480 for the DVD formats, the chosen frame
// for the Blu-ray stream.
TSupFrame TargetFrameOf(const TJobRequest &request);
// The render settings an entry of a track is drawn with on the target frame: the DVD settings,
// or scaled to the Blu-ray frame's height (ScaledRenderSettings); in the track's text encoding.
TRenderSettings TargetRenderSettings(const TJobRequest &request, const TSubtitle &document);

// The settings drawn on a frame of frameHeight lines so that a subtitle takes the share of the
// screen it takes on the PAL DVD frame (576 lines), at every frame rate: the font's pixel size,
// the bottom offset, the side margin, the shadow's offset and the box's padding scale with the
// height, rounded to the nearest pixel; the outline width and the line gap stay as set.
TRenderSettings ScaledRenderSettings(const TRenderSettings &settings, int frameHeight);

// The limit a format puts on a whole document, checked before any work on its entries: "" when
// `entries` fit, else why not (a VobSub pair holds at most 200000 sub-pictures).
std::string DocumentSizeRefusal(std::size_t entries, TOutputFormat format);

// The rules, the same for every format, each applied to every track:
// - an entry that ends at or before its start would never be shown: it is left out, with one
//   warning naming such entries; an entry starting before the film starts at frame 0 (warned);
// - entries out of time order are put in order (stably), with one warning naming them;
// - a picture reaching over the frame's edge is moved inside it, with one warning naming them;
// - a picture wholly outside the frame, or larger than it, refuses the job naming the entry;
// - entries on screen at the same time are shown together: the time is cut at every start and
//   end, and each stretch gets one picture of every entry then on screen, stacked as players
//   stack them (bottom entries from the earliest start up, top entries from the earliest down);
//   a stack reaching over the frame's edge is moved inside it (warned), one taller than the frame
//   refuses the job naming the entries;
// - the format's own limits refuse the job naming the entry: VobSub's 33-bit clock and its
//   200000 sub-pictures, the Blu-ray stream's 32-bit clock.
// Checks the job's stop request once per entry.
TJobPlan PlanJob(const TJobRequest &request);

// The rules of the plan for a script's events (as libass reads them, on the millisecond clock),
// which libass lays out as it draws: events never shown are left out and events out of time
// order drawn in order, each with one warning naming them; the format's clock and count limits
// refuse the job naming the event.
// A character of an event that no installed font can draw refuses the job too, unless
// allowMissingGlyphs.
void CheckScriptEvents(const std::vector<TAssEvent> &events, const std::string &file, TOutputFormat format,
                       bool allowMissingGlyphs, std::vector<TJobMessage> &warnings,
                       std::vector<TJobMessage> &refusals);

// The picture of a planned entry, its display rectangle its place on the target frame, in the
// inks of the settings' box (InksOfBox; a block box reaches over the whole picture of entries
// stacked together). Safe to call on several threads at once.
TSubtitlePicture DrawPlannedEntry(const TPlannedEntry &entry);
