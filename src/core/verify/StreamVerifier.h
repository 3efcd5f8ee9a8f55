// Checks a finished subtitle stream against its format's rules, whoever wrote it: a Blu-ray
// presentation graphics stream (.sup) or a VobSub pair (.idx with its .sub).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One rule a file breaks, with where: "display set 4 at 0:00:12.480", "stream 0, sub-picture 3
// at 00:00:05:200", "line 7"; empty for the whole file.
struct TVerifyFinding {
  std::string where;
  std::string text;
};

struct TVerifyReport {
  std::string kind;      // "Blu-ray subtitle stream", "VobSub pair"
  std::size_t items = 0; // display sets, or sub-pictures, checked
  std::string itemsName; // "display sets", "sub-pictures"
  std::vector<TVerifyFinding> errors;
  bool Clean() const { return errors.empty(); }
};

// The checks of a whole Blu-ray stream: segment syntax and sizes; display sets that start with
// a composition and end with an end segment; compositions of at most two objects in defined
// windows, with defined objects and palette, inside the frame; at most two windows inside the
// frame that do not overlap; palettes of at most 256 distinct entries; object fragments in
// order whose run-length data decodes to the declared size; presentation times in order, and
// decoding times (where given) not after them; each set given the time the decoder model needs
// to decode it, after the set before is presented (from its DTS, or without DTS from the PTS of
// the set before).
TVerifyReport VerifySupStream(const std::string &bytes);

// The checks of a VobSub pair: the index's size, palette, stream and timestamp lines, times in
// order within a stream, file positions inside the picture stream at a pack of the right
// sub-stream; each sub-picture whole, with one start and one stop command, its picture area
// inside the frame, field offsets inside its data and run-length data that decodes to the area.
TVerifyReport VerifyVobSubPair(const std::string &idxText, const std::string &subBytes);

// The file's report by its kind: a .idx (with the .sub beside it), a Blu-ray stream or a BDN script
// (by their first bytes, whatever their names). Throws TFileError when a file cannot be read and
// TFormatError when the file is neither.
TVerifyReport VerifySubtitleFile(const std::string &path);
