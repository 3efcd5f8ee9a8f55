// The web addresses the program opens or fetches, built from the compiled-in site settings.
#include "core/update/SiteAddresses.h"

#include "SiteSettings.h"

int VersionPagePort() {
  return kVersionPort;
}

std::string SiteHost() {
  return kSiteHost;
}

std::string VersionPagePath() {
  std::string path = kVersionPath;
  while (!path.empty() && path.front() == '/') {
    path.erase(0, 1); // the request adds the one slash after the port
  }
  return path;
}

std::string OfficialSiteUrl() {
  return "http://" + SiteHost();
}

std::string DownloadPageUrl() {
  return DownloadPageUrl(SiteHost());
}

std::string DownloadPageUrl(const std::string &host) {
  return "http://" + host + "/" + kDownloadPath;
}

std::string EncodeDonationAccount(const std::string &account) {
  static const char kDigits[] = "0123456789abcdef";
  std::string encoded;
  for (const char c : account) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
      encoded += c;
    } else {
      // "@" becomes "%40" and "." becomes "%2e"; anything else is escaped the same way so that
      // an account name can never break the query.
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 15];
    }
  }
  return encoded;
}

std::string DonationUrl(const std::string &host, const std::string &account) {
  return "https://" + host + "/cgi-bin/webscr" + "?" + "cmd=_xclick" + "&business=" + EncodeDonationAccount(account) +
         "&item_name=Corvane" + "&no_shipping=0" + "&no_note=1" + "&tax=0" + "&currency_code=EUR" +
         "&bn=PP%2dDonationsBF" + "&charset=UTF%2d8";
}

std::string DonationUrl() {
  return DonationUrl(kDonateHost, kDonateAccount);
}
