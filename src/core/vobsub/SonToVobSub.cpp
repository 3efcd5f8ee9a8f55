// The converter: planning the sub-pictures, encoding them and writing both files into place.
#include "core/vobsub/SonToVobSub.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "core/common/AsciiText.h"
#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/FileWriting.h"
#include "core/common/OrderedWork.h"
#include "core/common/StopRequest.h"
#include "core/vobsub/FileLookup.h"
#include "core/vobsub/IdxWriter.h"
#include "core/vobsub/ProgramStream.h"
#include "core/vobsub/SpfPalette.h"

namespace fs = std::filesystem;

namespace {

// PTS values are 33 bits of 90 kHz ticks.
constexpr std::int64_t kMaxClockMs = ((std::int64_t{1} << 33) - 1) / 90;
// Bytes of packs gathered in memory before they are written out.
constexpr std::size_t kWriteChunk = 1 << 20;

// "H:MM:SS" of a time in milliseconds.
std::string ClockText(std::int64_t ms) {
  // Fractions of a second are cut off, not rounded: 59999 ms reads "0:00:59".
  const std::int64_t seconds = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// The default way to name an entry in messages, used when the caller supplies no namer.
std::string EntryWhere(const std::string &scriptName, const TSonEntry &entry) {
  return scriptName + ", line " + std::to_string(entry.lineNumber) + ", entry " + entry.number;
}

// Refuses an output path that names a folder, and an input that the output would replace.
void CheckOutputPath(const std::string &output, const std::vector<std::string> &inputs) {
  std::error_code error;
  // symlink_status looks at the path itself, so a link that points to a folder does not count as a
  // folder here. A path that does not exist yet passes, since its status is not a directory.
  if (fs::is_directory(fs::symlink_status(output, error))) {
    throw TFileError("Cannot write " + output + ": it is a folder");
  }
  RefuseOutputOverInput(output, inputs);
}

// The stream is named after the index with ".sub": the index itself must have another name.
void CheckIndexName(const std::string &idxPath) {
  // Both files would share one path otherwise: "movie.sub" maps to itself, while "movie.idx" and
  // "movie" both map to "movie.sub".
  if (fs::path(SubPathForIdx(idxPath)) == fs::path(idxPath)) {
    throw TFileError("Cannot write " + idxPath + ": the index needs a name that does not end in .sub");
  }
}

void CheckArguments(const std::string &langCode, int frameHeight, double fps) {
  if (frameHeight != 576 && frameHeight != 480) {
    throw TQuillcraftError("The frame height must be 576 or 480, not " + std::to_string(frameHeight));
  }
  // The negated comparison also catches NaN, which compares false with everything.
  if (!(fps > 0) || !std::isfinite(fps)) {
    throw TQuillcraftError("The frame rate must be a positive number");
  }
  const bool twoLetters = langCode.size() == 2 && std::all_of(langCode.begin(), langCode.end(), [](char c) {
                            // Plain ASCII ranges keep the test independent of the locale. Either
                            // case is accepted, because PrepareVobSubOfTracks lowers the code
                            // before it goes into the index.
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                          });
  // "--" is the index's form of an undetermined language.
  if (!twoLetters && langCode != "--") {
    throw TQuillcraftError("The language code must be two letters, not '" + langCode + "'");
  }
}

} // namespace

// Only the last extension is replaced, so "disc.en.idx" gives "disc.en.sub"; a name without one
// gets ".sub" added.
std::string SubPathForIdx(const std::string &idxPath) {
  fs::path path(idxPath);
  path.replace_extension(".sub");
  return path.string();
}

// Turns script entries into sub-pictures in start-time order: each entry is clipped to the frame
// and cut into pieces short enough for one sub-picture. The plans point into script.entries, so
// the script must stay alive and its entry list unchanged for as long as they are used. A bad area
// costs only a warning, while a time past the clock or too many pieces throws.
std::vector<TSubpicturePlan> PlanSubpictures(const TSonScript &script, int frameHeight, const std::string &scriptName,
                                             const TWarningCallback &warn, const TEntryNamer &nameEntry) {
  const auto where = [&](const TSonEntry &entry) {
    return nameEntry ? nameEntry(entry) : EntryWhere(scriptName, entry);
  };
  const auto report = [&](const std::string &text) {
    if (warn) {
      warn(text);
    }
  };
  // Pointers are sorted instead of entries, which leaves the script as it is and keeps the
  // addresses that the plans store.
  std::vector<const TSonEntry *> ordered;
  ordered.reserve(script.entries.size());
  for (const TSonEntry &entry : script.entries) {
    ordered.push_back(&entry);
  }
  const auto byStart = [](const TSonEntry *a, const TSonEntry *b) { return a->startMs < b->startMs; };
  // Only the first entry out of order is reported, however many there are. The sort is stable, so
  // entries with equal starts keep their script order.
  const auto firstOutOfOrder = std::is_sorted_until(ordered.begin(), ordered.end(), byStart);
  if (firstOutOfOrder != ordered.end()) {
    report(where(**firstOutOfOrder) +
           ": starts before the entry above it; the entries are written in start-time order");
    std::stable_sort(ordered.begin(), ordered.end(), byStart);
  }

  const std::string frameText = std::to_string(kFrameWidth) + "x" + std::to_string(frameHeight);
  std::vector<TSubpicturePlan> plans;
  plans.reserve(ordered.size());
  for (const TSonEntry *entry : ordered) {
    const TDisplayArea &area = entry->area;
    const TDisplayArea visible = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, kFrameWidth - 1),
                                  std::min(area.bottom, frameHeight - 1)};
    // After clamping, an area with no pixel in the frame has its edges crossed: with a frame
    // height of 576, top 600 and bottom 650 become 600 and 575. Skipping it here also means that
    // its end time is never checked against the clock.
    if (visible.right < visible.left || visible.bottom < visible.top) {
      report(where(*entry) + ": the display area lies wholly outside the " + frameText +
             " frame; the entry is left out");
      continue;
    }
    if (!(visible == area)) {
      report(where(*entry) + ": the display area reaches outside the " + frameText +
             " frame; only the part inside is shown");
    }
    if (entry->endMs > kMaxClockMs) {
      throw TFormatError(where(*entry) + ": ends at " + ClockText(entry->endMs) +
                         ", past the end of the 33-bit presentation clock (" + ClockText(kMaxClockMs) +
                         ") a VobSub stream can hold");
    }
    TSubpicturePlan plan;
    plan.entry = entry;
    // The crop is relative to the picture, whose first pixel belongs at the unclipped left and
    // top. An area starting at left -10 is placed at 0 and its crop begins at picture column 10.
    plan.crop = {visible.left - area.left, visible.top - area.top, visible.Width(), visible.Height()};
    plan.placed = visible;
    const std::int64_t duration = entry->endMs - entry->startMs;
    if (duration > kMaxSubpictureMs) {
      // Division rounded up: a duration one millisecond over twice the limit needs three pieces.
      // This count is only for the message; the loop below does the cutting.
      const std::int64_t pieces = (duration + kMaxSubpictureMs - 1) / kMaxSubpictureMs;
      report(where(*entry) + ": lasts longer than " + std::to_string(kMaxSubpictureMs / 1000) +
             " seconds, the longest one sub-picture can show; it is written as " + std::to_string(pieces) +
             " sub-pictures in a row");
    }
    // The end test sits at the bottom so that an entry of zero length still gets one plan. Each
    // piece starts exactly where the one before it ended, which leaves no gap on screen.
    for (std::int64_t start = entry->startMs;;) {
      plan.startMs = start;
      plan.endMs = std::min(entry->endMs, start + kMaxSubpictureMs);
      if (plan.endMs > kMaxClockMs) {
        throw TFormatError(where(*entry) + ": a piece ends past the end of the 33-bit presentation clock");
      }
      // Checked before each push, so one very long entry cannot grow the list past the limit
      // either.
      if (plans.size() >= kMaxSubpictures) {
        throw TFormatError(where(*entry) + ": the script would need more than " + std::to_string(kMaxSubpictures) +
                           " sub-pictures");
      }
      plans.push_back(plan);
      start = plan.endMs;
      if (start >= entry->endMs) {
        break;
      }
    }
  }
  return plans;
}

// Builds the control data from the plan and its entry and hands the cropped picture over for
// assembly. The plan's entry pointer must still be valid.
std::vector<std::uint8_t> EncodeSubpicture(const TIndexedPicture &picture, const TSubpicturePlan &plan,
                                           const std::string &pictureName) {
  const TSonEntry &entry = *plan.entry;
  TSpuControl control;
  control.forced = entry.forced;
  for (int value = 0; value < 4; ++value) {
    const int pictureIndex = kSpuValueOfPictureIndex[value];
    control.paletteEntry[value] = entry.color[pictureIndex];
    control.contrast[value] = entry.contrast[pictureIndex];
  }
  // The placed rectangle has inclusive right and bottom edges, and they are passed on as they are.
  control.x1 = plan.placed.left;
  control.x2 = plan.placed.right;
  control.y1 = plan.placed.top;
  control.y2 = plan.placed.bottom;
  // The stop date counts from the start of this piece, not from the start of the stream; the
  // absolute time goes into the pack's PTS instead.
  control.stopDate = StopDateFromMs(plan.endMs - plan.startMs);
  return AssembleSpuOfPicture(picture, plan.crop, control, pictureName);
}

// Returns a source that finds an entry's picture by name below pictureDir and reads it as an
// indexed BMP.
TPictureSource FolderPictureSource(const std::string &pictureDir) {
  // The folder is listed once, by whichever worker needs it first.
  struct TFolder {
    explicit TFolder(const std::string &path) : lookup(fs::path(path)) {}
    std::mutex mutex;
    TFolderLookup lookup;
  };
  // Held by shared pointer because the returned function object may be copied: all copies must use
  // the same lookup and the same mutex, and a mutex cannot be copied itself.
  const auto folder = std::make_shared<TFolder>(pictureDir);
  return [folder, pictureDir](const TSonEntry &entry, std::size_t) {
    std::string name = entry.pictureName;
    // Scripts may use backslashes as folder separators, which would otherwise be part of the file
    // name on this platform.
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path relative(name);
    TSourcedPicture sourced;
    // A name with a folder part gets a lookup of its own for that folder. It is local to the call,
    // so it needs no lock.
    if (relative.has_parent_path()) {
      TFolderLookup nested(fs::path(pictureDir) / relative.parent_path());
      sourced.name = nested.Find(relative.filename().string()).string();
    } else {
      std::lock_guard lock(folder->mutex);
      sourced.name = folder->lookup.Find(name).string();
    }
    // The lock has been released by now, so several workers can read and decode pictures at once.
    sourced.picture = ReadIndexedBmp(sourced.name);
    return sourced;
  };
}

// The single-track form: it wraps its arguments as one track and leaves the work to
// PrepareVobSubTracks.
TPendingVobSub PrepareVobSub(const std::string &sonPath, const std::string &spfPath, const TPictureSource &pictures,
                             const std::string &idxPath, const std::string &langCode, int frameHeight, double fps,
                             const TWarningCallback &warn, const TEntryNamer &nameEntry,
                             const TEntryWrittenCallback &entryWritten) {
  TTrackEntryWrittenCallback written;
  if (entryWritten) {
    // Drops the track index, which is always 0 here. Capturing by reference is enough because the
    // callback is used only during the call below. Without entryWritten, written stays empty and
    // no progress is reported.
    written = [&entryWritten](std::size_t, std::size_t entryIndex) { entryWritten(entryIndex); };
  }
  return PrepareVobSubTracks({TSonTrackInput{sonPath, langCode, pictures, nameEntry}}, spfPath, {}, idxPath,
                             frameHeight, fps, warn, written);
}

// Checks all arguments and paths, loads the scripts and the palette, then passes them to
// PrepareVobSubOfTracks. Nothing is put into place: the caller gets both files written but
// uncommitted and finishes with CommitVobSubPair.
TPendingVobSub PrepareVobSubTracks(const std::vector<TSonTrackInput> &tracks, const std::string &spfPath,
                                   const std::string &pictureDir, const std::string &idxPath, int frameHeight,
                                   double fps, const TWarningCallback &warn,
                                   const TTrackEntryWrittenCallback &entryWritten) {
  if (tracks.empty() || tracks.size() > kMaxSubpictureStreams) {
    throw TQuillcraftError("A VobSub pair holds 1 to " + std::to_string(kMaxSubpictureStreams) +
                           " subtitle streams, not " + std::to_string(tracks.size()));
  }
  for (const TSonTrackInput &track : tracks) {
    CheckArguments(track.langCode, frameHeight, fps);
  }
  CheckIndexName(idxPath);
  std::vector<std::string> inputs;
  for (const TSonTrackInput &track : tracks) {
    // Names are resolved first so that the output checks compare the files that will really be
    // read. The scripts come first in inputs, in track order, and the reading loop relies on those
    // indices; the palette goes last.
    inputs.push_back(FindFileIgnoringCase(track.sonPath).string());
  }
  const std::string palettePath = FindFileIgnoringCase(spfPath).string();
  inputs.push_back(palettePath);
  CheckOutputPath(idxPath, inputs);
  CheckOutputPath(SubPathForIdx(idxPath), inputs);
  // Every track's script is read, then the palette file, then each script is parsed on its own.
  std::vector<std::string> scriptTexts;
  for (std::size_t index = 0; index < tracks.size(); ++index) {
    scriptTexts.push_back(ReadRegularFile(inputs[index], kMaxSonScriptBytes, "son script"));
  }
  const TRgbPalette palette = ReadSpfPalette(palettePath);
  std::vector<TVobSubTrack> scripts;
  scripts.reserve(tracks.size());
  for (std::size_t index = 0; index < tracks.size(); ++index) {
    const std::string &scriptPath = inputs[index];
    TVobSubTrack track;
    track.name = scriptPath;
    track.script = ParseSonScript(scriptTexts[index], scriptPath, fps);
    track.langCode = tracks[index].langCode;
    // A track without a source of its own takes its pictures from pictureDir.
    track.pictures = tracks[index].pictures ? tracks[index].pictures : FolderPictureSource(pictureDir);
    track.nameEntry = tracks[index].nameEntry;
    for (const std::string &warning : track.script.warnings) {
      if (warn) {
        warn(warning);
      }
    }
    const bool scriptIsPal = track.script.tvType == TTvType::Pal;
    // A script that states no TV type fits either height. On a mismatch the caller's height wins
    // and the conversion goes on.
    if (track.script.tvType != TTvType::Unspecified && scriptIsPal != (frameHeight == 576)) {
      if (warn) {
        warn(scriptPath + ": TV_Type " + (scriptIsPal ? "PAL" : "NTSC") + " does not match the frame height " +
             std::to_string(frameHeight) + "; the frame height is used");
      }
    }
    scripts.push_back(std::move(track));
  }
  return PrepareVobSubOfTracks(scripts, palette, idxPath, frameHeight, warn, entryWritten);
}

// Plans all tracks, merges them by time, encodes the pictures and writes the stream, then the
// index that points into it. The plans hold pointers into scripts, which must not change during
// the call. Files are written under atomic mode and stay uncommitted in the returned object.
TPendingVobSub PrepareVobSubOfTracks(const std::vector<TVobSubTrack> &scripts, const TRgbPalette &palette,
                                     const std::string &idxPath, int frameHeight, const TWarningCallback &warn,
                                     const TTrackEntryWrittenCallback &entryWritten,
                                     const std::function<std::string(std::string)> &finishIndex) {
  if (scripts.empty() || scripts.size() > kMaxSubpictureStreams) {
    throw TQuillcraftError("A VobSub pair holds 1 to " + std::to_string(kMaxSubpictureStreams) +
                           " subtitle streams, not " + std::to_string(scripts.size()));
  }
  for (const TVobSubTrack &track : scripts) {
    // Times are already in milliseconds at this point, so the rate has no use here and 25 merely
    // satisfies the check.
    CheckArguments(track.langCode, frameHeight, 25);
  }
  CheckIndexName(idxPath);
  TPendingVobSub pending;
  pending.idxPath = idxPath;
  pending.subPath = SubPathForIdx(idxPath);
  // No inputs are known here, so this only refuses folders. Picture files are compared with the
  // outputs later, once the source has named them.
  CheckOutputPath(pending.idxPath, {});
  CheckOutputPath(pending.subPath, {});
  struct TPlannedSubpicture {
    TSubpicturePlan plan;
    std::size_t track = 0;
  };
  std::vector<TPlannedSubpicture> planned;
  for (std::size_t index = 0; index < scripts.size(); ++index) {
    for (const TSubpicturePlan &plan :
         PlanSubpictures(scripts[index].script, frameHeight, scripts[index].name, warn, scripts[index].nameEntry)) {
      planned.push_back({plan, index});
    }
  }
  // One stream in time order; each track is in order already, so a stable sort keeps each
  // track's order and puts the earlier track first on equal times.
  if (scripts.size() > 1) {
    std::stable_sort(planned.begin(), planned.end(), [](const TPlannedSubpicture &a, const TPlannedSubpicture &b) {
      return a.plan.startMs < b.plan.startMs;
    });
  }

  pending.sub = std::make_unique<TOutputFile>(pending.subPath, TFileWriteMode::Atomic);
  // One index track per script, at the same position, even if the script yields no sub-picture.
  std::vector<TIdxTrack> idxTracks(scripts.size());
  for (std::size_t index = 0; index < scripts.size(); ++index) {
    idxTracks[index].langCode = AsciiLower(scripts[index].langCode);
  }
  std::vector<std::uint8_t> stream;
  // The size is tested only after a whole SPU has been appended, so the buffer can pass the chunk
  // size; 64 more packs, 131072 bytes, give room for that without reallocating.
  stream.reserve(kWriteChunk + 64 * kPackSize);
  // Bytes already handed to the file. Together with stream.size() it gives the file position of
  // the next pack.
  std::uint64_t written = 0;

  // The sub-pictures of one entry (several for a long one) follow each other in the plan and
  // share one picture: an entry's run is one item of work. With several tracks another track's
  // sub-pictures can come between the pieces of a long entry; then its first run fetches the
  // picture once and encodes every piece, and the later runs write what it left.
  struct TEntryRun {
    // The run covers plan indices from firstPlan up to but not including endPlan.
    std::size_t firstPlan;
    std::size_t endPlan;
    std::vector<std::size_t> encodedPlans; // every piece of the entry in its first run, else none
    bool lastOfEntry = true;
  };
  std::vector<TEntryRun> runs;
  {
    std::map<const TSonEntry *, std::size_t> firstRunOfEntry;
    std::map<const TSonEntry *, std::size_t> lastRunOfEntry;
    for (std::size_t i = 0; i < planned.size(); ++i) {
      const TSonEntry *entry = planned[i].plan.entry;
      // All plans of a run share one entry, so comparing with its first plan is enough.
      if (!runs.empty() && planned[runs.back().firstPlan].plan.entry == entry) {
        runs.back().endPlan = i + 1;
      } else {
        runs.push_back({i, i + 1, {}, true});
        const auto [earlier, first] = lastRunOfEntry.try_emplace(entry, runs.size() - 1);
        // The entry has appeared before: that earlier run is no longer its last, and this one
        // takes over. For plans A1 A2 B A3 the runs are A1-A2, B and A3, and the first is marked
        // as not last.
        if (!first) {
          runs[earlier->second].lastOfEntry = false;
          earlier->second = runs.size() - 1;
        }
      }
    }
    // Gives every piece to the first run of its entry. In the example above run 0 gets plans 0, 1
    // and 3, run 1 gets plan 2, and run 2 gets none.
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const auto found = firstRunOfEntry.try_emplace(planned[runs[r].firstPlan].plan.entry, r).first;
      for (std::size_t i = runs[r].firstPlan; i < runs[r].endPlan; ++i) {
        runs[found->second].encodedPlans.push_back(i);
      }
    }
  }
  const auto entryIndexOf = [&](const TPlannedSubpicture &item) {
    // The entry's place in its script comes from pointer distance, which holds only while the
    // plan's pointer lies in the entry list of the same track.
    return static_cast<std::size_t>(item.plan.entry - scripts[item.track].script.entries.data());
  };
  // Fetches the picture of an entry once and returns its encoded pieces in the order of
  // encodedPlans. It only reads the shared plan and run lists and leaves the stream to writeRun,
  // so that runs can be encoded by different threads.
  const auto encodeRun = [&](std::size_t runIndex) {
    const TEntryRun &run = runs[runIndex];
    std::vector<std::vector<std::uint8_t>> spus;
    if (run.encodedPlans.empty()) {
      return spus; // a later run of an entry its first run has encoded
    }
    const TPlannedSubpicture &item = planned[run.firstPlan];
    const TSonEntry &entry = *item.plan.entry;
    const TVobSubTrack &track = scripts[item.track];
    const std::string where = track.nameEntry ? track.nameEntry(entry) : EntryWhere(track.name, entry);
    TSourcedPicture sourced;
    try {
      sourced = track.pictures(entry, entryIndexOf(item));
      // A picture file that is one of the outputs would be gone once they are in place.
      if (sourced.fromFile) {
        CheckOutputPath(pending.idxPath, {sourced.name});
        CheckOutputPath(pending.subPath, {sourced.name});
      }
    } catch (const TFileError &error) {
      throw TFileError(where + ": " + error.what());
    } catch (const TFormatError &error) {
      throw TFormatError(where + ": " + error.what());
    }
    const TIndexedPicture &picture = sourced.picture;
    // Compared with the full display area, not the part inside the frame, because the crop is
    // taken from the whole picture. Area (0 2 719 575) needs 720x574 pixels.
    if (picture.width != entry.area.Width() || picture.height != entry.area.Height()) {
      throw TFormatError(where + ": picture " + sourced.name + " is " + std::to_string(picture.width) + "x" +
                         std::to_string(picture.height) + " pixels but its display area is " +
                         std::to_string(entry.area.Width()) + "x" + std::to_string(entry.area.Height()));
    }
    for (const std::size_t i : run.encodedPlans) {
      try {
        spus.push_back(EncodeSubpicture(picture, planned[i].plan, sourced.name));
      } catch (const TFormatError &error) {
        throw TFormatError(where + ": " + error.what());
      }
    }
    return spus;
  };
  std::map<std::size_t, std::vector<std::uint8_t>> encodedAhead; // plan index -> SPU, for later runs
  // Must be called in run order, since it appends to the stream, and a later run takes pieces that
  // the entry's first run left in encodedAhead.
  const auto writeRun = [&](std::size_t runIndex, std::vector<std::vector<std::uint8_t>> &&spus) {
    const TEntryRun &run = runs[runIndex];
    for (std::size_t k = 0; k < run.encodedPlans.size(); ++k) {
      // Plan indices at or past endPlan belong to later runs of the same entry, so their SPUs are
      // set aside until those runs are written.
      if (run.encodedPlans[k] >= run.endPlan) {
        encodedAhead.emplace(run.encodedPlans[k], std::move(spus[k]));
      }
    }
    for (std::size_t i = run.firstPlan; i < run.endPlan; ++i) {
      ThrowIfStopRequested();
      std::vector<std::uint8_t> spu;
      // The first run of the entry came earlier and stored this piece. It is erased once taken, so
      // the map holds only pieces still waiting.
      if (run.encodedPlans.empty()) {
        const auto ahead = encodedAhead.find(i);
        spu = std::move(ahead->second);
        encodedAhead.erase(ahead);
      } else {
        // A first run's own plans stand at the front of encodedPlans, in ascending order, so the
        // offset within the run is also the index into spus.
        spu = std::move(spus[i - run.firstPlan]);
      }
      const TPlannedSubpicture &item = planned[i];
      // Recorded before the packs are appended, so the index points at the first pack of this
      // sub-picture. It is a multiple of 2048 because the stream grows by whole packs.
      idxTracks[item.track].entries.push_back({item.plan.startMs, written + stream.size()});
      // Milliseconds become 90 kHz ticks: a start of 1000 ms gives a PTS of 90000. The track
      // number selects the substream.
      AppendSpuPacks(stream, spu.data(), spu.size(), static_cast<std::uint64_t>(item.plan.startMs) * kTicksPerMs,
                     static_cast<int>(item.track));
      if (stream.size() >= kWriteChunk) {
        pending.sub->Write(stream.data(), stream.size());
        written += stream.size();
        stream.clear();
      }
    }
    // Reported once per entry, after its last piece, even if other tracks came in between. Entries
    // left out while planning are not reported. The bytes may still be in the buffer at this
    // point.
    if (entryWritten && run.lastOfEntry) {
      const TPlannedSubpicture &item = planned[run.firstPlan];
      entryWritten(item.track, entryIndexOf(item));
    }
  };
  // A few entries to a hand-over between threads: an entry's picture alone is too little work.
  constexpr std::size_t kEntriesPerHandOver = 8;
  RunInOrderGrouped<std::vector<std::vector<std::uint8_t>>>(runs.size(), kEntriesPerHandOver, encodeRun, writeRun);
  // Writes the remainder below one chunk, without which the last sub-pictures would be lost.
  pending.sub->Write(stream.data(), stream.size());
  pending.sub->Close();

  // The index is made after the stream because its positions are known only once every run has
  // been written.
  pending.idx = std::make_unique<TOutputFile>(pending.idxPath, TFileWriteMode::Atomic);
  std::string idx = IdxTextForTracks(palette, frameHeight, idxTracks);
  // finishIndex, when given, receives the complete index text and returns what is written instead.
  pending.idx->Write(finishIndex ? finishIndex(std::move(idx)) : idx);
  pending.idx->Close();
  // Counts sub-pictures, so an entry cut into three pieces adds three.
  pending.subtitleCount = static_cast<int>(planned.size());
  return pending;
}

// Puts a prepared pair into place. Both files must already be written and closed, as
// PrepareVobSubOfTracks leaves them.
void CommitVobSubPair(TPendingVobSub &pending) {
  // The last point at which a stop leaves an existing pair untouched; the next step removes the
  // old index.
  ThrowIfStopRequested();
  // The index names the stream: the earlier one goes first, so that a stop between the two
  // renames leaves no pair rather than a new stream under an old index.
  if (::unlink(pending.idxPath.c_str()) != 0 && errno != ENOENT) {
    throw TFileError("Cannot replace " + pending.idxPath + ": " + std::strerror(errno));
  }
  // The stream goes before the index, so a new index never appears without its stream. If this
  // commit throws, the old index is already gone.
  pending.sub->Commit();
  pending.idx->Commit();
}

namespace {

// Commits a prepared pair and says what was written.
TSonToVobSubResult CommitAndDescribe(TPendingVobSub pending) {
  // Throws before any result is filled in, so a result is returned only for a pair that has been
  // committed.
  CommitVobSubPair(pending);
  TSonToVobSubResult result;
  result.idxPath = pending.idxPath;
  result.subPath = pending.subPath;
  result.subtitleCount = pending.subtitleCount;
  return result;
}

} // namespace

// Prepares and commits in one step. An error while preparing ends the call before CommitVobSubPair
// has removed the old index.
TSonToVobSubResult ConvertSonToVobSub(const std::string &sonPath, const std::string &spfPath,
                                      const TPictureSource &pictures, const std::string &idxPath,
                                      const std::string &langCode, int frameHeight, double fps,
                                      const TWarningCallback &warn, const TEntryNamer &nameEntry,
                                      const TEntryWrittenCallback &entryWritten) {
  return CommitAndDescribe(
      PrepareVobSub(sonPath, spfPath, pictures, idxPath, langCode, frameHeight, fps, warn, nameEntry, entryWritten));
}

// The same conversion with pictures read from a folder; this form offers no progress callback.
TSonToVobSubResult ConvertSonToVobSub(const std::string &sonPath, const std::string &spfPath,
                                      const std::string &pictureDir, const std::string &idxPath,
                                      const std::string &langCode, int frameHeight, double fps,
                                      const TWarningCallback &warn, const TEntryNamer &nameEntry) {
  return ConvertSonToVobSub(sonPath, spfPath, FolderPictureSource(pictureDir), idxPath, langCode, frameHeight, fps,
                            warn, nameEntry);
}

// The form for several tracks in one stream. pictureDir serves only those tracks that bring no
// picture source.
TSonToVobSubResult ConvertSonTracksToVobSub(const std::vector<TSonTrackInput> &tracks, const std::string &spfPath,
                                            const std::string &pictureDir, const std::string &idxPath, int frameHeight,
                                            double fps, const TWarningCallback &warn,
                                            const TTrackEntryWrittenCallback &written) {
  return CommitAndDescribe(PrepareVobSubTracks(tracks, spfPath, pictureDir, idxPath, frameHeight, fps, warn, written));
}
