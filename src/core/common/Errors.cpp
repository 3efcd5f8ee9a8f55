// Error-box text and the string-to-integer conversion shared by every reader.
#include "core/common/Errors.h"

#include <cctype>
#include <limits>

std::string ErrorBoxText(const std::string &message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

std::string NotAnIntegerText(const std::string &text) {
  return "'" + text + "' is not a valid integer value";
}

std::string CutForMessage(const std::string &text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) {
    return text;
  }
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end; // not inside a UTF-8 sequence
  }
  return text.substr(0, end) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string PlacedText(const TErrorPlace &place, const std::string &text, const std::string &reason) {
  std::string result;
  if (!place.file.empty()) {
    result += place.file + ": ";
  }
  if (place.line > 0) {
    result += "line " + std::to_string(place.line) + ": ";
  } else if (place.entry > 0) {
    result += "entry " + std::to_string(place.entry) + (place.when.empty() ? "" : " (" + place.when + ")") + ": ";
  }
  result += text;
  if (!reason.empty()) {
    result += ": " + reason;
  }
  return result;
}

int StrToInt(const std::string &text) {
  auto fail = [&]() -> TConvertError {
    return TConvertError(NotAnIntegerText(text), TErrorPlace(), {}, NotAnIntegerText(CutForMessage(text)));
  };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) {
    throw fail();
  }
  long long value = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isdigit(c)) {
      throw fail();
    }
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) {
      throw fail();
    }
  }
  if (negative) {
    value = -value;
  }
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
    throw fail();
  }
  return static_cast<int>(value);
}
