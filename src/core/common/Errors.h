// The one exception hierarchy for unforeseen failures; the front ends catch TQuillcraftError.
#pragma once

#include <stdexcept>
#include <string>

class TQuillcraftError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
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
