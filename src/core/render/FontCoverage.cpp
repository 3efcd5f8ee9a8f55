// The characters of every installed font, gathered once from fontconfig.
#include "core/render/FontCoverage.h"

#include <QList>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <vector>

namespace {

// Every character some installed font has a glyph for, one bit each, gathered from fontconfig
// once (its own sets are let go at once: their pages are kept as offsets, which leak checkers
// cannot follow).
const std::vector<bool> &InstalledCharacters() {
  static const std::vector<bool> characters = [] {
    std::vector<bool> has(0x110000, false);
    FcPattern *all = FcPatternCreate();
    FcObjectSet *wanted = FcObjectSetBuild(FC_CHARSET, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, all, wanted);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
      FcCharSet *font = nullptr;
      if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &font) != FcResultMatch) {
        continue;
      }
      FcChar32 map[FC_CHARSET_MAP_SIZE];
      FcChar32 next = 0;
      for (FcChar32 base = FcCharSetFirstPage(font, map, &next); base != FC_CHARSET_DONE;
           base = FcCharSetNextPage(font, map, &next)) {
        for (FcChar32 word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
          for (FcChar32 bit = 0; bit < 32 && map[word] != 0; ++bit) {
            const FcChar32 c = base + word * 32 + bit;
            if ((map[word] >> bit) & 1U && c < has.size()) {
              has[c] = true;
            }
          }
        }
      }
    }
    if (fonts != nullptr) {
      FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(all);
    return has;
  }();
  return characters;
}

bool IsDrawnAsNothing(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F);
}

} // namespace

bool AnyInstalledFontHas(char32_t codePoint) {
  const std::vector<bool> &characters = InstalledCharacters();
  return codePoint < characters.size() && characters[codePoint];
}

char32_t FirstUndrawableCharacter(const QString &text) {
  for (const char32_t codePoint : text.toUcs4()) {
    if (codePoint == U' ' || IsDrawnAsNothing(codePoint)) {
      continue;
    }
    if (!AnyInstalledFontHas(codePoint)) {
      return codePoint;
    }
  }
  return 0;
}

std::string FontPackageFor(char32_t c) {
  // East Asian scripts: CJK ideographs and their radicals, kana, Hangul, Bopomofo, the full-width
  // forms.
  if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3000 && c <= 0x9FFF) ||
      (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF)) {
    return "fonts-noto-cjk";
  }
  // Pictographs and emoji.
  if ((c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF)) {
    return "fonts-noto-color-emoji";
  }
  // Every other script subtitles are written in (Arabic, Hebrew, Thai, the Indic scripts,
  // Ethiopic, Armenian, Georgian...): Noto's core set.
  return "fonts-noto-core";
}

std::string QuotedCharacter(char32_t codePoint) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
  return std::string(code) + " '" + QString::fromUcs4(&codePoint, 1).toStdString() + "'";
}

std::string UndrawableCharacterText(char32_t codePoint) {
  return "has a character no installed font can draw, " + QuotedCharacter(codePoint) + "; the Debian package " +
         FontPackageFor(codePoint) + " brings a font for it";
}
