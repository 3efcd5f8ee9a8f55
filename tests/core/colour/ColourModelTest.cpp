// Colour methods: the standard and safe lists, each method's defaults, lookup by RRGGBB.
#include <gtest/gtest.h>

#include "core/colour/ColourModel.h"

namespace {

const ColourMethod kAllMethods[] = {ColourMethod::PcOnly, ColourMethod::DvdOnly, ColourMethod::TwoPalettes,
                                    ColourMethod::SafePalette};

std::vector<std::string> Names(const std::vector<NamedColour> &list) {
  std::vector<std::string> names;
  for (const NamedColour &entry : list) {
    names.push_back(entry.Name);
  }
  return names;
}

std::vector<std::string> Hexes(const std::vector<NamedColour> &list) {
  std::vector<std::string> hexes;
  for (const NamedColour &entry : list) {
    hexes.push_back(ColorToRGBHex(entry.Value));
  }
  return hexes;
}

TEST(ColourModel, StandardListsInOrderWithBlackOnlyInOutline) {
  const std::vector<std::string> names = {"Maroon", "Green", "Olive green", "Navy blue", "Purple",  "Teal", "Gray",
                                          "Silver", "Red",   "Lime",        "Yellow",    "Fuchsia", "Aqua", "White"};
  const std::vector<std::string> hexes = {"800000", "008000", "808000", "000080", "800080", "008080", "808080",
                                          "C0C0C0", "FF0000", "00FF00", "FFFF00", "FF00FF", "00FFFF", "FFFFFF"};
  for (ColourMethod method : {ColourMethod::PcOnly, ColourMethod::DvdOnly, ColourMethod::TwoPalettes}) {
    SCOPED_TRACE(ColourMethodName(method));
    for (ColourRole role : {ColourRole::Text, ColourRole::Antialias}) {
      EXPECT_EQ(Names(ColourList(method, role)), names);
      EXPECT_EQ(Hexes(ColourList(method, role)), hexes);
    }
    std::vector<std::string> outlineNames = {"Black"};
    outlineNames.insert(outlineNames.end(), names.begin(), names.end());
    std::vector<std::string> outlineHexes = {"000000"};
    outlineHexes.insert(outlineHexes.end(), hexes.begin(), hexes.end());
    EXPECT_EQ(Names(ColourList(method, ColourRole::Outline)), outlineNames);
    EXPECT_EQ(Hexes(ColourList(method, ColourRole::Outline)), outlineHexes);
  }
}

TEST(ColourModel, SafeListIsTheSameForAllBoxesAndNamedByHex) {
  const std::vector<std::string> hexes = {"7F7F7F", "FFE614", "0A00FF", "50821E",
                                          "FFC8FF", "1D500F", "003700", "001E00"};
  for (ColourRole role : {ColourRole::Text, ColourRole::Antialias, ColourRole::Outline}) {
    EXPECT_EQ(Hexes(ColourList(ColourMethod::SafePalette, role)), hexes);
    EXPECT_EQ(Names(ColourList(ColourMethod::SafePalette, role)), hexes);
  }
}

TEST(ColourModel, DefaultsPerMethod) {
  struct Case {
    ColourMethod method;
    const char *text, *antialias, *outline;
    int textIndex, antialiasIndex, outlineIndex;
  };
  const Case cases[] = {
      {ColourMethod::PcOnly, "FFFFFF", "808080", "000000", 13, 6, 0},
      {ColourMethod::DvdOnly, "FFFFFF", "808080", "000000", 13, 6, 0},
      {ColourMethod::TwoPalettes, "FFFFFF", "808080", "000000", 13, 6, 0},
      {ColourMethod::SafePalette, "FFE614", "7F7F7F", "001E00", 1, 0, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(ColourMethodName(c.method));
    EXPECT_EQ(ColorToRGBHex(DefaultTextColor(c.method)), c.text);
    EXPECT_EQ(ColorToRGBHex(DefaultAntialiasColor(c.method)), c.antialias);
    EXPECT_EQ(ColorToRGBHex(DefaultOutlineColor(c.method)), c.outline);
    EXPECT_EQ(DefaultColourIndex(c.method, ColourRole::Text), c.textIndex);
    EXPECT_EQ(DefaultColourIndex(c.method, ColourRole::Antialias), c.antialiasIndex);
    EXPECT_EQ(DefaultColourIndex(c.method, ColourRole::Outline), c.outlineIndex);
  }
  const TFixedColourChoice start;
  EXPECT_EQ(start.Method(), ColourMethod::TwoPalettes);
  EXPECT_EQ(start.TextColor(), ColorFromRGB(255, 255, 255));
  EXPECT_EQ(start.AntialiasColor(), ColorFromRGB(128, 128, 128));
  EXPECT_EQ(start.OutlineColor(), ColorFromRGB(0, 0, 0));
}

TEST(ColourModel, FindColourOnlyInTheBoxList) {
  struct Case {
    ColourMethod method;
    ColourRole role;
    const char *rrggbb;
    bool found;
  };
  const Case cases[] = {
      {ColourMethod::PcOnly, ColourRole::Text, "FF0000", true},
      {ColourMethod::PcOnly, ColourRole::Text, "ff0000", true},
      {ColourMethod::DvdOnly, ColourRole::Text, "000000", false}, // black is an outline colour only
      {ColourMethod::DvdOnly, ColourRole::Antialias, "000000", false},
      {ColourMethod::DvdOnly, ColourRole::Outline, "000000", true},
      {ColourMethod::TwoPalettes, ColourRole::Outline, "0000FF", false}, // pure blue never
      {ColourMethod::TwoPalettes, ColourRole::Text, "FFE614", false},    // a safe colour
      {ColourMethod::SafePalette, ColourRole::Text, "FFE614", true},
      {ColourMethod::SafePalette, ColourRole::Outline, "FFFFFF", false},
      {ColourMethod::SafePalette, ColourRole::Antialias, "0a00ff", true},
      {ColourMethod::PcOnly, ColourRole::Text, "FFFFF", false},
      {ColourMethod::PcOnly, ColourRole::Text, "FFFFFFF", false},
      {ColourMethod::PcOnly, ColourRole::Text, "GGGGGG", false},
      {ColourMethod::PcOnly, ColourRole::Text, "+FFFFF", false},
      {ColourMethod::PcOnly, ColourRole::Text, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.rrggbb) + " under " + ColourMethodName(c.method));
    const std::optional<TColor> colour = FindColour(c.method, c.role, c.rrggbb);
    ASSERT_EQ(colour.has_value(), c.found);
    if (colour) {
      std::string upper = c.rrggbb;
      for (char &ch : upper) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      }
      EXPECT_EQ(ColorToRGBHex(*colour), upper);
    }
  }
}

TEST(ColourModel, MethodNamesCaptionsAndListText) {
  for (ColourMethod method : kAllMethods) {
    EXPECT_EQ(ColourMethodFromName(ColourMethodName(method)), method);
  }
  EXPECT_EQ(ColourMethodName(ColourMethod::TwoPalettes), "two-palettes");
  EXPECT_EQ(ColourMethodFromName("Safe"), std::nullopt);
  EXPECT_EQ(ColourMethodFromName(""), std::nullopt);
  EXPECT_EQ(ColourMethodCaption(ColourMethod::PcOnly), "PC ONLY");
  EXPECT_EQ(ColourMethodCaption(ColourMethod::DvdOnly), "DVD ONLY");
  EXPECT_EQ(ColourMethodCaption(ColourMethod::TwoPalettes), "PC + DVD By using two palettes (recommended)");
  EXPECT_EQ(ColourMethodCaption(ColourMethod::SafePalette), "PC + DVD By using an safe color palette");
  EXPECT_EQ(ColourListText(ColourMethod::SafePalette, ColourRole::Text),
            "7F7F7F, FFE614, 0A00FF, 50821E, FFC8FF, 1D500F, 003700, 001E00");
  EXPECT_EQ(ColourListText(ColourMethod::PcOnly, ColourRole::Outline).substr(0, 35),
            "000000 (Black), 800000 (Maroon), 00");
}

} // namespace
