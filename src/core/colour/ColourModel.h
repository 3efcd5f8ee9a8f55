// The four colour methods, their colour lists and defaults, and the colour choice the job reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/colour/ColourConversions.h"

// How the palette of the produced index is written (the four radio buttons of the Colors window).
enum class ColourMethod {
  PcOnly,      // RadioButtonPC: "PC ONLY", index left as the converter wrote it
  DvdOnly,     // RadioButtonDVD: "DVD ONLY", palette line in YCrCb
  TwoPalettes, // RadioButtonPCDVD1: YCrCb palette line plus RGB custom colours (the start method)
  SafePalette, // RadioButtonPCDVD2: safe colour list, index left as written
};

// The three colour boxes.
enum class ColourRole { Text, Antialias, Outline };

// One entry of a colour list: its value and the name shown beside its swatch.
struct NamedColour {
  TColor Value = 0;
  std::string Name;
};

// The 14 standard colours (Maroon .. White; no black, no pure blue).
const std::vector<NamedColour> &StandardColours();
// The 8 safe colours, named by their RRGGBB text.
const std::vector<NamedColour> &SafeColours();

// The entries of one colour box under a method: the safe list for SafePalette, otherwise the
// standard list, with Black first for the Outline box (15 entries).
std::vector<NamedColour> ColourList(ColourMethod method, ColourRole role);
// Index of the entry a box selects when the method is chosen (Text 13, Antialias 6, Outline 0;
// safe: 1, 0, 7).
int DefaultColourIndex(ColourMethod method, ColourRole role);
TColor DefaultColour(ColourMethod method, ColourRole role);
inline TColor DefaultTextColor(ColourMethod method) {
  return DefaultColour(method, ColourRole::Text);
}
inline TColor DefaultAntialiasColor(ColourMethod method) {
  return DefaultColour(method, ColourRole::Antialias);
}
inline TColor DefaultOutlineColor(ColourMethod method) {
  return DefaultColour(method, ColourRole::Outline);
}

// RRGGBB text (either case) to a colour value; none unless exactly six hex digits.
std::optional<TColor> ParseRRGGBB(const std::string &text);
// The colour of a box's list whose RRGGBB text (six hex digits, either case) is rrggbb; none
// when the text is malformed or the colour is not in the list.
std::optional<TColor> FindColour(ColourMethod method, ColourRole role, const std::string &rrggbb);
// The list as shown in a refusal: "800000 (Maroon), 008000 (Green), ...".
std::string ColourListText(ColourMethod method, ColourRole role);

// Command-line names: "pc", "dvd", "two-palettes", "safe".
std::optional<ColourMethod> ColourMethodFromName(const std::string &name);
std::string ColourMethodName(ColourMethod method);
// The radio button caption of a method ("PC + DVD By using two palettes (recommended)").
std::string ColourMethodCaption(ColourMethod method);

// The colour choice as the generation job reads it: once when it writes the palette file and
// again at the index rewrite. The Colors window implements it; the CLI uses TFixedColourChoice.
class IColourChoice {
public:
  virtual ~IColourChoice() = default;
  virtual ColourMethod Method() const = 0;
  virtual TColor TextColor() const = 0;
  virtual TColor AntialiasColor() const = 0;
  virtual TColor OutlineColor() const = 0;
};

// A choice fixed at construction (command line, tests). By default the start choice:
// two palettes, White, Gray, Black.
class TFixedColourChoice : public IColourChoice {
public:
  TFixedColourChoice() : TFixedColourChoice(ColourMethod::TwoPalettes) {}
  // The method with its default colours.
  explicit TFixedColourChoice(ColourMethod method)
      : m_method(method), m_text(DefaultTextColor(method)), m_antialias(DefaultAntialiasColor(method)),
        m_outline(DefaultOutlineColor(method)) {}
  TFixedColourChoice(ColourMethod method, TColor text, TColor antialias, TColor outline)
      : m_method(method), m_text(text), m_antialias(antialias), m_outline(outline) {}
  ColourMethod Method() const override { return m_method; }
  TColor TextColor() const override { return m_text; }
  TColor AntialiasColor() const override { return m_antialias; }
  TColor OutlineColor() const override { return m_outline; }

private:
  ColourMethod m_method;
  TColor m_text;
  TColor m_antialias;
  TColor m_outline;
};
