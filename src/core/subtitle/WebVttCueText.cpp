// WebVTT cue text read as browsers read it and written as the document's markup.
#include "core/subtitle/WebVttCueText.h"

#include <array>
#include <cstdint>

#include "core/subtitle/TextEncoding.h"

namespace webvtt {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A numeric character reference's value as HTML reads it: nothing, surrogates and values past
// Unicode are U+FFFD, 0x80-0x9F are the Windows-1252 characters of those bytes.
char32_t NumericReference(std::uint32_t value) {
  static constexpr std::array<char32_t, 32> kWindows1252 = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacement;
  }
  if (value >= 0x80 && value <= 0x9F) {
    return kWindows1252[value - 0x80];
  }
  return value;
}

// The bidirectional class of a character as far as the cue's direction goes: 'L', 'R' or 0 for
// one that is no letter of either direction.
char StrongDirection(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0x200E) {
    return 'L';
  }
  if (c == 0x200F || (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
      (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF)) {
    return 'R';
  }
  // Digits, punctuation, symbols and spaces are neutral; other letters read left to right.
  if (c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) ||
      (c >= 0xFE00 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF20) || c == kReplacement) {
    return 0;
  }
  return 'L';
}

// The code point of the UTF-8 sequence at `at` and its length; a stray byte reads as itself.
std::pair<char32_t, std::size_t> Utf8At(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || at + length > text.size()) {
    return {lead, 1};
  }
  char32_t code = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return {code, length};
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The cue text's tokens in order, the open elements on a stack, as the rules build the cue's
// nodes; only what the document can show is written.
class TCueTextWriter {
public:
  explicit TCueTextWriter(bool utf8) : m_utf8(utf8) {}

  TCueText Read(std::string_view text) {
    m_text = text;
    m_result.lines.emplace_back();
    std::size_t at = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '<') {
        at = Tag(at);
      } else if (c == '&') {
        at = Reference(at);
      } else if (c == '\n') {
        EndLine();
        ++at;
      } else if (c == '\0') {
        Character(kReplacement);
        ++at;
      } else {
        at = Literal(at);
      }
    }
    m_result.rightToLeft = m_direction == 'R';
    EndLine();
    m_result.lines.pop_back();
    return std::move(m_result);
  }

private:
  enum TStyleFlag : unsigned { kItalic = 1, kBold = 2, kUnderline = 4 };

  // The element a start tag makes: the tags a cue may hold; the others make none.
  static bool IsCueElement(std::string_view name) {
    return name == "c" || name == "i" || name == "b" || name == "u" || name == "ruby" || name == "v" || name == "lang";
  }

  // The style of the open elements: a flag is on while any element of its tag is open.
  unsigned WantedStyle() const {
    return (m_openItalic > 0 ? kItalic : 0U) | (m_openBold > 0 ? kBold : 0U) | (m_openUnderline > 0 ? kUnderline : 0U);
  }

  bool InRubyText() const { return m_openRubyText > 0; }

  // The count an element adds to, so that no question about the open elements walks the stack.
  std::size_t *CountOf(std::string_view name) {
    return name == "i"    ? &m_openItalic
           : name == "b"  ? &m_openBold
           : name == "u"  ? &m_openUnderline
           : name == "rt" ? &m_openRubyText
                          : nullptr;
  }

  void Open(std::string_view name) {
    m_open.emplace_back(name);
    if (std::size_t *count = CountOf(name)) {
      ++*count;
    }
  }

  void Close() {
    if (std::size_t *count = CountOf(m_open.back())) {
      --*count;
    }
    m_open.pop_back();
  }

  // The style tags that bring the written line to `style`.
  void WriteStyle(unsigned style) {
    static constexpr struct {
      unsigned flag;
      const char *open;
      const char *close;
    } kTags[] = {{kItalic, "<i>", "</i>"}, {kBold, "<b>", "</b>"}, {kUnderline, "<u>", "</u>"}};
    std::string &line = m_result.lines.back();
    for (const auto &tag : kTags) {
      if ((m_written & tag.flag) != (style & tag.flag)) {
        line += (style & tag.flag) != 0 ? tag.open : tag.close;
      }
    }
    m_written = style;
  }

  // Where text is written: the current line in the current style; nothing inside a ruby's reading.
  std::string *Out() {
    if (InRubyText()) {
      return nullptr;
    }
    WriteStyle(WantedStyle());
    return &m_result.lines.back();
  }

  void EndLine() {
    WriteStyle(0);
    m_result.lines.emplace_back();
  }

  void NoteDirection(char32_t c) {
    if (m_direction == 0) {
      m_direction = StrongDirection(c);
    }
  }

  // A character of the cue that is not in the text as written.
  void Character(char32_t c) {
    if (c == '\n') {
      EndLine();
      return;
    }
    std::string *out = Out();
    if (out == nullptr) {
      return;
    }
    NoteDirection(c);
    if (c == '&') {
      out->append("&amp;");
    } else if (c == '<') {
      out->append("&lt;");
    } else if (c == '{') {
      out->append("&#123;");
    } else if (c == '\\') {
      out->append("&#92;");
    } else if (c == '\r') {
      out->push_back(' ');
    } else if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (m_utf8) {
      AppendUtf8(*out, c);
      m_result.addedUtf8 = true;
    } else {
      out->append("&#").append(std::to_string(static_cast<std::uint32_t>(c))).append(";");
    }
  }

  // Text as written, up to the next character the rules read otherwise.
  std::size_t Literal(std::size_t at) {
    std::string *out = Out();
    const std::string_view text = m_text;
    while (at < text.size() && text[at] != '<' && text[at] != '&' && text[at] != '\n' && text[at] != '\0') {
      const char c = text[at];
      if (m_utf8 && static_cast<unsigned char>(c) >= 0x80) {
        const auto [code, length] = Utf8At(text, at);
        NoteDirection(code);
        if (out != nullptr) {
          out->append(text.substr(at, length));
        }
        at += length;
        continue;
      }
      NoteDirection(static_cast<unsigned char>(c));
      const bool code =
          c == '{' && at + 1 < text.size() &&
          (text[at + 1] == '\\' || (at + 2 < text.size() && IsAsciiLetter(text[at + 1]) && text[at + 2] == ':'));
      if (out == nullptr) {
      } else if (code) {
        // A brace that the markup reading would take for a code is text in a cue.
        out->append("&#123;");
      } else if (c == '\\' && at + 1 < text.size() && text[at + 1] == 'h') {
        out->append("&#92;");
      } else {
        out->push_back(c);
      }
      ++at;
    }
    return at;
  }

  // A character reference at `at`: &amp; &lt; &gt; &lrm; &rlm; &nbsp; or &#N; &#xH; (the ";" of a
  // numeric one may be missing); any other "&" is text.
  std::size_t Reference(std::size_t at) {
    const std::string_view text = m_text;
    if (at + 2 < text.size() && text[at + 1] == '#') {
      std::size_t digits = at + 2;
      const bool hex = text[digits] == 'x' || text[digits] == 'X';
      digits += hex ? 1 : 0;
      std::size_t end = digits;
      std::uint32_t value = 0;
      while (end < text.size() && (hex ? IsHexDigit(text[end]) : IsDigit(text[end]))) {
        const char d = text[end];
        const std::uint32_t digit = IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10;
        // Past Unicode the value stays past it, however many digits follow.
        value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + digit;
        ++end;
      }
      if (end > digits) {
        Character(NumericReference(value));
        return end < text.size() && text[end] == ';' ? end + 1 : end;
      }
    }
    static constexpr struct {
      std::string_view name;
      char32_t character;
    } kNamed[] = {{"&amp;", '&'},    {"&lt;", '<'},     {"&gt;", '>'},
                  {"&lrm;", 0x200E}, {"&rlm;", 0x200F}, {"&nbsp;", 0x00A0}};
    for (const auto &named : kNamed) {
      if (text.substr(at, named.name.size()) == named.name) {
        Character(named.character);
        return at + named.name.size();
      }
    }
    Character('&');
    return at + 1;
  }

  // A tag at `at`, up to its ">" or the end of the cue text: start and end tags of the cue's
  // elements open and close them, timestamps and everything else only go.
  std::size_t Tag(std::size_t at) {
    const std::string_view text = m_text;
    const std::size_t close = text.find('>', at + 1);
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    const std::string_view tag = text.substr(at + 1, end - at - 1);
    const std::size_t next = close == std::string_view::npos ? text.size() : close + 1;
    if (tag.empty() || IsDigit(tag.front())) {
      return next;
    }
    if (tag.front() == '/') {
      const std::string_view name = tag.substr(1);
      if (!m_open.empty() && m_open.back() == name) {
        Close();
      } else if (name == "ruby" && !m_open.empty() && m_open.back() == "rt") {
        Close();
        if (!m_open.empty() && m_open.back() == "ruby") {
          Close();
        }
      }
      return next;
    }
    const std::string_view name = tag.substr(0, tag.find_first_of("\t\n\f ."));
    if (IsCueElement(name) || (name == "rt" && !m_open.empty() && m_open.back() == "ruby")) {
      Open(name);
    }
    return next;
  }

  bool m_utf8;
  std::string_view m_text;
  TCueText m_result;
  std::vector<std::string> m_open;
  std::size_t m_openItalic = 0;
  std::size_t m_openBold = 0;
  std::size_t m_openUnderline = 0;
  std::size_t m_openRubyText = 0;
  unsigned m_written = 0; // the style tags open on the line written so far
  char m_direction = 0;
};

} // namespace

TCueText ReadCueText(std::string_view text, bool utf8) {
  return TCueTextWriter(utf8).Read(text);
}

} // namespace webvtt
