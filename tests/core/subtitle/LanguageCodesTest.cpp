// The language a subtitle file's name gives.
#include <gtest/gtest.h>

#include "core/subtitle/LanguageCodes.h"

namespace {

TEST(LanguageCodes, TheCodeBeforeTheExtensionGivesTheLanguage) {
  const struct {
    const char *name;
    const char *code; // "" for none
    const char *tag;
  } cases[] = {
      {"film.en.srt", "en", "en"},
      {"/films/Film Name (1999).fre.srt", "fr", "fre"}, // bibliographic form
      {"film.fra.srt", "fr", "fra"},                    // terminology form
      {"film.pt-BR.srt", "pt", "pt-BR"},
      {"film.zh_TW.ass", "zh", "zh_TW"},
      {"film.EN.srt", "en", "EN"},
      {"film.ger.sub", "de", "ger"},
      {"film.srt", "", ""},
      {"film.hd.srt", "", ""},   // not a language
      {"film.2019.srt", "", ""}, // a year
      {"en.srt", "", ""},        // the whole name is no code before an extension
      {"film.en", "", ""},       // the code is the extension
      {"/dir.en/film.srt", "", ""},
      {"film.engl.srt", "", ""},
  };
  for (const auto &c : cases) {
    const std::optional<TNamedLanguage> named = LanguageOfFileName(c.name);
    if (*c.code == '\0') {
      EXPECT_FALSE(named.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(named.has_value()) << c.name;
    EXPECT_EQ(named->code, c.code) << c.name;
    EXPECT_EQ(named->tag, c.tag) << c.name;
  }
  EXPECT_EQ(TwoLetterLanguageCode("gre"), "el");
  EXPECT_EQ(TwoLetterLanguageCode("ell"), "el");
  EXPECT_FALSE(TwoLetterLanguageCode("xx").has_value());
}

} // namespace
