// The one exception hierarchy for unforeseen failures; the front ends catch TQuillcraftError.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// Where a failure lies in the user's input: the file and, when known, the line or the entry
// (0 when not known).
struct TErrorPlace {
  std::string file;
  long long line = 0;
  int entry = 0;
  std::string when; // the entry's times, shown after its number

  static TErrorPlace File(std::string file) {
    TErrorPlace place;
    place.file = std::move(file);
    return place;
  }
  static TErrorPlace Line(std::string file, long long line) {
    TErrorPlace place = File(std::move(file));
    place.line = line;
    return place;
  }
  static TErrorPlace Entry(std::string file, int entry, std::string when = {}) {
    TErrorPlace place = File(std::move(file));
    place.entry = entry;
    place.when = std::move(when);
    return place;
  }
};

// what() is the program's own text, as the window shows it. A failure found in the user's
// input also carries its place, a reason in plain words and a short form of the text (long
// quoted input cut), which the command line prints as "FILE: line N: text: reason".
class TQuillcraftError : public std::runtime_error {
public:
  explicit TQuillcraftError(const std::string &text) : std::runtime_error(text) {}
  TQuillcraftError(const std::string &text, TErrorPlace place, std::string reason, std::string shortText = {})
      : std::runtime_error(text), m_place(std::move(place)), m_reason(std::move(reason)),
        m_shortText(std::move(shortText)) {}

  const TErrorPlace &Place() const { return m_place; }
  const std::string &Reason() const { return m_reason; }
  // The text with long quoted input cut; what() when nothing was cut.
  std::string ShortText() const { return m_shortText.empty() ? std::string(what()) : m_shortText; }

private:
  TErrorPlace m_place;
  std::string m_reason;
  std::string m_shortText;
};

// A file that cannot be opened, read, written, renamed or removed.
class TFileError : public TQuillcraftError {
public:
  using TQuillcraftError::TQuillcraftError;
};

// A text that does not convert to a number ("'x' is not a valid integer value").
class TConvertError : public TQuillcraftError {
public:
  using TQuillcraftError::TQuillcraftError;
};

// Input whose content is malformed (a script line, a picture, a timecode).
class TFormatError : public TQuillcraftError {
public:
  using TQuillcraftError::TQuillcraftError;
};

// The text an error box shows: "." is appended when the last character's code is above '.'
// (so nothing is added after "!", "," or ")").
std::string ErrorBoxText(const std::string &message);

// "'<text>' is not a valid integer value" unless text is blanks, an optional sign and digits.
int StrToInt(const std::string &text);
// The conversion error's text for a field.
std::string NotAnIntegerText(const std::string &text);

// Input quoted in a message, cut to a readable length: at most maxBytes bytes (never inside a
// UTF-8 sequence) followed by "..." and the whole length.
std::string CutForMessage(const std::string &text, std::size_t maxBytes = 60);

// Text bound for a terminal or a log with every control character made visible, so that a
// subtitle file cannot move the cursor, set a title or forge lines: LF stays, TAB becomes "\t",
// every other C0 character and DEL "\xNN", a C1 character (U+0080 to U+009F) "\u00NN", and a
// byte 0x80 to 0x9F that is no part of a UTF-8 sequence "\xNN". Everything else passes as it is.
std::string EscapeControlCharacters(std::string_view text);
// A file's name as messages show it: EscapeControlCharacters with LF as "\n" too, since a name
// holds no line break of a message's own, and a name with one could forge a line of output.
std::string EscapeFileName(std::string_view name);
// "NAME: " of a message about the file, nothing for no file.
std::string FileNamePrefix(const std::string &file);

// The command line's form of a placed message: "FILE: line N: text: reason" (or "entry N"),
// each part left out when it is not known.
std::string PlacedText(const TErrorPlace &place, const std::string &text, const std::string &reason);
