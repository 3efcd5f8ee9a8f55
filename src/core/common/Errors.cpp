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

namespace {

// The length of the UTF-8 sequence starting at text[at], 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

void AppendHex(std::string &out, const char *prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out += kDigits[(value >> shift) & 0xF];
  }
}

} // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      if (c == '\n' || (c >= 0x20 && c != 0x7F)) {
        out += static_cast<char>(c);
      } else if (c == '\t') {
        out += "\\t";
      } else {
        AppendHex(out, "\\x", c, 2);
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
      if (c <= 0x9F) {
        AppendHex(out, "\\x", c, 2); // a lone byte some terminals take as a C1 control
      } else {
        out += static_cast<char>(c);
      }
      ++at;
      continue;
    }
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      AppendHex(out, "\\u", static_cast<unsigned char>(text[at + 1]), 4);
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

std::string EscapeFileName(std::string_view name) {
  std::string out;
  for (const char c : EscapeControlCharacters(name)) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string FileNamePrefix(const std::string &file) {
  return file.empty() ? std::string() : EscapeFileName(file) + ": ";
}

std::string PlacedText(const TErrorPlace &place, const std::string &text, const std::string &reason) {
  std::string result = FileNamePrefix(place.file);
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
