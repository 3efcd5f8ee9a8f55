// 8-bit subtitle text to Unicode by the code page of the chosen charset (iconv).
#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QFont;

// Decodes the bytes in the charset's code page. Bytes the code page cannot decode become
// U+FFFD; decoding never fails. DEFAULT: in the file's textEncoding when one is known (see
// TTextEncoding), else valid UTF-8 as UTF-8 and anything else as Windows-1252. A file in UTF-8
// reads as UTF-8 under every single-byte charset too (not SYMBOL and not the East Asian
// multi-byte ones). SYMBOL: each byte becomes U+F000 + byte where symbolFont has that glyph, else
// the Latin-1 character of the byte; without a font (nullptr) SYMBOL reads as Latin-1.
QString DecodeSubtitleText(const std::string &bytes, std::uint8_t charset, const QFont *symbolFont = nullptr,
                           const std::string &textEncoding = {});

// Decodes with an iconv code page name ("CP1252"); undecodable bytes become U+FFFD.
// Throws TFormatError when iconv does not know the name.
QString DecodeWithIconv(const std::string &bytes, const char *iconvName);
