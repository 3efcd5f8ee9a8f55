// Whole-file text encodings: UTF-16 to UTF-8, the UTF-8 test and the code-page guess.
#include "core/subtitle/TextEncoding.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <iconv.h>

#include <uchardet.h>

namespace {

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

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// UTF-16 code units from `from` on as UTF-8: an odd last byte is dropped, an unpaired surrogate
// becomes U+FFFD.
std::string Utf16UnitsToUtf8(std::string_view bytes, std::size_t from, bool littleEndian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unitAt = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return littleEndian ? (second << 8 | first) : (first << 8 | second);
  };
  std::size_t i = from;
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

// UTF-32 code units from `from` on as UTF-8: a short last unit is dropped, a surrogate or a value
// above U+10FFFF becomes U+FFFD.
std::string Utf32UnitsToUtf8(std::string_view bytes, std::size_t from, bool littleEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = from; i + 3 < bytes.size(); i += 4) {
    char32_t code = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[i + (littleEndian ? 3 - k : k)]);
      code = code << 8 | byte;
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

// UTF-16 and UTF-32 without a byte order mark, told by where their zero bytes fall: subtitle text
// is mostly digits, punctuation and Latin letters, whose high bytes are zero, while 8-bit text
// has no zero byte at all. Empty for anything else.
std::string EncodingOfZeroBytes(std::string_view bytes) {
  constexpr std::size_t kLooked = 1 << 16;
  const std::size_t size = std::min(bytes.size(), kLooked) & ~std::size_t{3};
  if (size < 4) {
    return {};
  }
  std::size_t zeros[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < size; ++i) {
    zeros[i % 4] += bytes[i] == '\0';
  }
  const std::size_t each = size / 4;
  if (zeros[2] == each && zeros[3] == each && zeros[0] < each / 2) {
    return "UTF-32LE";
  }
  if (zeros[0] == each && zeros[1] == each && zeros[3] < each / 2) {
    return "UTF-32BE";
  }
  const std::size_t even = zeros[0] + zeros[2];
  const std::size_t odd = zeros[1] + zeros[3];
  if (odd * 4 >= 2 * each && even * 8 <= odd) {
    return "UTF-16LE";
  }
  if (even * 4 >= 2 * each && odd * 8 <= even) {
    return "UTF-16BE";
  }
  return {};
}

std::string ConvertUnicode(std::string_view bytes, std::size_t from, const std::string &encoding) {
  const bool littleEndian = encoding.back() == 'E' && encoding[encoding.size() - 2] == 'L';
  return encoding.starts_with("UTF-32") ? Utf32UnitsToUtf8(bytes, from, littleEndian)
                                        : Utf16UnitsToUtf8(bytes, from, littleEndian);
}

// The length of the well-formed UTF-8 sequence at `at` (a lead byte above 127), 0 when there is
// none there.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  return length > 0 && at + length <= bytes.size() && IsValidUtf8(bytes.substr(at, length)) ? length : 0;
}

// Multi-byte code pages, whose characters are not single bytes; a stray line is never read so.
bool IsSingleByteCodePage(const std::string &name) {
  for (const char *multiByte : {"SHIFT_JIS", "EUC-", "GB", "BIG5", "ISO-2022", "UTF-", "HZ", "UHC", "JOHAB", "CP949",
                                "CP932", "CP936", "CP950"}) {
    if (name.starts_with(multiByte)) {
      return false;
    }
  }
  return !name.empty();
}

// The code page the detector names for these bytes when iconv knows it, else empty.
std::string GuessCodePage(std::string_view text) {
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
  return codePage;
}

// Appends bytes of a single-byte code page as UTF-8; a byte the code page leaves undefined
// becomes U+FFFD.
void AppendCodePageAsUtf8(std::string &out, std::string_view bytes, iconv_t toUtf8) {
  for (char byte : bytes) {
    if (static_cast<unsigned char>(byte) < 0x80) {
      out += byte;
      continue;
    }
    char in[1] = {byte};
    char *inPtr = in;
    std::size_t inLeft = 1;
    char converted[8];
    char *outPtr = converted;
    std::size_t outLeft = sizeof converted;
    iconv(toUtf8, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toUtf8, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      AppendUtf8(out, 0xFFFD);
    } else {
      out.append(converted, sizeof converted - outLeft);
    }
  }
}

struct TLineSpan {
  std::size_t begin = 0;
  std::size_t end = 0;      // the line without its line end
  std::size_t nextLine = 0; // after its line end
};

// The lines of 8-bit text as TLineCursor splits them: LF, CR LF and a lone CR end a line.
std::vector<TLineSpan> LineSpans(std::string_view text) {
  std::vector<TLineSpan> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
      ++end;
    }
    std::size_t next = end;
    if (next < text.size()) {
      next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    }
    lines.push_back({at, end, next});
    at = next;
  }
  return lines;
}

// UTF-8 text whose stray lines are not UTF-8: each such line read in a single-byte code page, the
// one the detector finds likeliest for all of them together (Windows-1252, the code page most
// such lines are in, when it names none or has too little to go on). A
// line without any UTF-8 sequence is read whole in the code page; in a line that has some, only
// the bytes outside them are.
std::string MendUtf8(std::string_view text, TTextEncoding &encoding) {
  const std::vector<TLineSpan> lines = LineSpans(text);
  std::string strayBytes;
  std::vector<std::size_t> stray;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (!IsValidUtf8(line)) {
      stray.push_back(i);
      strayBytes.append(line);
      strayBytes += '\n';
    }
  }
  // A few letters do not tell one code page from another (the detector then names any of the
  // Latin ones at random), so the detector is asked only when there are enough of them; a line
  // of Cyrillic or Greek has.
  constexpr std::size_t kFewestBytesToGuess = 16;
  const auto highBytes = static_cast<std::size_t>(std::count_if(
      strayBytes.begin(), strayBytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  std::string codePage = highBytes >= kFewestBytesToGuess ? GuessCodePage(strayBytes) : std::string();
  if (!IsSingleByteCodePage(codePage)) {
    codePage = "WINDOWS-1252";
  }
  const std::unique_ptr<void, int (*)(iconv_t)> toUtf8(iconv_open("UTF-8", codePage.c_str()), iconv_close);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t copied = 0;
  for (const std::size_t index : stray) {
    const TLineSpan &span = lines[index];
    out.append(text.substr(copied, span.begin - copied));
    const std::string_view line = text.substr(span.begin, span.end - span.begin);
    bool hasUtf8 = false;
    for (std::size_t at = 0; at < line.size() && !hasUtf8; ++at) {
      hasUtf8 = Utf8SequenceAt(line, at) > 0;
    }
    std::size_t at = 0;
    while (at < line.size()) {
      const std::size_t sequence = hasUtf8 ? Utf8SequenceAt(line, at) : 0;
      if (sequence > 0) {
        out.append(line.substr(at, sequence));
        at += sequence;
      } else {
        AppendCodePageAsUtf8(out, line.substr(at, 1), toUtf8.get());
        ++at;
      }
    }
    copied = span.end;
    encoding.mendedLines.push_back(index + 1);
  }
  out.append(text.substr(copied));
  encoding.mendCodePage = codePage;
  return out;
}

// Lines with bytes above 127 that are well-formed UTF-8, and lines that are not.
struct TUtf8LineCount {
  std::size_t utf8 = 0;
  std::size_t other = 0;
};
TUtf8LineCount CountUtf8Lines(std::string_view text) {
  TUtf8LineCount count;
  for (const TLineSpan &span : LineSpans(text)) {
    const std::string_view line = text.substr(span.begin, span.end - span.begin);
    if (!HasHighBytes(line)) {
      continue;
    }
    ++(IsValidUtf8(line) ? count.utf8 : count.other);
  }
  return count;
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
  return Utf16UnitsToUtf8(bytes, 2, littleEndian);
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
  const std::string codePage = GuessCodePage(text);
  encoding.guessed = codePage.empty();
  encoding.textEncoding = codePage.empty() ? "WINDOWS-1252" : codePage;
  encoding.fileEncoding = encoding.textEncoding;
  return encoding;
}

std::string_view TDecodedText::View(std::string_view fileBytes) const {
  if (converted) {
    return *converted;
  }
  return fileBytes.starts_with(kUtf8Bom) ? fileBytes.substr(kUtf8Bom.size()) : fileBytes;
}

TDecodedText DecodeFileText(std::string_view bytes) {
  TDecodedText decoded;
  TTextEncoding &encoding = decoded.encoding;
  struct TMark {
    std::string_view bytes;
    const char *encoding;
  };
  // UTF-32LE's mark begins like UTF-16LE's, so it is looked for first.
  constexpr TMark kMarks[] = {{std::string_view("\xFF\xFE\0\0", 4), "UTF-32LE"},
                              {std::string_view("\0\0\xFE\xFF", 4), "UTF-32BE"},
                              {"\xFF\xFE", "UTF-16LE"},
                              {"\xFE\xFF", "UTF-16BE"}};
  for (const TMark &mark : kMarks) {
    if (bytes.starts_with(mark.bytes)) {
      encoding.fileEncoding = mark.encoding;
      encoding.textEncoding = "UTF-8";
      encoding.toldBy = "byte order mark";
      decoded.converted = ConvertUnicode(bytes, mark.bytes.size(), mark.encoding);
      return decoded;
    }
  }
  const bool utf8Mark = bytes.starts_with(kUtf8Bom);
  if (!utf8Mark) {
    const std::string unicode = EncodingOfZeroBytes(bytes);
    if (!unicode.empty()) {
      encoding.fileEncoding = unicode;
      encoding.textEncoding = "UTF-8";
      encoding.toldBy = "zero bytes";
      decoded.converted = ConvertUnicode(bytes, 0, unicode);
      return decoded;
    }
  }
  const std::string_view text = utf8Mark ? bytes.substr(kUtf8Bom.size()) : bytes;
  if (!HasHighBytes(text) || IsValidUtf8(text)) {
    encoding = DetectTextEncoding(text);
  } else {
    // A file that says it is UTF-8, or whose lines are mostly UTF-8, is UTF-8 with stray lines;
    // a few lines that merely happen to be valid UTF-8 do not make a code-page file UTF-8.
    const TUtf8LineCount lines = CountUtf8Lines(text);
    if (utf8Mark || (lines.utf8 > 0 && lines.utf8 * 10 >= lines.other)) {
      decoded.converted = MendUtf8(text, encoding);
      encoding.fileEncoding = "UTF-8";
      encoding.textEncoding = "UTF-8";
    } else {
      encoding = DetectTextEncoding(text);
    }
  }
  if (utf8Mark) {
    encoding.toldBy = "byte order mark";
    encoding.fileEncoding = "UTF-8";
    encoding.textEncoding = "UTF-8";
  }
  return decoded;
}
