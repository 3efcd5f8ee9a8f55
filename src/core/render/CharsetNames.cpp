// Charset names looked up in the list, among the code pages' names and in iconv.
#include "core/render/CharsetNames.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "core/common/AsciiText.h"
#include "core/render/NameTables.h"

namespace {

// The letters and digits of a name, in lower case: "Windows-1253", "windows_1253" and
// "WINDOWS1253" compare alike.
std::string Folded(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      folded += AsciiLower(c);
    }
  }
  return folded;
}

struct TCharsetAlias {
  const char *folded; // as Folded writes it
  const char *listName;
};

// Names of the list charsets' code pages (and of encodings those code pages read alike: ISO-8859-1
// is Windows-1252 without its printable 0x80..0x9F, ISO-8859-9 Windows-1254 without them, TIS-620
// Windows-874 without them).
constexpr TCharsetAlias kAliases[] = {
    {"windows1252", "ANSI"},
    {"cp1252", "ANSI"},
    {"1252", "ANSI"},
    {"iso88591", "ANSI"},
    {"latin1", "ANSI"},
    {"l1", "ANSI"},
    {"ascii", "ANSI"},
    {"usascii", "ANSI"},
    {"windows1256", "ARABIC"},
    {"cp1256", "ARABIC"},
    {"1256", "ARABIC"},
    {"windows1257", "BALTIC"},
    {"cp1257", "BALTIC"},
    {"1257", "BALTIC"},
    {"big5", "CHINESEBIG5"},
    {"cp950", "CHINESEBIG5"},
    {"950", "CHINESEBIG5"},
    {"windows1250", "EASTEUROPE"},
    {"cp1250", "EASTEUROPE"},
    {"1250", "EASTEUROPE"},
    {"gbk", "GB2312"},
    {"cp936", "GB2312"},
    {"936", "GB2312"},
    {"euccn", "GB2312"},
    {"windows1253", "GREEK"},
    {"cp1253", "GREEK"},
    {"1253", "GREEK"},
    {"cp949", "HANGEUL"},
    {"949", "HANGEUL"},
    {"euckr", "HANGEUL"},
    {"uhc", "HANGEUL"},
    {"hangul", "HANGEUL"},
    {"windows1255", "HEBREW"},
    {"cp1255", "HEBREW"},
    {"1255", "HEBREW"},
    {"cp1361", "JOHAB"},
    {"1361", "JOHAB"},
    {"macintosh", "MAC"},
    {"macroman", "MAC"},
    {"xmacroman", "MAC"},
    {"cp10000", "MAC"},
    {"cp437", "OEM"},
    {"ibm437", "OEM"},
    {"437", "OEM"},
    {"windows1251", "RUSSIAN"},
    {"cp1251", "RUSSIAN"},
    {"1251", "RUSSIAN"},
    {"sjis", "SHIFTJIS"},
    {"cp932", "SHIFTJIS"},
    {"932", "SHIFTJIS"},
    {"windows31j", "SHIFTJIS"},
    {"mskanji", "SHIFTJIS"},
    {"windows874", "THAI"},
    {"cp874", "THAI"},
    {"874", "THAI"},
    {"tis620", "THAI"},
    {"iso885911", "THAI"},
    {"windows1254", "TURKISH"},
    {"cp1254", "TURKISH"},
    {"1254", "TURKISH"},
    {"iso88599", "TURKISH"},
    {"latin5", "TURKISH"},
};

// True when iconv reads the encoding and it keeps ASCII text as it is, as a subtitle file's
// 8-bit text needs (UTF-16 and UTF-32 do not).
bool ReadsAsciiAsItIs(const std::string &encoding) {
  const iconv_t convert = iconv_open("UTF-8", encoding.c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) {
    return false;
  }
  const char probe[] = "Az09 +-~<>{}\\\n";
  char in[sizeof probe];
  std::memcpy(in, probe, sizeof probe);
  char out[4 * sizeof probe] = {};
  char *inAt = in;
  char *outAt = out;
  std::size_t inLeft = sizeof probe - 1;
  std::size_t outLeft = sizeof out;
  const std::size_t converted = iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(convert);
  return converted != static_cast<std::size_t>(-1) && inLeft == 0 &&
         std::string_view(out, static_cast<std::size_t>(outAt - out)) == std::string_view(probe, sizeof probe - 1);
}

} // namespace

std::optional<TCharsetChoice> CharsetOfName(std::string_view name) {
  const std::string folded = Folded(name);
  if (folded.empty()) {
    return std::nullopt;
  }
  for (const TCharsetName &row : CharsetNames()) {
    if (Folded(row.name) == folded) {
      return TCharsetChoice{row.name, {}};
    }
  }
  for (const TCharsetAlias &alias : kAliases) {
    if (folded == alias.folded) {
      return TCharsetChoice{alias.listName, {}};
    }
  }
  // An encoding name is letters, digits and the separators iconv's names use.
  if (name.size() > 40 || !std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
               c == '.' || c == ':';
      })) {
    return std::nullopt;
  }
  std::string encoding;
  for (const char c : name) {
    encoding += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (!ReadsAsciiAsItIs(encoding)) {
    return std::nullopt;
  }
  return TCharsetChoice{kDefaultCharsetName, encoding};
}

std::optional<std::string> CharsetValueOfName(std::string_view name) {
  const std::optional<TCharsetChoice> choice = CharsetOfName(name);
  if (!choice) {
    return std::nullopt;
  }
  return choice->textEncoding.empty() ? choice->listName : choice->textEncoding;
}
