// What becomes of subtitle markup when an entry is measured and drawn (no Qt, so that the render
// settings stay plain data).
#pragma once

#include <string>

// Keep: the text is drawn as it stands. Strip: tags (<i>, <font ...>), brace codes ({\an8},
// {y:i}) go and entities (&amp;, &nbsp;, &#233;) become their characters. Honour: as Strip, and
// italic, bold and underline tags style their runs; {\an7}, {\an8} and {\an9} put the entry at the
// top of the frame.
enum class TMarkupMode { Keep, Strip, Honour };

// The mode of a name: "strip", "keep" or "honour"; false for any other name.
bool MarkupModeFromName(const std::string &name, TMarkupMode &mode);
