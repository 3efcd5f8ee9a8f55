// Language codes and the language of a file's name.
#include "core/subtitle/LanguageCodes.h"
#include "core/common/AsciiText.h"

#include <algorithm>

namespace {

struct TLanguageCodes {
  const char *twoLetter;
  const char *terminology;
  const char *bibliographic;
};

// Every ISO 639-2 language that has an ISO 639-1 code (from Debian's iso-codes).
constexpr TLanguageCodes kLanguages[] = {
    {"aa", "aar", "aar"}, {"ab", "abk", "abk"}, {"ae", "ave", "ave"}, {"af", "afr", "afr"}, {"ak", "aka", "aka"},
    {"am", "amh", "amh"}, {"an", "arg", "arg"}, {"ar", "ara", "ara"}, {"as", "asm", "asm"}, {"av", "ava", "ava"},
    {"ay", "aym", "aym"}, {"az", "aze", "aze"}, {"ba", "bak", "bak"}, {"be", "bel", "bel"}, {"bg", "bul", "bul"},
    {"bh", "bih", "bih"}, {"bi", "bis", "bis"}, {"bm", "bam", "bam"}, {"bn", "ben", "ben"}, {"bo", "bod", "tib"},
    {"br", "bre", "bre"}, {"bs", "bos", "bos"}, {"ca", "cat", "cat"}, {"ce", "che", "che"}, {"ch", "cha", "cha"},
    {"co", "cos", "cos"}, {"cr", "cre", "cre"}, {"cs", "ces", "cze"}, {"cu", "chu", "chu"}, {"cv", "chv", "chv"},
    {"cy", "cym", "wel"}, {"da", "dan", "dan"}, {"de", "deu", "ger"}, {"dv", "div", "div"}, {"dz", "dzo", "dzo"},
    {"ee", "ewe", "ewe"}, {"el", "ell", "gre"}, {"en", "eng", "eng"}, {"eo", "epo", "epo"}, {"es", "spa", "spa"},
    {"et", "est", "est"}, {"eu", "eus", "baq"}, {"fa", "fas", "per"}, {"ff", "ful", "ful"}, {"fi", "fin", "fin"},
    {"fj", "fij", "fij"}, {"fo", "fao", "fao"}, {"fr", "fra", "fre"}, {"fy", "fry", "fry"}, {"ga", "gle", "gle"},
    {"gd", "gla", "gla"}, {"gl", "glg", "glg"}, {"gn", "grn", "grn"}, {"gu", "guj", "guj"}, {"gv", "glv", "glv"},
    {"ha", "hau", "hau"}, {"he", "heb", "heb"}, {"hi", "hin", "hin"}, {"ho", "hmo", "hmo"}, {"hr", "hrv", "hrv"},
    {"ht", "hat", "hat"}, {"hu", "hun", "hun"}, {"hy", "hye", "arm"}, {"hz", "her", "her"}, {"ia", "ina", "ina"},
    {"id", "ind", "ind"}, {"ie", "ile", "ile"}, {"ig", "ibo", "ibo"}, {"ii", "iii", "iii"}, {"ik", "ipk", "ipk"},
    {"io", "ido", "ido"}, {"is", "isl", "ice"}, {"it", "ita", "ita"}, {"iu", "iku", "iku"}, {"ja", "jpn", "jpn"},
    {"jv", "jav", "jav"}, {"ka", "kat", "geo"}, {"kg", "kon", "kon"}, {"ki", "kik", "kik"}, {"kj", "kua", "kua"},
    {"kk", "kaz", "kaz"}, {"kl", "kal", "kal"}, {"km", "khm", "khm"}, {"kn", "kan", "kan"}, {"ko", "kor", "kor"},
    {"kr", "kau", "kau"}, {"ks", "kas", "kas"}, {"ku", "kur", "kur"}, {"kv", "kom", "kom"}, {"kw", "cor", "cor"},
    {"ky", "kir", "kir"}, {"la", "lat", "lat"}, {"lb", "ltz", "ltz"}, {"lg", "lug", "lug"}, {"li", "lim", "lim"},
    {"ln", "lin", "lin"}, {"lo", "lao", "lao"}, {"lt", "lit", "lit"}, {"lu", "lub", "lub"}, {"lv", "lav", "lav"},
    {"mg", "mlg", "mlg"}, {"mh", "mah", "mah"}, {"mi", "mri", "mao"}, {"mk", "mkd", "mac"}, {"ml", "mal", "mal"},
    {"mn", "mon", "mon"}, {"mr", "mar", "mar"}, {"ms", "msa", "may"}, {"mt", "mlt", "mlt"}, {"my", "mya", "bur"},
    {"na", "nau", "nau"}, {"nb", "nob", "nob"}, {"nd", "nde", "nde"}, {"ne", "nep", "nep"}, {"ng", "ndo", "ndo"},
    {"nl", "nld", "dut"}, {"nn", "nno", "nno"}, {"no", "nor", "nor"}, {"nr", "nbl", "nbl"}, {"nv", "nav", "nav"},
    {"ny", "nya", "nya"}, {"oc", "oci", "oci"}, {"oj", "oji", "oji"}, {"om", "orm", "orm"}, {"or", "ori", "ori"},
    {"os", "oss", "oss"}, {"pa", "pan", "pan"}, {"pi", "pli", "pli"}, {"pl", "pol", "pol"}, {"ps", "pus", "pus"},
    {"pt", "por", "por"}, {"qu", "que", "que"}, {"rm", "roh", "roh"}, {"rn", "run", "run"}, {"ro", "ron", "rum"},
    {"ru", "rus", "rus"}, {"rw", "kin", "kin"}, {"sa", "san", "san"}, {"sc", "srd", "srd"}, {"sd", "snd", "snd"},
    {"se", "sme", "sme"}, {"sg", "sag", "sag"}, {"si", "sin", "sin"}, {"sk", "slk", "slo"}, {"sl", "slv", "slv"},
    {"sm", "smo", "smo"}, {"sn", "sna", "sna"}, {"so", "som", "som"}, {"sq", "sqi", "alb"}, {"sr", "srp", "srp"},
    {"ss", "ssw", "ssw"}, {"st", "sot", "sot"}, {"su", "sun", "sun"}, {"sv", "swe", "swe"}, {"sw", "swa", "swa"},
    {"ta", "tam", "tam"}, {"te", "tel", "tel"}, {"tg", "tgk", "tgk"}, {"th", "tha", "tha"}, {"ti", "tir", "tir"},
    {"tk", "tuk", "tuk"}, {"tl", "tgl", "tgl"}, {"tn", "tsn", "tsn"}, {"to", "ton", "ton"}, {"tr", "tur", "tur"},
    {"ts", "tso", "tso"}, {"tt", "tat", "tat"}, {"tw", "twi", "twi"}, {"ty", "tah", "tah"}, {"ug", "uig", "uig"},
    {"uk", "ukr", "ukr"}, {"ur", "urd", "urd"}, {"uz", "uzb", "uzb"}, {"ve", "ven", "ven"}, {"vi", "vie", "vie"},
    {"vo", "vol", "vol"}, {"wa", "wln", "wln"}, {"wo", "wol", "wol"}, {"xh", "xho", "xho"}, {"yi", "yid", "yid"},
    {"yo", "yor", "yor"}, {"za", "zha", "zha"}, {"zh", "zho", "chi"}, {"zu", "zul", "zul"},
};

} // namespace

std::optional<std::string> ThreeLetterLanguageCode(std::string_view twoLetter) {
  for (const TLanguageCodes &language : kLanguages) {
    if (AsciiEqualIgnoringCase(twoLetter, language.twoLetter)) {
      return std::string(language.bibliographic);
    }
  }
  return std::nullopt;
}

std::optional<std::string> TwoLetterLanguageCode(std::string_view code) {
  if (code.size() != 2 && code.size() != 3) {
    return std::nullopt;
  }
  const std::string lower = AsciiLower(code);
  for (const TLanguageCodes &language : kLanguages) {
    if (lower == language.twoLetter || lower == language.terminology || lower == language.bibliographic) {
      return std::string(language.twoLetter);
    }
  }
  return std::nullopt;
}

TLanguageReading LanguageOfTag(std::string_view tag) {
  if (tag == kUndeterminedLanguage) {
    return {kUndeterminedLanguage, {}};
  }
  const std::string_view primary = tag.substr(0, std::min(tag.find('-'), tag.find('_')));
  const bool letters = (primary.size() == 2 || primary.size() == 3) &&
                       std::all_of(primary.begin(), primary.end(),
                                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  // The subtags after the language: letters and digits of up to eight, none empty.
  bool subtagsWellFormed = true;
  for (std::size_t at = primary.size(); at < tag.size();) {
    const std::size_t next = std::min(tag.find_first_of("-_", at + 1), tag.size());
    const std::string_view subtag = tag.substr(at + 1, next - at - 1);
    subtagsWellFormed = subtagsWellFormed && !subtag.empty() && subtag.size() <= 8 &&
                        std::all_of(subtag.begin(), subtag.end(), [](char c) {
                          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                        });
    at = next;
  }
  if (!letters || !subtagsWellFormed) {
    return {{}, "is not a language code or tag"};
  }
  if (AsciiEqualIgnoringCase(primary, "und")) {
    return {kUndeterminedLanguage, {}};
  }
  if (const std::optional<std::string> code = TwoLetterLanguageCode(primary)) {
    return {*code, {}};
  }
  return {{},
          primary.size() == 3
              ? "names no language with a two-letter ISO 639-1 code, which the results are labelled with"
              : "is no ISO 639-1 language code"};
}

std::optional<TNamedLanguage> LanguageOfFileName(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  if (slash != std::string_view::npos) {
    fileName.remove_prefix(slash + 1);
  }
  const std::size_t extension = fileName.rfind('.');
  if (extension == std::string_view::npos || extension == 0) {
    return std::nullopt;
  }
  const std::string_view stem = fileName.substr(0, extension);
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view tag = stem.substr(dot + 1);
  const std::string_view language = tag.substr(0, std::min(tag.find('-'), tag.find('_')));
  const std::optional<std::string> code = TwoLetterLanguageCode(language);
  if (!code) {
    return std::nullopt;
  }
  return TNamedLanguage{*code, std::string(tag)};
}
