// Text put into the XML scripts the writers make (attribute values and element text).
#pragma once

#include <string>
#include <string_view>

// The text with &, <, >, " and ' written as the XML entities, so that it stays one value
// whatever it holds.
inline std::string XmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    default:
      out += c;
    }
  }
  return out;
}
