// Checks a finished subtitle stream against its format's rules, whoever wrote it: a Blu-ray
// presentation graphics stream (.sup) or a VobSub pair (.idx with its .sub).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/verify/VerifyProfiles.h"

// One rule a file breaks, or a note on how it was checked, with where: "display set 4 at
// 0:00:12.480", "stream 0, sub-picture 3 at 00:00:05:200", "line 7"; empty for the whole file.
struct TVerifyFinding {
  std::string rule; // "segments", "decoder-model": the format's rule or the profile's
  std::string where;
  std::string text;
  std::size_t entry = 0; // the display set, sub-picture or event counted from 1; 0: the whole file
  std::string time;      // that entry's time as the file writes it; "" for the whole file
};

// The rule of a file that shows nothing at all: a stream without display sets, an index without
// sub-pictures.
inline constexpr const char *kEmptyRule = "empty";

struct TVerifyReport {
  std::string kind;      // "Blu-ray subtitle stream", "VobSub pair"
  std::size_t items = 0; // display sets, or sub-pictures, checked
  std::string itemsName; // "display sets", "sub-pictures"
  TVerifyProfile profile = TVerifyProfile::Player;
  std::vector<TVerifyFinding> errors;
  std::vector<TVerifyFinding> notes; // how the file was read, not findings
  bool Clean() const { return errors.empty(); }
};

// The checks of a whole Blu-ray stream: segment syntax and sizes; display sets that start with
// a composition and end with an end segment; compositions of at most two objects in defined
// windows, with defined objects and palette, inside the frame; at most two windows inside the
// frame that do not overlap; palettes of at most 256 distinct entries; object fragments in
// order whose run-length data decodes to the declared size; presentation times in order, and
// decoding times (where given) not after them; each set given the time the decoder model needs
// to decode it, after the set before is presented (from its DTS, or without DTS from the PTS of
// the set before). Decoding times that are all zero or all equal to the presentation times (the
// two forms muxers write) are derived from the presentation times by the decoder model, with a
// note. The profile adds its rules (decoder model, frame size, palette range, times on frames).
TVerifyReport VerifySupStream(std::string_view bytes, const TVerifyOptions &options = {});

// The checks of a VobSub pair: the index's size, palette, stream and timestamp lines, times in
// order within a stream, file positions inside the picture stream at a pack of the right
// sub-stream; each sub-picture whole, with one start and one stop command, its picture area
// inside the frame, field offsets inside its data and run-length data that decodes to the area;
// with dvd-player, even areas, colour and contrast commands, the decoder buffer and a DVD frame.
TVerifyReport VerifyVobSubPair(const std::string &idxText, std::string_view subBytes,
                               const TVerifyOptions &options = {});

// The file's report by its kind: a .idx (with the .sub beside it), a Blu-ray stream or a BDN script
// (by their first bytes, whatever their names), checked for the options' profile or its kind's
// default. Throws TFileError when a file cannot be read, TFormatError when the file is neither,
// and TQuillcraftError when the profile is not one for that kind.
TVerifyReport VerifySubtitleFile(const std::string &path, const TVerifyOptions &options = {});

// The profile the options ask for, or the kind's default; TQuillcraftError naming the file when that
// profile says nothing about the kind.
TVerifyProfile ProfileFor(const TVerifyOptions &options, TVerifiedKind kind, const std::string &path);
