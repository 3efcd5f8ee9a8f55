// The addresses the program opens: official site, download page, donation page and its query.
#include <gtest/gtest.h>

#include "SiteSettings.h"
#include "core/update/SiteAddresses.h"

namespace {

// The host comes from kSiteHost, so changing that setting keeps these checks valid, while the
// paths and port 80 are fixed text. VersionPagePath has no leading slash, unlike the path inside
// the download address.
TEST(SiteAddresses, BuiltFromTheSiteSettings) {
  EXPECT_EQ(OfficialSiteUrl(), std::string("http://") + kSiteHost);
  EXPECT_EQ(DownloadPageUrl(), std::string("http://") + kSiteHost + "/divx/SoftwareQuillcraft.html");
  EXPECT_EQ(DownloadPageUrl("example.net"), "http://example.net/divx/SoftwareQuillcraft.html");
  EXPECT_EQ(VersionPagePath(), "divx/Versions/QuillcraftVersion.html");
  EXPECT_EQ(VersionPagePort(), 80);
}

// The whole string is compared, so parameter order and the lower-case hex of the escapes both
// count.
TEST(SiteAddresses, DonationAddressAndQuery) {
  EXPECT_EQ(DonationUrl("pay.example.com", "donate@quill.example.org"),
            "https://pay.example.com/cgi-bin/webscr?cmd=_xclick&business=donate%40quill%2eexample%2eorg"
            "&item_name=Corvane&no_shipping=0&no_note=1&tax=0&currency_code=EUR&bn=PP%2dDonationsBF"
            "&charset=UTF%2d8");
  EXPECT_EQ(DonationUrl(), DonationUrl(kDonateHost, kDonateAccount));
}

TEST(SiteAddresses, AccountEncoding) {
  // Letters and digits pass through; the other characters here become % and two lower-case hex
  // digits, as '+' (0x2B) becomes %2b. Dot and hyphen are encoded too.
  const std::pair<const char *, const char *> cases[] = {
      {"a@b.c", "a%40b%2ec"},
      {"Plain123", "Plain123"},
      {"x&y=z+w", "x%26y%3dz%2bw"}, // query characters can never break the address
      {"first.last-name@mail.example", "first%2elast%2dname%40mail%2eexample"},
      {"", ""},
  };
  for (const auto &[account, encoded] : cases) {
    EXPECT_EQ(EncodeDonationAccount(account), encoded) << account;
  }
}

} // namespace
