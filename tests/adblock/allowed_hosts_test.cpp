/*
 * Checks which hosts may stand in the allowed list and how that list then decides whether a page
 * is filtered. A single element is normalised first, then a whole JSON list is parsed, and then
 * the list is handed to a library through configure and its effect is read back from matches and
 * cosmeticScript. The page checks share one request that the fixture rule blocks, so a pass can
 * only come from the settings or the page address.
 */
#include "allowed_hosts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "library_fixture.h"

namespace adblock {
namespace {

using testing::libraryWith;

struct HostCase {
  const char* name;
  std::string element;
  std::optional<std::string> expected;  // nothing: refused
};

class NormaliseHostTest : public ::testing::TestWithParam<HostCase> {};

// The failure message may dereference host: it is evaluated only when the expectation fails, which
// is when host holds a value. In the other branch ASSERT_TRUE stops the test before an empty host
// is read.
TEST_P(NormaliseHostTest, FollowsTheHostRules) {
  const HostCase& c = GetParam();
  auto host = normaliseAllowedHost(c.element);
  if (!c.expected) {
    EXPECT_FALSE(host.has_value()) << *host;
  } else {
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(*host, *c.expected);
  }
}

// Gives count * length + count - 1 bytes, the last part being the dots. labels(4, 62) is 4 * 62 +
// 3 = 251 bytes, so ".a" makes a host of 253 and ".ab" one of 254 while each label stays below its
// own limit.
std::string labels(std::size_t count, std::size_t length) {
  std::string host;
  for (std::size_t i = 0; i < count; ++i) host += (i ? "." : "") + std::string(length, 'a');
  return host;
}

// Dots at the end are dropped, but one at the start or two in the middle leave an empty label and
// refuse the host. The non-ASCII literal is split because a hex escape takes in every hex digit
// after it, and the "c" of "cher" is one.
INSTANTIATE_TEST_SUITE_P(
    Table, NormaliseHostTest,
    ::testing::Values(
        HostCase{"capitals_spaces_dots", "  Shop.Example.. ", "shop.example"},
        HostCase{"unicode_white_space", "\xe3\x80\x80shop.example\xc2\xa0\t", "shop.example"},
        HostCase{"ipv4", "192.168.0.1", "192.168.0.1"},
        HostCase{"punycode", "xn--bcher-kva.example", "xn--bcher-kva.example"},
        HostCase{"ipv6", "[::1]", std::nullopt}, HostCase{"underscore", "my_host.example", std::nullopt},
        HostCase{"leading_hyphen", "-a.example", std::nullopt},
        HostCase{"trailing_hyphen", "a-.example", std::nullopt},
        HostCase{"double_dot", "a..example", std::nullopt},
        HostCase{"leading_dot", ".a.example", std::nullopt},
        HostCase{"white_space_only", " \t ", std::nullopt}, HostCase{"dots_only", "...", std::nullopt},
        HostCase{"space_inside", "a b.example", std::nullopt},
        HostCase{"non_ascii",
                 "b\xc3\xbc"
                 "cher.example",
                 std::nullopt},
        HostCase{"host_of_253_bytes", labels(4, 62) + ".a", (labels(4, 62) + ".a")},
        HostCase{"host_of_254_bytes", labels(4, 62) + ".ab", std::nullopt},
        HostCase{"label_of_63_bytes", std::string(63, 'a') + ".example", (std::string(63, 'a') + ".example")},
        HostCase{"label_of_64_bytes", std::string(64, 'a') + ".example", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Equal hosts collapse after normalising, so "a.example" and "A.EXAMPLE." leave one entry. One bad
// element refuses the whole list, and only white space may surround the array.
TEST(AllowedHostsTest, ListRules) {
  EXPECT_EQ(parseAllowedHosts("[]"), std::set<std::string>{});
  EXPECT_EQ(parseAllowedHosts(" [\"a.example\", \"A.EXAMPLE.\"] \n"), std::set<std::string>{"a.example"});
  EXPECT_FALSE(parseAllowedHosts("[\"a.example\", \"b example\"]"));
  EXPECT_FALSE(parseAllowedHosts("{\"a\":\"b\"}"));
  EXPECT_FALSE(parseAllowedHosts("\"a.example\""));
  EXPECT_FALSE(parseAllowedHosts("[\"a.example\", 1]"));
  EXPECT_FALSE(parseAllowedHosts("[] []"));
  EXPECT_FALSE(parseAllowedHosts("[\"a.example\""));
}

// The numbers keep the hosts distinct, so merging duplicates can't lower the count: hostList(2) is
// ["h0.example","h1.example"].
std::string hostList(std::size_t count) {
  std::string json = "[";
  for (std::size_t i = 0; i < count; ++i) json += (i ? ",\"h" : "\"h") + std::to_string(i) + ".example\"";
  return json + "]";
}

TEST(AllowedHostsTest, CountAndByteLimits) {
  auto library = libraryWith("||ads.example^\n");
  EXPECT_TRUE(library->configure(true, hostList(1000).c_str()));
  EXPECT_FALSE(library->configure(true, hostList(1001).c_str()));
  // The bracket and quoted host take 12 bytes and the closing bracket one, so 131072 - 13 spaces
  // land exactly on the limit. One more space keeps the JSON valid, so only its size can refuse
  // it.
  std::string atLimit = "[\"a.example\"" + std::string(131072 - 13, ' ') + "]";
  ASSERT_EQ(atLimit.size(), 131072u);
  EXPECT_TRUE(library->configure(true, atLimit.c_str()));
  std::string overLimit = "[\"a.example\"" + std::string(131072 - 12, ' ') + "]";
  EXPECT_FALSE(library->configure(true, overLimit.c_str()));
}

// Passes the page as the source too, so the outcome varies only with the page and the settings.
bool blocks(Library& library, const char* page, bool ignoreAllowedHosts = false) {
  return library.matches("https://ads.example/a.js", page, page, "script", "GET", ignoreAllowedHosts);
}

TEST(PageCheckTest, AllowedHostMatchesWholeHostOnly) {
  auto library = libraryWith("||ads.example^\n");
  ASSERT_TRUE(library->configure(true, "[\"shop.example\"]"));
  EXPECT_FALSE(blocks(*library, "https://SHOP.EXAMPLE./cart"));
  EXPECT_FALSE(blocks(*library, "https://shop.example:8443/cart"));
  EXPECT_TRUE(blocks(*library, "https://shop.example/cart", true));
  // Neither a subdomain of the allowed host nor its parent "example" is covered. An IPv6 page
  // can't be listed, yet it is filtered like other http pages.
  EXPECT_TRUE(blocks(*library, "https://a.shop.example/"));
  EXPECT_TRUE(blocks(*library, "https://example/"));
  EXPECT_TRUE(blocks(*library, "http://[::1]/"));
}

TEST(PageCheckTest, PagesWithoutHttpHostAreNeverFiltered) {
  auto library = libraryWith("||ads.example^\n##.ad\n");
  for (const char* page :
       {"about:blank", "file:///tmp/a.html", "data:text/html,hi", "javascript:void(0)", "ftp://x.example/"}) {
    EXPECT_FALSE(blocks(*library, page)) << page;
    EXPECT_EQ(testing::take(library->cosmeticScript(page, "{}", false)), "<null>") << page;
  }
}

// With blocking off, ignoreAllowedHosts doesn't turn it back on: the flag lifts the host list and
// nothing else.
TEST(PageCheckTest, BlockingOffWinsOverIgnoringAllowedHosts) {
  auto library = libraryWith("||ads.example^\n##.ad\n");
  ASSERT_TRUE(library->configure(false, "[]"));
  EXPECT_FALSE(blocks(*library, "https://news.example/"));
  EXPECT_FALSE(blocks(*library, "https://news.example/", true));
  EXPECT_EQ(testing::take(library->cosmeticScript("https://news.example/", "{}", true)), "<null>");
}

TEST(PageCheckTest, RefusedConfigurationKeepsTheOldSettings) {
  auto library = libraryWith("||ads.example^\n");
  ASSERT_TRUE(library->configure(false, "[]"));
  EXPECT_FALSE(library->configure(true, nullptr));
  EXPECT_FALSE(blocks(*library, "https://news.example/"));
  ASSERT_TRUE(library->configure(true, "[]"));
  // The first host is valid, so keeping the good part of a refused list would allow news.example
  // and the check below would fail.
  EXPECT_FALSE(library->configure(true, "[\"news.example\", \"bad host\"]"));
  EXPECT_TRUE(blocks(*library, "https://news.example/"));
}

}  // namespace
}  // namespace adblock
