/*
 * Runs the embedded filter lists through the exported C functions, from initialisation to
 * requests, hiding script and bundle reports. The functions take no library handle, so each test
 * initialises for itself and can run alone or after the other. Expectations rest on the content of
 * the bundled lists, so a new bundle can change them without a change in the code.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "bundle.h"
#include "varnel/adblock.h"

namespace adblock {
namespace {

// Copies the text before handing the string back to varnel_adblock_free, which must release it.
// Null becomes "<null>", so a missing string shows up in a failed comparison instead of crashing
// it.
std::string takeFreed(char* s) {
  if (s == nullptr) return "<null>";
  std::string text(s);
  varnel_adblock_free(s);
  return text;
}

// The real embedded lists, through the exported functions, the way the browser uses them.
TEST(BundleSmokeTest, EmbeddedListsBlockAdsAndHideElements) {
  // The titles tell the two lists apart, so a swapped or empty list shows up here and not as a
  // puzzling miss in the matches below.
  EXPECT_TRUE(embeddedBundle().easyList.starts_with("[Adblock Plus 2.0]\n! Title: EasyList\n"));
  EXPECT_TRUE(embeddedBundle().easyPrivacy.starts_with("[Adblock Plus 1.1]\n! Title: EasyPrivacy\n"));
  EXPECT_TRUE(embeddedBundle().easyList.ends_with("\n"));

  ASSERT_TRUE(varnel_adblock_initialize());
  const char* page = "https://www.news-site.example/article";
  EXPECT_TRUE(varnel_adblock_matches("https://securepubads.g.doubleclick.net/tag/js/gpt.js", page, page,
                                     "script", "GET", false));
  EXPECT_TRUE(varnel_adblock_matches("https://www.google-analytics.com/analytics.js", page, page, "script",
                                     "GET", false));
  EXPECT_FALSE(varnel_adblock_matches("https://fonts.gstatic.com/s/roboto/v30/a.woff2", page, page, "font",
                                      "GET", false));
  // A script from the page's own host passes, which shows that the page and type alone don't cause
  // the blocks above.
  EXPECT_FALSE(varnel_adblock_matches("https://www.news-site.example/static/app.js", page, page, "script",
                                      "GET", false));

  std::string script =
      takeFreed(varnel_adblock_cosmetic_script(page, R"({"classes":["banner-ad","story"],"ids":[]})", false));
  // The script starts by comparing the address, so it does nothing if the tab has moved to another
  // page by the time it runs.
  EXPECT_TRUE(
      script.starts_with("(()=>{if(location.href!==\"https://www.news-site.example/article\")return;"));
  EXPECT_NE(script.find(".banner-ad{display:none!important;}"), std::string::npos);

  EXPECT_GT(varnel_adblock_bundle_version(), 2000000000);
  std::string date = takeFreed(varnel_adblock_bundle_date());
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
  // Must be fatal: the loop below indexes date by the positions of shape, where "d" stands for a
  // digit and any other character for itself.
  ASSERT_EQ(date.size(), shape.size()) << date;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(date[i])) != 0
                                : date[i] == shape[i])
        << date;
  }
  // The version is the date down to the hour, with minutes and seconds dropped:
  // 2026-10-27T01:15:00Z gives 2026102701.
  EXPECT_EQ(std::to_string(varnel_adblock_bundle_version()),
            date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + date.substr(11, 2));
  EXPECT_NE(takeFreed(varnel_adblock_license_notice()).find("Mozilla Public License Version 2.0"),
            std::string::npos);
}

struct EmbeddedCase {
  const char* url;
  const char* page;
  const char* type;
  bool blocked;
};

// What the embedded EasyPrivacy says about local services and about the sites its "!#if ext_ublock" block
// would break, through the exported function.
TEST(BundleSmokeTest, EmbeddedListsAsTheirAuthorsMeantThem) {
  // The cases work in pairs: the same local address is blocked from a public site but passes from
  // a local page, and the tag script that passes on a named site is blocked on an ordinary one.
  // Without the blocked half, a missing rule would look like a working exception.
  ASSERT_TRUE(varnel_adblock_initialize());
  const EmbeddedCase cases[] = {
      {"http://0.0.0.0:8080/api", "https://www.news-site.example/", "xmlhttprequest", true},
      {"http://[::]:8080/api", "https://www.news-site.example/", "xmlhttprequest", true},
      {"http://0.0.0.0:8080/api", "http://localhost:8080/", "xmlhttprequest", false},
      {"http://[::]:8080/api", "http://[::1]:8080/", "xmlhttprequest", false},
      {"https://www.googletagmanager.com/gtm.js?id=GTM-ABC123", "https://mustar.meitetsu.co.jp/", "script",
       false},
      {"https://www.clarity.ms/tag/abc123", "https://www.phileweb.com/", "script", false},
      {"https://www.googletagmanager.com/gtm.js?id=GTM-ABC123", "https://www.news-site.example/", "script",
       true},
  };
  for (const EmbeddedCase& c : cases) {
    EXPECT_EQ(varnel_adblock_matches(c.url, c.page, c.page, c.type, "GET", false), c.blocked)
        << c.url << " from " << c.page;
  }
}

}  // namespace
}  // namespace adblock
