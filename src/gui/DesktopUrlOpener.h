// Opens web addresses in the user's default browser through the desktop.
#pragma once

#include "core/update/UrlOpener.h"

class TDesktopUrlOpener : public IUrlOpener {
public:
  void OpenUrl(const std::string &url) override;
};
