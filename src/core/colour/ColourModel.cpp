// The four colour methods, their colour lists and defaults.
#include "core/colour/ColourModel.h"

#include <algorithm>
#include <cctype>

namespace {

const NamedColour kBlack{ColorFromRGB(0, 0, 0), "Black"};

NamedColour SafeColour(int r, int g, int b) {
  const TColor value = ColorFromRGB(r, g, b);
  return {value, ColorToRGBHex(value)};
}

} // namespace

std::optional<TColor> ParseRRGGBB(const std::string &text) {
  if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); })) {
    return std::nullopt;
  }
  const unsigned long rgb = std::stoul(text, nullptr, 16);
  return ColorFromRGB(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8), static_cast<int>(rgb));
}

const std::vector<NamedColour> &StandardColours() {
  static const std::vector<NamedColour> kColours = {
      {ColorFromRGB(128, 0, 0), "Maroon"},        {ColorFromRGB(0, 128, 0), "Green"},
      {ColorFromRGB(128, 128, 0), "Olive green"}, {ColorFromRGB(0, 0, 128), "Navy blue"},
      {ColorFromRGB(128, 0, 128), "Purple"},      {ColorFromRGB(0, 128, 128), "Teal"},
      {ColorFromRGB(128, 128, 128), "Gray"},      {ColorFromRGB(192, 192, 192), "Silver"},
      {ColorFromRGB(255, 0, 0), "Red"},           {ColorFromRGB(0, 255, 0), "Lime"},
      {ColorFromRGB(255, 255, 0), "Yellow"},      {ColorFromRGB(255, 0, 255), "Fuchsia"},
      {ColorFromRGB(0, 255, 255), "Aqua"},        {ColorFromRGB(255, 255, 255), "White"},
  };
  return kColours;
}

const std::vector<NamedColour> &SafeColours() {
  static const std::vector<NamedColour> kColours = {
      SafeColour(127, 127, 127), SafeColour(255, 230, 20), SafeColour(10, 0, 255), SafeColour(80, 130, 30),
      SafeColour(255, 200, 255), SafeColour(29, 80, 15),   SafeColour(0, 55, 0),   SafeColour(0, 30, 0),
  };
  return kColours;
}

std::vector<NamedColour> ColourList(ColourMethod method, ColourRole role) {
  if (method == ColourMethod::SafePalette) {
    return SafeColours();
  }
  std::vector<NamedColour> list;
  if (role == ColourRole::Outline) {
    list.push_back(kBlack);
  }
  const std::vector<NamedColour> &standard = StandardColours();
  list.insert(list.end(), standard.begin(), standard.end());
  return list;
}

int DefaultColourIndex(ColourMethod method, ColourRole role) {
  const bool safe = method == ColourMethod::SafePalette;
  switch (role) {
  case ColourRole::Text:
    return safe ? 1 : 13; // FFE614 / White
  case ColourRole::Antialias:
    return safe ? 0 : 6; // 7F7F7F / Gray
  case ColourRole::Outline:
    return safe ? 7 : 0; // 001E00 / Black
  }
  return 0;
}

TColor DefaultColour(ColourMethod method, ColourRole role) {
  return ColourList(method, role).at(static_cast<size_t>(DefaultColourIndex(method, role))).Value;
}

std::optional<TColor> FindColour(ColourMethod method, ColourRole role, const std::string &rrggbb) {
  const std::optional<TColor> wanted = ParseRRGGBB(rrggbb);
  if (!wanted) {
    return std::nullopt;
  }
  for (const NamedColour &entry : ColourList(method, role)) {
    if (entry.Value == *wanted) {
      return entry.Value;
    }
  }
  return std::nullopt;
}

std::string ColourListText(ColourMethod method, ColourRole role) {
  std::string text;
  for (const NamedColour &entry : ColourList(method, role)) {
    if (!text.empty()) {
      text += ", ";
    }
    const std::string hex = ColorToRGBHex(entry.Value);
    text += hex;
    if (entry.Name != hex) {
      text += " (" + entry.Name + ")";
    }
  }
  return text;
}

std::optional<ColourMethod> ColourMethodFromName(const std::string &name) {
  for (ColourMethod method :
       {ColourMethod::PcOnly, ColourMethod::DvdOnly, ColourMethod::TwoPalettes, ColourMethod::SafePalette}) {
    if (ColourMethodName(method) == name) {
      return method;
    }
  }
  return std::nullopt;
}

std::string ColourMethodName(ColourMethod method) {
  switch (method) {
  case ColourMethod::PcOnly:
    return "pc";
  case ColourMethod::DvdOnly:
    return "dvd";
  case ColourMethod::TwoPalettes:
    return "two-palettes";
  case ColourMethod::SafePalette:
    return "safe";
  }
  return "two-palettes";
}

std::string ColourMethodCaption(ColourMethod method) {
  switch (method) {
  case ColourMethod::PcOnly:
    return "PC ONLY";
  case ColourMethod::DvdOnly:
    return "DVD ONLY";
  case ColourMethod::TwoPalettes:
    return "PC + DVD By using two palettes (recommended)";
  case ColourMethod::SafePalette:
    return "PC + DVD By using an safe color palette";
  }
  return "PC + DVD By using two palettes (recommended)";
}
