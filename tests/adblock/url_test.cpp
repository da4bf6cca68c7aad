/*
 * Pins how an address is taken apart and put back together, from its host alone to the whole
 * normalised text. A table drives httpHostOf, which gives a host for http and https addresses and
 * nothing for other schemes or malformed input. parseUrl is then checked through href, the
 * rewritten address, and hostBegin, the place of the host within it. Last comes punycodeEncode by
 * itself, the encoding seen in the table's xn-- hosts.
 */
#include "engine/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/host_parser.h"

namespace adblock::engine {
namespace {

struct HostCase {
  const char* url;
  std::optional<std::string> host;
};

class HttpHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HttpHostTest, ParsesLikeTheUrlStandard) { EXPECT_EQ(httpHostOf(GetParam().url), GetParam().host); }

INSTANTIATE_TEST_SUITE_P(
    Table, HttpHostTest,
    ::testing::Values(
        HostCase{"HTTP://WWW.Example.COM./a", "www.example.com"},
        HostCase{"https://user:pw@host.example:8080/p?q#f", "host.example"},
        HostCase{"  https://trim.example/ \n", "trim.example"}, HostCase{"https://0x7f.1/", "127.0.0.1"},
        HostCase{"http://3232235521/", "192.168.0.1"}, HostCase{"https://[::1]:80/", "[::1]"},
        HostCase{"https://[2001:DB8:0:0:1:0:0:1]/", "[2001:db8::1:0:0:1]"},
        HostCase{"https://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
        HostCase{"https://b\xc3\xbc"
                 "cher.example/",
                 "xn--bcher-kva.example"},
        HostCase{"https://B%C3%BCcher.example/", "xn--bcher-kva.example"},
        HostCase{"https:\\\\back.example\\path", "back.example"},
        HostCase{"https:///slashes.example/x", "slashes.example"},
        HostCase{"https://exa mple.com/", std::nullopt}, HostCase{"https://", std::nullopt},
        HostCase{"https://example.com:65536/", std::nullopt}, HostCase{"https://1.2.3.4.5/", std::nullopt},
        HostCase{"https://999.1.1.1/", std::nullopt}, HostCase{"https://[1::2::3]/", std::nullopt},
        HostCase{"https://a%2Fb.example/", std::nullopt}, HostCase{"ftp://files.example/", std::nullopt},
        HostCase{"wss://ws.example/", std::nullopt}, HostCase{"javascript:alert(1)", std::nullopt},
        HostCase{"data:text/html,x", std::nullopt}, HostCase{"about:blank", std::nullopt},
        HostCase{"/relative/path", std::nullopt}, HostCase{"1http://x.example/", std::nullopt}));

TEST(UrlTest, HrefDropsUserInfoFragmentAndDefaultPort) {
  auto url = parseUrl("HTTPS://me@Shop.Example:443/Cart?x=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href, "https://shop.example/Cart?x=1");
  // hostBegin counts in href, not in the input: the host starts at 8 here, but at 11 in the text
  // given, after "me@".
  EXPECT_EQ(url->href.substr(url->hostBegin, url->host.size()), "shop.example");
  EXPECT_EQ(parseUrl("http://a.example:8080")->href, "http://a.example:8080/");
}

// User information ends at the last "@"; the port follows the last ":" after it, unless an IPv6 address's
// "]" comes later.
TEST(UrlTest, AuthorityPartsSplitWhereTheyEnd) {
  struct Case {
    const char* url;
    const char* href;
  };
  for (const Case& c :
       {Case{"https://a:b@c:d@host.example:8080/x", "https://host.example:8080/x"},
        Case{"https://u:p@host.example/", "https://host.example/"},
        Case{"https://u@[::1]:81/x", "https://[::1]:81/x"}, Case{"https://[::1]/x", "https://[::1]/x"},
        Case{"https://h.example:/x", "https://h.example/x"},
        Case{"https://h.example?q=a@b:1", "https://h.example/?q=a@b:1"},
        Case{"https://h.example#a@b:1", "https://h.example/"},
        Case{"https://h.example/a@b:1", "https://h.example/a@b:1"}}) {
    auto url = parseUrl(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->href, c.href) << c.url;
  }
  // A port must be digits. In the second address the last "@" turns "h.example:1" into user
  // information, which leaves no host.
  EXPECT_FALSE(parseUrl("https://u@h.example:8a/"));
  EXPECT_FALSE(parseUrl("https://h.example:1@/"));
}

TEST(UrlTest, PunycodeMatchesTheRfcSamples) {
  // The literal is split because "c" is a hex digit and would otherwise be read as part of the
  // \xbc escape.
  EXPECT_EQ(punycodeEncode("b\xc3\xbc"
                           "cher"),
            "bcher-kva");
  EXPECT_EQ(punycodeEncode("\xe4\xbe\x8b\xe3\x81\x88"), "r8jz45g");
  // The byte 0xff occurs nowhere in UTF-8, so there is no text to encode.
  EXPECT_FALSE(punycodeEncode("\xff"));
}

}  // namespace
}  // namespace adblock::engine
