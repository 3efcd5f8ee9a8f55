// How the core talks to the user: each front end (window, command line, tests) implements it.
#pragma once

#include <string>

#include "core/common/Errors.h"

// What a message says beyond its designed text: where in the user's input it points, a reason
// in plain words, and the text with long quoted input cut. The window shows the designed text
// alone; the command line prints all of it.
struct TMessageDetail {
  TErrorPlace place;
  std::string reason;
  std::string shortText; // empty: the designed text as it is
};

class IMessageSink {
public:
  virtual ~IMessageSink() = default;
  // A plain modal message with one OK button. Lines are separated by a bare "\r".
  virtual void ShowMessage(const std::string &text) = 0;
  // A warning box with its own caption (a conversion that failed).
  virtual void ShowError(const std::string &caption, const std::string &text) = 0;
  // An information box with its own caption (the update check's failures); by default shown
  // like an error.
  virtual void ShowInformation(const std::string &caption, const std::string &text) { ShowError(caption, text); }
  // A message about the user's input; by default the designed text alone.
  virtual void ShowPlacedMessage(const std::string &text, const TMessageDetail &) { ShowMessage(text); }
  // A yes/no question; true for yes.
  virtual bool AskYesNo(const std::string &text) = 0;
};
