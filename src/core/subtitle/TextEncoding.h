// The text encoding of a whole subtitle file: a byte order mark obeyed, UTF-16 and UTF-32 turned
// into UTF-8, UTF-8 recognised (with stray lines of a code page mended), and the code page of
// other 8-bit text guessed once per file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the document's 8-bit texts are and how the file held them.
struct TTextEncoding {
  // The encoding of the file as told to the user: "ASCII", "UTF-8", "UTF-16LE", "UTF-16BE" or a
  // code page ("WINDOWS-1251").
  std::string fileEncoding = "ASCII";
  // The encoding the document's texts are in now, as iconv names it: "UTF-8" (also for UTF-16
  // files, which are read as UTF-8), a code page, or empty for text of ASCII bytes only, which
  // every charset reads alike.
  std::string textEncoding;
  // True when the code page was a fallback because no guess could be made.
  bool guessed = false;
  // How the encoding was told: "byte order mark", "zero bytes" (UTF-16 or UTF-32 without a
  // mark), or empty when it was read from the text itself.
  std::string toldBy;
  // Lines (1-based) of a UTF-8 file that were not UTF-8 and were read in mendCodePage instead.
  std::vector<std::size_t> mendedLines;
  std::string mendCodePage;
};

// The text of a subtitle file ready for the readers: 8-bit text in encoding.textEncoding, line
// for line as the file holds it.
struct TDecodedText {
  TTextEncoding encoding;
  // The file's text after conversion; nothing when the file's own bytes (after a UTF-8 byte
  // order mark) are the text.
  std::optional<std::string> converted;
  std::string_view View(std::string_view fileBytes) const;
};

// Decides the encoding of a whole file and converts what must be converted to UTF-8: a byte
// order mark decides (UTF-8, UTF-16 or UTF-32, either byte order); without one, UTF-32 and
// UTF-16 are told by their zero bytes; 8-bit text is ASCII, UTF-8, a code page for the whole
// file (DetectTextEncoding), or UTF-8 whose lines that are not UTF-8 are read in their most likely
// single-byte code page (mendedLines).
TDecodedText DecodeFileText(std::string_view bytes);

// The bytes of a file that starts with a UTF-16 byte order mark, as UTF-8 without the mark;
// nothing for any other file. An odd last byte is dropped, an unpaired surrogate becomes U+FFFD.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, std::string *encodingName = nullptr);

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Decides the encoding of 8-bit file text from all of it: ASCII when no byte is above 127, UTF-8
// when it is valid UTF-8, else the code page the detector names, Windows-1252 when it names none.
TTextEncoding DetectTextEncoding(std::string_view text);

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string &out, char32_t code);
