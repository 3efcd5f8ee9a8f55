// libFuzzer target: the index palette rewrite on arbitrary index text, with the method and the
// colours the first bytes pick; checks that lines keep their number, order and content.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/job/IdxPaletteRewrite.h"

namespace {

// The lines of a text as the rewrite reads them: up to LF (or the end), one CR at the end dropped.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  return lines;
}

TColor ColourOf(const std::uint8_t *bytes) {
  return static_cast<TColor>(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  constexpr std::size_t kHeader = 10; // method, then three colours of three bytes
  if (size < kHeader) {
    return 0;
  }
  constexpr ColourMethod kMethods[] = {ColourMethod::PcOnly, ColourMethod::DvdOnly, ColourMethod::TwoPalettes,
                                       ColourMethod::SafePalette};
  const ColourMethod method = kMethods[data[0] % 4];
  const TColor text = ColourOf(data + 1);
  const TColor antialias = ColourOf(data + 4);
  const TColor outline = ColourOf(data + 7);
  const std::string_view index(reinterpret_cast<const char *>(data + kHeader), size - kHeader);

  const std::string rewritten = RewriteIdxText(std::string(index), method, text, antialias, outline);
  const std::vector<std::string_view> before = Lines(index);
  // Every line comes out ended by CR LF, so the output splits into exactly the same count.
  if (rewritten.size() < 2 * before.size() ||
      (!rewritten.empty() && rewritten.substr(rewritten.size() - 2) != "\r\n")) {
    __builtin_trap();
  }
  std::vector<std::string_view> after;
  std::string_view rest(rewritten);
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) {
      __builtin_trap();
    }
    after.push_back(rest.substr(0, end));
    rest = rest.substr(end + 2);
  }
  if (after.size() != before.size()) {
    __builtin_trap();
  }
  const bool replacePalette = method == ColourMethod::DvdOnly || method == ColourMethod::TwoPalettes;
  const bool replaceCustom = method == ColourMethod::TwoPalettes;
  const std::string paletteLine = YCrCbPaletteLine(text, antialias, outline);
  const std::string customLine = CustomColoursLine(text, antialias, outline);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::string_view key = before[i].substr(0, 8);
    std::string_view expected = before[i];
    if (replacePalette && key == "palette:") {
      expected = paletteLine;
    } else if (replaceCustom && key == "custom c") {
      expected = customLine;
    }
    if (after[i] != expected) {
      __builtin_trap();
    }
  }
  return 0;
}
