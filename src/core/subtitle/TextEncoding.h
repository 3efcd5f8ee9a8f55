// The text encoding of a whole subtitle file: UTF-16 turned into UTF-8, UTF-8 recognised, and the
// code page of other 8-bit text guessed once per file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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
};

// The bytes of a file that starts with a UTF-16 byte order mark, as UTF-8 without the mark;
// nothing for any other file. An odd last byte is dropped, an unpaired surrogate becomes U+FFFD.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, std::string *encodingName = nullptr);

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Decides the encoding of 8-bit file text from all of it: ASCII when no byte is above 127, UTF-8
// when it is valid UTF-8, else the code page the detector names, Windows-1252 when it names none.
TTextEncoding DetectTextEncoding(std::string_view text);
