// Whole-file text encodings: UTF-16 to UTF-8, the UTF-8 test and the code-page guess.
#include "core/subtitle/TextEncoding.h"

#include <memory>

#include <iconv.h>

#include <uchardet.h>

namespace {

void AppendUtf8(std::string &out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool HasHighBytes(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return true;
    }
  }
  return false;
}

// The detector's name as iconv knows it; Latin-1 guesses become Windows-1252, which holds the
// same letters and gives the bytes 0x80 to 0x9F (quotes, dashes) their meaning in subtitle files.
std::string CodePageOfGuess(const char *guess) {
  const std::string name = guess == nullptr ? std::string() : std::string(guess);
  if (name.empty() || name == "ASCII" || name == "UTF-8") {
    return {};
  }
  if (name == "ISO-8859-1" || name == "ISO-8859-15") {
    return "WINDOWS-1252";
  }
  return name;
}

} // namespace

std::optional<std::string> Utf16ToUtf8(std::string_view bytes, std::string *encodingName) {
  if (bytes.size() < 2) {
    return std::nullopt;
  }
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  bool littleEndian = false;
  if (b0 == 0xFF && b1 == 0xFE) {
    littleEndian = true;
  } else if (!(b0 == 0xFE && b1 == 0xFF)) {
    return std::nullopt;
  }
  if (encodingName != nullptr) {
    *encodingName = littleEndian ? "UTF-16LE" : "UTF-16BE";
  }
  std::string out;
  out.reserve(bytes.size());
  const auto unitAt = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return littleEndian ? (second << 8 | first) : (first << 8 | second);
  };
  std::size_t i = 2;
  while (i + 1 < bytes.size()) {
    char32_t code = unitAt(i);
    i += 2;
    if (code >= 0xD800 && code <= 0xDBFF) {
      const char32_t low = i + 1 < bytes.size() ? unitAt(i) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        code = 0xFFFD;
      }
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t size = bytes.size();
  while (i < size) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > size) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      code = code << 6 | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      return false;
    }
    i += length;
  }
  return true;
}

TTextEncoding DetectTextEncoding(std::string_view text) {
  TTextEncoding encoding;
  if (!HasHighBytes(text)) {
    return encoding;
  }
  if (IsValidUtf8(text)) {
    encoding.fileEncoding = "UTF-8";
    encoding.textEncoding = "UTF-8";
    return encoding;
  }
  const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
  std::string codePage;
  if (detector && uchardet_handle_data(detector.get(), text.data(), text.size()) == 0) {
    uchardet_data_end(detector.get());
    codePage = CodePageOfGuess(uchardet_get_charset(detector.get()));
  }
  if (!codePage.empty()) {
    // A guess that iconv cannot decode is no use.
    const iconv_t probe = iconv_open("UTF-32LE", codePage.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1)) {
      codePage.clear();
    } else {
      iconv_close(probe);
    }
  }
  encoding.guessed = codePage.empty();
  encoding.textEncoding = codePage.empty() ? "WINDOWS-1252" : codePage;
  encoding.fileEncoding = encoding.textEncoding;
  return encoding;
}
