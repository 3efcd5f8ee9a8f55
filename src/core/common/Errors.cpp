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

int StrToInt(const std::string &text) {
  auto fail = [&]() -> TConvertError { return TConvertError("'" + text + "' is not a valid integer value"); };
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
