// How the core talks to the user: each front end (window, command line, tests) implements it.
#pragma once

#include <string>

class IMessageSink {
public:
  virtual ~IMessageSink() = default;
  // A plain modal message with one OK button. Lines are separated by a bare "\r".
  virtual void ShowMessage(const std::string &text) = 0;
  // An error box with its own caption (the converter's and the update check's errors).
  virtual void ShowError(const std::string &caption, const std::string &text) = 0;
  // A yes/no question; true for yes.
  virtual bool AskYesNo(const std::string &text) = 0;
};
