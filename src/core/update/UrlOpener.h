// Opening a web address in the user's browser: the window uses the desktop, tests record.
#pragma once

#include <string>

class IUrlOpener {
public:
  virtual ~IUrlOpener() = default;
  // Asks for the address to be opened; whether that worked is not reported.
  virtual void OpenUrl(const std::string &url) = 0;
};
