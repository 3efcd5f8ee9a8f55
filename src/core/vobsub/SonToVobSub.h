// The converter: son script + palette file + pictures into a VobSub index and picture stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/common/FrameSize.h"
#include "core/vobsub/BmpReader.h"
#include "core/vobsub/SonScript.h"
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
};
// Gives the picture of the script's entry (entryIndex: its place in the script, from 0). Called
// on worker threads, for several entries at once. The converter puts the script line and entry
// before the message of a TFileError or TFormatError it throws.
using TPictureSource = std::function<TSourcedPicture(const TSonEntry &entry, std::size_t entryIndex)>;
// Told on the caller's thread, in stream order, when an entry's sub-pictures are in the stream.
using TEntryWrittenCallback = std::function<void(std::size_t entryIndex)>;

// The longest time one sub-picture is shown; longer entries become several in a row.
inline constexpr std::int64_t kMaxSubpictureMs = 745000;

struct TSonToVobSubResult {
  std::string idxPath;
  std::string subPath;
  int subtitleCount = 0; // sub-pictures written (entries left out or chained change this)
};

// Reads the script (sonPath, also found when its name differs only in letter case), the
// 16-entry palette file and the pictures the script names in pictureDir (names matched
// ignoring case as well), and writes idxPath and, beside it, the same name with ".sub".
// frameHeight is 576 (PAL) or 480 (NTSC); fps is the script's frame rate (23.976, 24, 25,
// 29.97 or 30); langCode two letters. Both outputs are written under temporary names and
// renamed into place when both are complete. Throws TFileError or TFormatError naming the
// file and the line or entry; what it can repair (areas outside the frame, entries out of
// order, over-long entries) it repairs and reports through warn.
TSonToVobSubResult ConvertSonToVobSub(const std::string &sonPath, const std::string &spfPath,
                                      const std::string &pictureDir, const std::string &idxPath,
                                      const std::string &langCode, int frameHeight, double fps,
                                      const TWarningCallback &warn = {}, const TEntryNamer &nameEntry = {});

// The same with the pictures from `pictures` instead of files: they are fetched and encoded on
// every core, and the stream is written in the order a serial run writes it, so the result is
// the same bytes. `written` hears of each entry once its sub-pictures are in the stream.
TSonToVobSubResult ConvertSonToVobSub(const std::string &sonPath, const std::string &spfPath,
                                      const TPictureSource &pictures, const std::string &idxPath,
                                      const std::string &langCode, int frameHeight, double fps,
                                      const TWarningCallback &warn = {}, const TEntryNamer &nameEntry = {},
                                      const TEntryWrittenCallback &written = {});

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
// scriptName and the line.
std::vector<TSubpicturePlan> PlanSubpictures(const TSonScript &script, int frameHeight, const std::string &scriptName,
                                             const TWarningCallback &warn, const TEntryNamer &nameEntry = {});

// The SPU of one planned sub-picture from its entry's whole picture.
std::vector<std::uint8_t> EncodeSubpicture(const TIndexedPicture &picture, const TSubpicturePlan &plan,
                                           const std::string &pictureName);
