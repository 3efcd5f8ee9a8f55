// The converter: planning the sub-pictures, encoding them and writing both files into place.
#include "core/vobsub/SonToVobSub.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include <unistd.h>

#include "core/common/Errors.h"
#include "core/common/FileReading.h"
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
constexpr std::size_t kWriteChunk = 1 << 20;

// "H:MM:SS" of a time in milliseconds.
std::string ClockText(std::int64_t ms) {
  const std::int64_t seconds = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string EntryWhere(const std::string &scriptName, const TSonEntry &entry) {
  return scriptName + ", line " + std::to_string(entry.lineNumber) + ", entry " + entry.number;
}

// Refuses an output path that names a folder, and an input that the output would replace.
void CheckOutputPath(const std::string &output, const std::vector<std::string> &inputs) {
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(output, error))) {
    throw TFileError("Cannot write " + output + ": it is a folder");
  }
  for (const std::string &input : inputs) {
    if (fs::equivalent(input, output, error)) {
      throw TFileError("Cannot write " + output + ": it is the input " + input + ", which would be overwritten");
    }
  }
}

void CheckArguments(const std::string &langCode, int frameHeight, double fps) {
  if (frameHeight != 576 && frameHeight != 480) {
    throw TQuillcraftError("The frame height must be 576 or 480, not " + std::to_string(frameHeight));
  }
  if (!(fps > 0) || !std::isfinite(fps)) {
    throw TQuillcraftError("The frame rate must be a positive number");
  }
  const bool twoLetters = langCode.size() == 2 && std::all_of(langCode.begin(), langCode.end(), [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                          });
  if (!twoLetters) {
    throw TQuillcraftError("The language code must be two letters, not '" + langCode + "'");
  }
}

} // namespace

std::string SubPathForIdx(const std::string &idxPath) {
  fs::path path(idxPath);
  path.replace_extension(".sub");
  return path.string();
}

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
  std::vector<const TSonEntry *> ordered;
  ordered.reserve(script.entries.size());
  for (const TSonEntry &entry : script.entries) {
    ordered.push_back(&entry);
  }
  const auto byStart = [](const TSonEntry *a, const TSonEntry *b) { return a->startMs < b->startMs; };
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
    plan.crop = {visible.left - area.left, visible.top - area.top, visible.Width(), visible.Height()};
    plan.placed = visible;
    const std::int64_t duration = entry->endMs - entry->startMs;
    if (duration > kMaxSubpictureMs) {
      const std::int64_t pieces = (duration + kMaxSubpictureMs - 1) / kMaxSubpictureMs;
      report(where(*entry) + ": lasts longer than " + std::to_string(kMaxSubpictureMs / 1000) +
             " seconds, the longest one sub-picture can show; it is written as " + std::to_string(pieces) +
             " sub-pictures in a row");
    }
    for (std::int64_t start = entry->startMs;;) {
      plan.startMs = start;
      plan.endMs = std::min(entry->endMs, start + kMaxSubpictureMs);
      if (plan.endMs > kMaxClockMs) {
        throw TFormatError(where(*entry) + ": a piece ends past the end of the 33-bit presentation clock");
      }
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

std::vector<std::uint8_t> EncodeSubpicture(const TIndexedPicture &picture, const TSubpicturePlan &plan,
                                           const std::string &pictureName) {
  const TSonEntry &entry = *plan.entry;
  const std::vector<std::uint8_t> values = PictureToSpuValues(picture, plan.crop, pictureName);
  TSpuControl control;
  control.forced = entry.forced;
  for (int value = 0; value < 4; ++value) {
    const int pictureIndex = kSpuValueOfPictureIndex[value];
    control.paletteEntry[value] = entry.color[pictureIndex];
    control.contrast[value] = entry.contrast[pictureIndex];
  }
  control.x1 = plan.placed.left;
  control.x2 = plan.placed.right;
  control.y1 = plan.placed.top;
  control.y2 = plan.placed.bottom;
  control.stopDate = StopDateFromMs(plan.endMs - plan.startMs);
  return AssembleSpu(values.data(), control, pictureName);
}

TPictureSource FolderPictureSource(const std::string &pictureDir) {
  // The folder is listed once, by whichever worker needs it first.
  struct TFolder {
    explicit TFolder(const std::string &path) : lookup(fs::path(path)) {}
    std::mutex mutex;
    TFolderLookup lookup;
  };
  const auto folder = std::make_shared<TFolder>(pictureDir);
  return [folder, pictureDir](const TSonEntry &entry, std::size_t) {
    std::string name = entry.pictureName;
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path relative(name);
    TSourcedPicture sourced;
    if (relative.has_parent_path()) {
      TFolderLookup nested(fs::path(pictureDir) / relative.parent_path());
      sourced.name = nested.Find(relative.filename().string()).string();
    } else {
      std::lock_guard lock(folder->mutex);
      sourced.name = folder->lookup.Find(name).string();
    }
    sourced.picture = ReadIndexedBmp(sourced.name);
    return sourced;
  };
}

TPendingVobSub PrepareVobSub(const std::string &sonPath, const std::string &spfPath, const TPictureSource &pictures,
                             const std::string &idxPath, const std::string &langCode, int frameHeight, double fps,
                             const TWarningCallback &warn, const TEntryNamer &nameEntry,
                             const TEntryWrittenCallback &entryWritten) {
  CheckArguments(langCode, frameHeight, fps);
  if (fs::path(SubPathForIdx(idxPath)) == fs::path(idxPath)) {
    throw TFileError("Cannot write " + idxPath + ": the index needs a name that does not end in .sub");
  }
  TPendingVobSub pending;
  pending.idxPath = idxPath;
  pending.subPath = SubPathForIdx(idxPath);
  const std::string scriptPath = FindFileIgnoringCase(sonPath).string();
  const std::string palettePath = FindFileIgnoringCase(spfPath).string();
  CheckOutputPath(pending.idxPath, {scriptPath, palettePath});
  CheckOutputPath(pending.subPath, {scriptPath, palettePath});
  const std::string scriptText = ReadRegularFile(scriptPath, kMaxSonScriptBytes, "son script");
  const TRgbPalette palette = ReadSpfPalette(palettePath);
  const TSonScript script = ParseSonScript(scriptText, scriptPath, fps);
  for (const std::string &warning : script.warnings) {
    if (warn) {
      warn(warning);
    }
  }
  const bool scriptIsPal = script.tvType == TTvType::Pal;
  if (script.tvType != TTvType::Unspecified && scriptIsPal != (frameHeight == 576)) {
    if (warn) {
      warn(scriptPath + ": TV_Type " + (scriptIsPal ? "PAL" : "NTSC") + " does not match the frame height " +
           std::to_string(frameHeight) + "; the frame height is used");
    }
  }
  const std::vector<TSubpicturePlan> plans = PlanSubpictures(script, frameHeight, scriptPath, warn, nameEntry);

  pending.sub = std::make_unique<TOutputFile>(pending.subPath, TFileWriteMode::Atomic);
  std::vector<TIdxEntry> idxEntries;
  idxEntries.reserve(plans.size());
  std::vector<std::uint8_t> stream;
  stream.reserve(kWriteChunk + 64 * kPackSize);
  std::uint64_t written = 0;

  // The sub-pictures of one entry (several for a long one) follow each other in the plan and
  // share one picture: an entry's run is one item of work.
  struct TEntryRun {
    std::size_t firstPlan;
    std::size_t endPlan;
  };
  std::vector<TEntryRun> runs;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (runs.empty() || plans[i].entry != plans[runs.back().firstPlan].entry) {
      runs.push_back({i, i + 1});
    } else {
      runs.back().endPlan = i + 1;
    }
  }
  const auto encodeRun = [&](std::size_t runIndex) {
    const TEntryRun &run = runs[runIndex];
    const TSonEntry &entry = *plans[run.firstPlan].entry;
    const std::string where = nameEntry ? nameEntry(entry) : EntryWhere(scriptPath, entry);
    TSourcedPicture sourced;
    try {
      sourced = pictures(entry, static_cast<std::size_t>(&entry - script.entries.data()));
      // A picture file that is one of the outputs would be gone once they are in place.
      CheckOutputPath(pending.idxPath, {sourced.name});
      CheckOutputPath(pending.subPath, {sourced.name});
    } catch (const TFileError &error) {
      throw TFileError(where + ": " + error.what());
    } catch (const TFormatError &error) {
      throw TFormatError(where + ": " + error.what());
    }
    const TIndexedPicture &picture = sourced.picture;
    if (picture.width != entry.area.Width() || picture.height != entry.area.Height()) {
      throw TFormatError(where + ": picture " + sourced.name + " is " + std::to_string(picture.width) + "x" +
                         std::to_string(picture.height) + " pixels but its display area is " +
                         std::to_string(entry.area.Width()) + "x" + std::to_string(entry.area.Height()));
    }
    std::vector<std::vector<std::uint8_t>> spus;
    for (std::size_t i = run.firstPlan; i < run.endPlan; ++i) {
      try {
        spus.push_back(EncodeSubpicture(picture, plans[i], sourced.name));
      } catch (const TFormatError &error) {
        throw TFormatError(where + ": " + error.what());
      }
    }
    return spus;
  };
  const auto writeRun = [&](std::size_t runIndex, std::vector<std::vector<std::uint8_t>> &&spus) {
    const TEntryRun &run = runs[runIndex];
    for (std::size_t i = run.firstPlan; i < run.endPlan; ++i) {
      ThrowIfStopRequested();
      const std::vector<std::uint8_t> &spu = spus[i - run.firstPlan];
      idxEntries.push_back({plans[i].startMs, written + stream.size()});
      AppendSpuPacks(stream, spu.data(), spu.size(), static_cast<std::uint64_t>(plans[i].startMs) * kTicksPerMs);
      if (stream.size() >= kWriteChunk) {
        pending.sub->Write(stream.data(), stream.size());
        written += stream.size();
        stream.clear();
      }
    }
    if (entryWritten) {
      const TSonEntry *entry = plans[run.firstPlan].entry;
      entryWritten(static_cast<std::size_t>(entry - script.entries.data()));
    }
  };
  RunInOrder<std::vector<std::vector<std::uint8_t>>>(runs.size(), encodeRun, writeRun);
  pending.sub->Write(stream.data(), stream.size());
  pending.sub->Close();

  std::string lang = langCode;
  std::transform(lang.begin(), lang.end(), lang.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  pending.idx = std::make_unique<TOutputFile>(pending.idxPath, TFileWriteMode::Atomic);
  pending.idx->Write(IdxText(palette, frameHeight, lang, idxEntries));
  pending.idx->Close();
  pending.subtitleCount = static_cast<int>(idxEntries.size());
  return pending;
}

void CommitVobSubPair(TPendingVobSub &pending) {
  ThrowIfStopRequested();
  // The index names the stream: the earlier one goes first, so that a stop between the two
  // renames leaves no pair rather than a new stream under an old index.
  if (::unlink(pending.idxPath.c_str()) != 0 && errno != ENOENT) {
    throw TFileError("Cannot replace " + pending.idxPath + ": " + std::strerror(errno));
  }
  pending.sub->Commit();
  pending.idx->Commit();
}

TSonToVobSubResult ConvertSonToVobSub(const std::string &sonPath, const std::string &spfPath,
                                      const TPictureSource &pictures, const std::string &idxPath,
                                      const std::string &langCode, int frameHeight, double fps,
                                      const TWarningCallback &warn, const TEntryNamer &nameEntry,
                                      const TEntryWrittenCallback &entryWritten) {
  TPendingVobSub pending =
      PrepareVobSub(sonPath, spfPath, pictures, idxPath, langCode, frameHeight, fps, warn, nameEntry, entryWritten);
  CommitVobSubPair(pending);
  TSonToVobSubResult result;
  result.idxPath = pending.idxPath;
  result.subPath = pending.subPath;
  result.subtitleCount = pending.subtitleCount;
  return result;
}

TSonToVobSubResult ConvertSonToVobSub(const std::string &sonPath, const std::string &spfPath,
                                      const std::string &pictureDir, const std::string &idxPath,
                                      const std::string &langCode, int frameHeight, double fps,
                                      const TWarningCallback &warn, const TEntryNamer &nameEntry) {
  return ConvertSonToVobSub(sonPath, spfPath, FolderPictureSource(pictureDir), idxPath, langCode, frameHeight, fps,
                            warn, nameEntry);
}
