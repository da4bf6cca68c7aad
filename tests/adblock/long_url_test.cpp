/*
 * Checks filter decisions on requests whose URL or page address is thousands of bytes long, where
 * the deciding piece may sit at the very end or be absent. longCases() builds a table of rules and
 * requests, nearly all around one generated query, and the parameterized test hands each row to
 * testing::decide. The last test goes through the library object instead, with a URL of exactly
 * kMaxUrlBytes. The rows rely on longQuery() keeping the rules' tokens out of its filler, since a
 * chance match there would change the answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library.h"
#include "library_fixture.h"

namespace adblock {
namespace {

// A query of at least `bytes` bytes shaped like those of ad and analytics requests: many parameters, the
// page's address percent-encoded, ids and base64 blobs. None of its tokens is one the rules below name.
std::string longQuery(std::size_t bytes) {
  std::string query = "v=2";
  // The size is checked before each append and parameters go in whole, so the result can run past
  // `bytes` by part of one parameter.
  for (int i = 0; query.size() < bytes; ++i) {
    // Gives each parameter its own number, 104729 for i = 0 and 112648 for i = 1, so the first one
    // added is "&ep.k0=news%20story%20104729".
    std::string n = std::to_string(i * 7919 + 104729);
    switch (i % 4) {
      case 0:
        query += "&ep.k" + std::to_string(i) + "=news%20story%20" + n;
        break;
      case 1:
        // The slashes stay percent-encoded, so a pattern with a literal "/", such as
        // "/adserver/banner.", finds nothing to match in the filler.
        query += "&dl=https%3A%2F%2Fwww.news.example%2Farticle%2F" + n + "%3Futm_source%3Dfeed";
        break;
      case 2:
        query += "&psd=QmFzZTY0" + n + "IGJsb2IgZm9yIGEgdGVzdA_-";
        break;
      default:
        query += "&cids=" + n + "%2C" + n + "1%2C" + n + "2";
        break;
    }
  }
  return query;
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Holds strings rather than pointers because longCases() assembles the URLs at run time and the
// parameters outlive that call.
struct LongCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of letters,
  // digits and underscores.
  std::string name;
  std::string rules;
  std::string url;
  std::string source;
  std::string type;
  // The rows use 1 where a blocking filter applies, 2 where an exception overrides it and 0
  // otherwise, also where a $genericblock page exception switches the filter off.
  int expected;  // as testing::decide answers
};

// Several rows come in pairs that differ only near the end: a pattern closed by "|" matches
// "&done=1" but not "&done=12". The second row keeps a matcher from passing by accepting
// everything.
std::vector<LongCase> longCases() {
  const std::string query = longQuery(8192);
  const std::string news = "https://news.example/";
  // 100 bytes, which puts "promo" 108 bytes after the start of "cdn.com/".
  const std::string nearPath = repeated("a/", 50);
  // 150 bytes, so here "promo" starts 158 bytes after the host anchor.
  const std::string farPath = repeated("a/", 75);
  return {
      {"pattern_only_at_the_end", "&trk_sig=", "https://stats.example/p?" + query + "&trk_sig=ab12", news,
       "image", 1},
      {"pattern_nowhere", "&trk_sig=", "https://stats.example/p?" + query, news, "image", 0},
      {"end_anchored_after_a_star", "||pix.example^*&done=1|", "https://pix.example/p?" + query + "&done=1",
       news, "image", 1},
      {"end_anchored_needs_the_end", "||pix.example^*&done=1|", "https://pix.example/p?" + query + "&done=12",
       news, "image", 0},
      {"third_party_option", "||tracker.example^$third-party,image", "https://tracker.example/t.gif?" + query,
       news, "image", 1},
      {"third_party_option_first_party", "||tracker.example^$third-party,image",
       "https://tracker.example/t.gif?" + query, "https://www.tracker.example/", "image", 0},
      {"exception_matching_late", "||ads.example^\n@@||ads.example/*&consent=granted",
       "https://ads.example/bid?" + query + "&consent=granted", news, "xmlhttprequest", 2},
      {"exception_absent", "||ads.example^\n@@||ads.example/*&consent=granted",
       "https://ads.example/bid?" + query, news, "xmlhttprequest", 1},
      // The page's own address is long too: an exception for whole pages can match late in it.
      {"page_exception_late_in_the_page", "||ads.example^\n@@&adsok=$genericblock",
       "https://ads.example/x.js", news + "?" + query + "&adsok=1", "script", 0},
      {"page_exception_absent_from_the_page", "||ads.example^\n@@&adsok=$genericblock",
       "https://ads.example/x.js", news + "?" + query, "script", 1},
      {"nested_address_late", "/adserver/banner.",
       "https://redirect.example/r?" + query + "&to=https://cdn.example/adserver/banner.gif", news, "image",
       1},
      {"regex_at_the_end", "/[?&]uid=[0-9]{6}$/", "https://stats.example/p?" + query + "&uid=123456", news,
       "image", 1},
      {"match_case_late", "&TrackID=$match-case", "https://stats.example/p?" + query + "&TrackID=1", news,
       "image", 1},
      {"match_case_other_case", "&TrackID=$match-case", "https://stats.example/p?" + query + "&trackid=1",
       news, "image", 0},
      // The token the filter is stored under turns up a thousand times before the one place it matches.
      {"token_repeated_before_the_match",
       "/?eid=", "https://stats.example/c?" + repeated("eid=7&", 1000) + "to=https://t.example/?eid=7", news,
       "image", 1},
      {"token_repeated_without_a_match", "/?eid=", "https://stats.example/c?" + repeated("eid=7&", 1000),
       news, "image", 0},
      // Filters anchored to the host or the start match only there, never where a query repeats the address.
      {"host_anchor_not_in_the_query", "||ads.example^",
       "https://news.example/r?" + query + "&u=https://ads.example/x", news, "image", 0},
      {"start_anchor_not_in_the_query", "|https://ads.example/",
       "https://news.example/r?" + query + "&u=https://ads.example/x", news, "image", 0},
      {"anchored_token_past_the_host", "||cdn.com/" + nearPath + "promo.js",
       "https://cdn.com/" + nearPath + "promo.js?" + query, news, "script", 1},
      {"anchored_token_far_from_its_anchor", "||cdn.com/" + farPath + "promo.js",
       "https://cdn.com/" + farPath + "promo.js?" + query, news, "script", 1},
  };
}

class LongUrlTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongUrlTest, NothingLateInTheUrlIsMissed) {
  const LongCase& c = GetParam();
  EXPECT_EQ(testing::decide(c.rules, c.url, c.source, c.type), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LongUrlTest, ::testing::ValuesIn(longCases()),
                         [](const auto& info) { return info.param.name; });

TEST(LongUrlTest, MatchAtTheEndOfTheLongestUrlTheLibraryTakes) {
  auto library = testing::libraryWith("&trk_sig=");
  const char* page = "https://news.example/";
  // The query alone has at least kMaxUrlBytes bytes, so the resize below can only cut. Growing the
  // string would pad it with NUL bytes, and c_str() would then be read as a shorter URL.
  std::string url = "https://stats.example/p?" + longQuery(kMaxUrlBytes);
  // Leaves room for the 12 bytes of "&trk_sig=ab1", so the match ends on the last byte allowed.
  url.resize(kMaxUrlBytes - 12);
  url += "&trk_sig=ab1";
  ASSERT_EQ(url.size(), kMaxUrlBytes);
  EXPECT_TRUE(library->matches(url.c_str(), page, page, "image", "GET", false));
}

}  // namespace
}  // namespace adblock
