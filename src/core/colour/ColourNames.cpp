// Colours named by hex digits or by their CSS names.
#include "core/colour/ColourNames.h"

#include <QColor>
#include <QString>

#include <algorithm>

#include "core/colour/ColourModel.h"
#include "core/common/AsciiText.h"

std::optional<TColor> ColourFromText(std::string_view text) {
  if (!text.empty() && text.front() == '#') {
    text.remove_prefix(1);
    return ParseRRGGBB(std::string(text));
  }
  if (std::optional<TColor> hex = ParseRRGGBB(std::string(text))) {
    return hex;
  }
  // The CSS names are the SVG colour names Qt knows; "transparent" is no colour to draw in.
  const std::string name = AsciiLower(text);
  if (name.empty() || name == "transparent" ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    return std::nullopt;
  }
  const QColor colour = QColor::fromString(QString::fromStdString(name));
  if (!colour.isValid()) {
    return std::nullopt;
  }
  return ColorFromRGB(colour.red(), colour.green(), colour.blue());
}
