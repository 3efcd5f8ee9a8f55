// Language codes: ISO 639-1 (two letters) and ISO 639-2 (three letters, terminology and
// bibliographic forms), and the language a subtitle file's name gives ("film.en.srt").
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The two-letter code of an ISO 639-1 code or an ISO 639-2 code of a language that has one
// ("fre", "fra" and "fr" all give "fr"), in any case; nothing for anything else.
std::optional<std::string> TwoLetterLanguageCode(std::string_view code);

// The ISO 639-2 bibliographic code of a two-letter code ("fr" gives "fre", "de" "ger"), in any
// case; nothing for a code the table does not hold.
std::optional<std::string> ThreeLetterLanguageCode(std::string_view twoLetter);

// The language of a track that nothing names, as a VobSub index writes it ("id: --"): players
// and muxers show it as undetermined (BDN scripts write "und").
constexpr const char *kUndeterminedLanguage = "--";

// The language a code or tag names, as the two-letter code the results are written with:
// ISO 639-1 or ISO 639-2 codes in any case ("EN", "eng", "fre") and BCP 47 tags, whose primary
// language subtag counts ("pt-BR", "zh-Hant-TW", also with "_": "en_US"); "und" (ISO 639-2's
// undetermined) and "--" give kUndeterminedLanguage.
struct TLanguageReading {
  std::string code;   // two lower-case letters or kUndeterminedLanguage; empty when refused
  std::string reason; // why it was refused: "not a language code", "has no two-letter code"
};
TLanguageReading LanguageOfTag(std::string_view tag);

// The language a file's name gives: the code just before its extension, with a region after a
// hyphen or underscore left aside ("film.en.srt", "film.fre.srt", "film.pt-BR.srt").
struct TNamedLanguage {
  std::string code; // two letters, lower case
  std::string tag;  // as the name writes it: "fre", "pt-BR"
};
std::optional<TNamedLanguage> LanguageOfFileName(std::string_view fileName);
