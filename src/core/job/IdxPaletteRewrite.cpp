// The palette rewrite of a produced VobSub index for the chosen colour method.
#include "core/job/IdxPaletteRewrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "core/common/Errors.h"
#include "core/job/JobOutputFile.h"

namespace {

std::string ReadIndex(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw TFileError("Cannot open " + path + ": " + std::strerror(errno));
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw TFileError("Cannot read " + path + ": " + std::strerror(errno));
  }
  return bytes;
}

} // namespace

std::string YCrCbPaletteLine(TColor text, TColor antialias, TColor outline) {
  std::string line = "palette: " + ColorToYCrCbHex(text).Joined() + ", " + ColorToYCrCbHex(antialias).Joined() + ", " +
                     ColorToYCrCbHex(outline).Joined();
  for (int entry = 0; entry < 13; ++entry) {
    line += ", 000000";
  }
  return line;
}

std::string CustomColoursLine(TColor text, TColor antialias, TColor outline) {
  return "custom colors: ON, tridx: 0001, colors: " + ColorToRGBHex(outline) + ", " + ColorToRGBHex(antialias) + ", " +
         ColorToRGBHex(text) + ", 0000FF";
}

std::string RewriteIdxText(const std::string &idx, ColourMethod method, TColor text, TColor antialias, TColor outline) {
  const bool replacePalette = method == ColourMethod::DvdOnly || method == ColourMethod::TwoPalettes;
  const bool replaceCustom = method == ColourMethod::TwoPalettes;
  std::string out;
  out.reserve(idx.size() + idx.size() / 16);
  std::size_t start = 0;
  while (start < idx.size()) {
    std::size_t end = idx.find('\n', start);
    const std::size_t next = end == std::string::npos ? idx.size() : end + 1;
    if (end == std::string::npos) {
      end = idx.size();
    }
    if (end > start && idx[end - 1] == '\r') {
      --end; // the CR of a CR LF belongs to the line break
    }
    const std::string_view line(idx.data() + start, end - start);
    const std::string_view key = line.substr(0, 8);
    if (replacePalette && key == "palette:") {
      out += YCrCbPaletteLine(text, antialias, outline);
    } else if (replaceCustom && key == "custom c") {
      out += CustomColoursLine(text, antialias, outline);
    } else {
      out += line;
    }
    out += "\r\n";
    start = next;
  }
  return out;
}

void RewriteIdxPalette(const std::string &resultFolder, const IColourChoice &choice) {
  const std::string indexPath = resultFolder + "Converted.idx";
  const std::string tempPath = resultFolder + "temp.idx";
  const ColourMethod method = choice.Method();
  const TColor text = choice.TextColor();
  const TColor antialias = choice.AntialiasColor();
  const TColor outline = choice.OutlineColor();
  TJobOutputFile temp(tempPath);
  try {
    temp.Write(RewriteIdxText(ReadIndex(indexPath), method, text, antialias, outline));
    temp.Close();
    // One rename: the index is either the converter's or the rewritten one, never missing.
    if (std::rename(tempPath.c_str(), indexPath.c_str()) != 0) {
      throw TFileError("Cannot rename " + tempPath + " to " + indexPath + ": " + std::strerror(errno));
    }
  } catch (...) {
    std::remove(tempPath.c_str());
    throw;
  }
}
