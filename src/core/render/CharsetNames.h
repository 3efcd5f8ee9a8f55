// The charset a name stands for: the charset list's own names, and the iconv and IANA names of
// text encodings ("windows-1253", "cp1253", "iso-8859-7") as people write them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct TCharsetChoice {
  std::string listName; // the charset of the list ("GREEK"; "DEFAULT" for an encoding outside it)
  // The encoding the text is read in when the list has no charset of its code page, as iconv
  // names it ("ISO-8859-7", "KOI8-R"); empty when the list charset's own code page reads it.
  std::string textEncoding;
};

// A list name in any case ("greek"), a name of a list charset's code page ("windows-1253",
// "cp1253", "1253", "shift_jis", "latin1"), or any other encoding iconv reads that keeps ASCII
// as it is ("iso-8859-7", "koi8-r", "utf-8"); nothing for anything else (UTF-16, unknown names).
std::optional<TCharsetChoice> CharsetOfName(std::string_view name);

// The value the command line holds for a name: the list name, or the encoding's iconv name.
std::optional<std::string> CharsetValueOfName(std::string_view name);
