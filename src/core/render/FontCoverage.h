// Which characters the installed fonts can draw at all (fontconfig), and which Debian package
// brings a font for one they cannot.
#pragma once

#include <string>

#include <QString>

// True when some installed font has a glyph for the character. Safe on any thread; the fonts
// are looked at once, the first time.
bool AnyInstalledFontHas(char32_t codePoint);
// The first character of the text that no installed font can draw, 0 when they can all be
// drawn; controls and white space (drawn as nothing, or as a box on purpose) are not counted.
char32_t FirstUndrawableCharacter(const QString &text);
// The Debian package whose fonts cover the character's script.
std::string FontPackageFor(char32_t codePoint);
// "U+4E2D '中'".
std::string QuotedCharacter(char32_t codePoint);
// What a message says of such a character: "has a character no installed font can draw, U+4E2D
// '中'; the Debian package fonts-noto-cjk brings a font for it".
std::string UndrawableCharacterText(char32_t codePoint);
