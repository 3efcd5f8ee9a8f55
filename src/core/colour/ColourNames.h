// Colours as people write them: six hex digits with or without "#", or a CSS colour name.
#pragma once

#include <optional>
#include <string_view>

#include "core/colour/ColourConversions.h"

// "FFFFFF", "#ffffff" or a CSS colour name in any case ("white", "DarkSlateGray"); nothing for
// any other text (three-digit and alpha forms, "transparent").
std::optional<TColor> ColourFromText(std::string_view text);
