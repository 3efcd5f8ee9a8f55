// The palette rewrite of a produced VobSub index for the chosen colour method.
#include "core/job/IdxPaletteRewrite.h"

#include <memory>
#include <string_view>

#include "core/common/FileReading.h"
#include "core/common/FileWriting.h"
#include "core/vobsub/SpuEncoder.h"

namespace {

// An index names one line per sub-picture; this is far above any film's.
constexpr std::size_t kMaxIndexBytes = std::size_t{64} << 20;

std::string RewrittenIndex(const std::string &indexPath, const IColourChoice &choice) {
  return RewriteIdxText(ReadRegularFile(indexPath, kMaxIndexBytes, "index"), choice.Method(), choice.TextColor(),
                        choice.AntialiasColor(), choice.OutlineColor());
}

} // namespace

std::string YCrCbPaletteLine(TColor text, TColor antialias, TColor outline, const TIdxBox &box) {
  std::string line = "palette: " + ColorToYCrCbHex(text).Joined() + ", " + ColorToYCrCbHex(antialias).Joined() + ", " +
                     ColorToYCrCbHex(outline).Joined() + ", " +
                     (box.inks.IndexOf(TInk::Box) >= 0 ? ColorToYCrCbHex(box.colour).Joined() : "000000");
  for (int entry = 0; entry < 12; ++entry) {
    line += ", 000000";
  }
  return line;
}

std::string CustomColoursLine(TColor text, TColor antialias, TColor outline, const TIdxBox &box) {
  std::string clear;
  std::string colours;
  for (const std::uint8_t pictureIndex : kSpuValueOfPictureIndex) {
    const TInk ink = box.inks.of[pictureIndex];
    clear += ink == TInk::Clear ? '1' : '0';
    const TColor colour = ink == TInk::Outline     ? outline
                          : ink == TInk::Antialias ? antialias
                          : ink == TInk::Text      ? text
                          : ink == TInk::Box       ? box.colour
                                                   : ColorFromRGB(0, 0, 255);
    colours += (colours.empty() ? "" : ", ") + ColorToRGBHex(colour);
  }
  return "custom colors: ON, tridx: " + clear + ", colors: " + colours;
}

std::string RewriteIdxText(const std::string &idx, ColourMethod method, TColor text, TColor antialias, TColor outline,
                           const TIdxBox &box) {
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
      out += YCrCbPaletteLine(text, antialias, outline, box);
    } else if (replaceCustom && key == "custom c") {
      out += CustomColoursLine(text, antialias, outline, box);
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
  WriteFileAtomically(indexPath, RewrittenIndex(indexPath, choice));
}
