// The web addresses the program opens or fetches, built from the compiled-in site settings.
#pragma once

#include <string>

// Port of the version page on the site host.
int VersionPagePort();
// Host of the program's web site, which also serves the version and download pages.
std::string SiteHost();
// Page path of the version page, without a leading slash ("divx/Versions/QuillcraftVersion.html").
std::string VersionPagePath();
// "http://" + site host, no path.
std::string OfficialSiteUrl();
// "http://" + site host + "/divx/SoftwareQuillcraft.html".
std::string DownloadPageUrl();
// The same page on another host.
std::string DownloadPageUrl(const std::string &host);
// The donation account as it goes into the query: "@" as "%40", "." as "%2e", letters and
// digits as they are, every other byte as "%" and two lower-case hex digits.
std::string EncodeDonationAccount(const std::string &account);
// "https://" + host + "/cgi-bin/webscr?cmd=_xclick&business=..." with the fixed query keys.
std::string DonationUrl(const std::string &host, const std::string &account);
// DonationUrl with the compiled-in host and account.
std::string DonationUrl();
