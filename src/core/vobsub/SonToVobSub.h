// The converter: son script + palette file + pictures into a VobSub index and picture stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/FileWriting.h"
#include "core/common/FrameSize.h"
#include "core/vobsub/BmpReader.h"
#include "core/vobsub/SonScript.h"
#include "core/vobsub/SpfPalette.h"
#include "core/vobsub/SpuEncoder.h"

// Receives each warning (a complete sentence naming the file and line or entry).
using TWarningCallback = std::function<void(const std::string &)>;
// Names a script entry in the warnings and errors; by default "SCRIPT, line N, entry NNNN".
// A caller that wrote the script for an input of its own names the input's entry instead.
using TEntryNamer = std::function<std::string(const TSonEntry &)>;

// An entry's picture and the name that stands for it in messages (its path, for a file).
struct TSourcedPicture {
  TIndexedPicture picture;
  std::string name;
  // Read from the file `name` (which then must not be one of the results), or drawn in memory.
  bool fromFile = true;
};
// Gives the picture of the script's entry (entryIndex: its place in the script, from 0). Called
// on worker threads, for several entries at once. The converter puts the script line and entry
// before the message of a TFileError or TFormatError it throws.
using TPictureSource = std::function<TSourcedPicture(const TSonEntry &entry, std::size_t entryIndex)>;
// Told on the caller's thread, in stream order, when an entry's sub-pictures are in the stream.
using TEntryWrittenCallback = std::function<void(std::size_t entryIndex)>;

// The longest time one sub-picture is shown; longer entries become several in a row.
inline constexpr std::int64_t kMaxSubpictureMs = 745000;
// The most sub-pictures one script may need; a film has a few thousand.
inline constexpr std::size_t kMaxSubpictures = 200000;
// Sub-streams 0x20 to 0x3F: a DVD holds at most 32 subtitle streams.
inline constexpr std::size_t kMaxSubpictureStreams = 32;
// The largest son script read (some two million entry lines).
inline constexpr std::size_t kMaxSonScriptBytes = std::size_t{128} << 20;

struct TSonToVobSubResult {
  std::string idxPath;
  std::string subPath;
  int subtitleCount = 0; // sub-pictures written (entries left out or chained change this)
};

// Both outputs of a conversion, complete under private names beside their paths, not yet in
// place. Dropping it uncommitted removes them and leaves the paths as they were.
struct TPendingVobSub {
  std::string idxPath;
  std::string subPath;
  std::unique_ptr<TOutputFile> sub;
  std::unique_ptr<TOutputFile> idx;
  int subtitleCount = 0;
};

// Reads the script (sonPath, also found when its name differs only in letter case) and the
// 16-entry palette file, takes each entry's picture from `pictures` (fetched and encoded on
// every core, the stream written in the order a serial run writes it), and writes the index for
// idxPath and the stream for the same name with ".sub", both under private names. frameHeight
// is 576 (PAL) or 480 (NTSC); fps is the script's frame rate (23.976, 24, 25, 29.97 or 30);
// langCode two letters. Throws TFileError or TFormatError naming the file and the line or
// entry: also, before any work, for an output path that is a folder or one of the inputs, and
// for inputs that are not regular files or are larger than their kind can be. What it can
// repair (areas outside the frame, entries out of order, over-long entries) it repairs and
// reports through warn. nameEntry names a script entry in the warnings and errors (the
// script's own line by default); `written` hears of each entry once its sub-pictures are in
// the stream.
TPendingVobSub PrepareVobSub(const std::string &sonPath, const std::string &spfPath, const TPictureSource &pictures,
                             const std::string &idxPath, const std::string &langCode, int frameHeight, double fps,
                             const TWarningCallback &warn = {}, const TEntryNamer &nameEntry = {},
                             const TEntryWrittenCallback &written = {});

// One stream of a several-language pair: its script, its two-letter language code, where its
// pictures come from (the picture folder's files when empty) and how its entries are named in
// messages (the script's own line when empty).
struct TSonTrackInput {
  std::string sonPath;
  std::string langCode;
  TPictureSource pictures = {};
  TEntryNamer nameEntry = {};
};
// Told on the caller's thread, in stream order, when all the sub-pictures of entry entryIndex
// of track `track` are in the stream.
using TTrackEntryWrittenCallback = std::function<void(std::size_t track, std::size_t entryIndex)>;

// PrepareVobSub for several scripts into one pair: track n becomes sub-stream 0x20 + n and the
// index's "id: xx, index: n" block; the sub-pictures of all tracks lie in the stream in start
// time order (on equal times, in track order); langidx names track 0. Each track is planned and
// checked on its own, its warnings and errors naming its script (or its entries as its namer
// names them). A track without a picture source takes its pictures from pictureDir. Every
// script is read before the palette file.
TPendingVobSub PrepareVobSubTracks(const std::vector<TSonTrackInput> &tracks, const std::string &spfPath,
                                   const std::string &pictureDir, const std::string &idxPath, int frameHeight,
                                   double fps, const TWarningCallback &warn = {},
                                   const TTrackEntryWrittenCallback &written = {});

// One stream of a pair with its script in memory: the name messages give it (the script's path),
// the script, its language, where its pictures come from and how its entries are named (the
// script's own line when empty).
struct TVobSubTrack {
  std::string name;
  TSonScript script;
  std::string langCode;
  TPictureSource pictures;
  TEntryNamer nameEntry = {};
};

// PrepareVobSubTracks once the scripts and the palette are read: plans each track's
// sub-pictures, encodes them on every core and writes both files under private names.
// finishIndex, when given, turns the index text into the one written (its final palette lines).
TPendingVobSub PrepareVobSubOfTracks(const std::vector<TVobSubTrack> &tracks, const TRgbPalette &palette,
                                     const std::string &idxPath, int frameHeight, const TWarningCallback &warn = {},
                                     const TTrackEntryWrittenCallback &written = {},
                                     const std::function<std::string(std::string)> &finishIndex = {});

// Puts a prepared pair in place: the earlier index is removed, the stream renamed into place,
// the index last. A failure or stop at any point leaves the earlier pair or no pair.
void CommitVobSubPair(TPendingVobSub &pending);

// PrepareVobSub, then CommitVobSubPair.
TSonToVobSubResult ConvertSonToVobSub(const std::string &sonPath, const std::string &spfPath,
                                      const TPictureSource &pictures, const std::string &idxPath,
                                      const std::string &langCode, int frameHeight, double fps,
                                      const TWarningCallback &warn = {}, const TEntryNamer &nameEntry = {},
                                      const TEntryWrittenCallback &written = {});

// The same with the pictures the script names in pictureDir (FolderPictureSource).
TSonToVobSubResult ConvertSonToVobSub(const std::string &sonPath, const std::string &spfPath,
                                      const std::string &pictureDir, const std::string &idxPath,
                                      const std::string &langCode, int frameHeight, double fps,
                                      const TWarningCallback &warn = {}, const TEntryNamer &nameEntry = {});

// PrepareVobSubTracks, then CommitVobSubPair.
TSonToVobSubResult ConvertSonTracksToVobSub(const std::vector<TSonTrackInput> &tracks, const std::string &spfPath,
                                            const std::string &pictureDir, const std::string &idxPath, int frameHeight,
                                            double fps, const TWarningCallback &warn = {},
                                            const TTrackEntryWrittenCallback &written = {});

// The picture source of a folder: each entry's picture file as the script names it (a
// backslash taken as a folder separator), found ignoring letter case, read and decoded.
TPictureSource FolderPictureSource(const std::string &pictureDir);

// The .sub path written beside an index path: its extension replaced by ".sub".
std::string SubPathForIdx(const std::string &idxPath);

// One sub-picture to write: the part of an entry's picture inside the frame, and its times.
struct TSubpicturePlan {
  const TSonEntry *entry = nullptr;
  TPixelRect crop;     // in picture pixels
  TDisplayArea placed; // on the frame, inside it
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
};

// Orders the entries by start time (stably), clips their areas to the frame, leaves out those
// wholly outside and splits those longer than kMaxSubpictureMs, warning about each with
// scriptName and the line. An entry that ends past the 33-bit presentation clock, or a script
// that would need more than kMaxSubpictures, is refused with TFormatError naming the entry.
std::vector<TSubpicturePlan> PlanSubpictures(const TSonScript &script, int frameHeight, const std::string &scriptName,
                                             const TWarningCallback &warn, const TEntryNamer &nameEntry = {});

// The SPU of one planned sub-picture from its entry's whole picture.
std::vector<std::uint8_t> EncodeSubpicture(const TIndexedPicture &picture, const TSubpicturePlan &plan,
                                           const std::string &pictureName);
