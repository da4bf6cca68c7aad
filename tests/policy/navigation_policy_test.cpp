/*
 * Checks which addresses count as plain web addresses and what happens to a new-window target. One
 * table feeds raw text to webUri, which either refuses it or returns a URL that is compared in
 * normalized form. A second table feeds text to decide, which sorts it into allow, block or
 * external. Both read their rows as UTF-8 and print the input on failure, so a failing row can be
 * found by its address. Two plain tests then cover the blocked host list and the disposition
 * names, which the second table relies on for its comparison.
 */
#include "varnel/browser/navigation_policy.h"

#include "foundation/url.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

struct WebUriCase {
  const char* text;
  const char* normalized;  // nullptr: refused
};

class WebUriTest : public ::testing::TestWithParam<WebUriCase> {};

TEST_P(WebUriTest, AcceptsOnlyPlainWebAddresses) {
  const WebUriCase& c = GetParam();
  const std::optional<QUrl> url = NavigationPolicy::webUri(QString::fromUtf8(c.text));
  if (c.normalized == nullptr) {
    EXPECT_FALSE(url.has_value()) << c.text;
  } else {
    // ASSERT rather than EXPECT, because it leaves the test body on failure; the next line would
    // otherwise dereference an empty optional.
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(foundation::normalizedUrlText(*url), QString::fromUtf8(c.normalized));
  }
}

// Normalizing lowers the case of scheme and host but keeps that of the path, and drops a port only
// when it is the scheme's default: 443 goes from https, 8080 stays on http. In "%2z" the "z" is no
// hex digit, so just the percent sign is rewritten, giving "%252z". The port 18446744073709551697
// is 2^64 + 81, so 64-bit wrapping would turn it into port 81, and 65536 would wrap to 0 in 16
// bits. Whitespace is refused even at either end, so callers get no trimming from webUri.
INSTANTIATE_TEST_SUITE_P(
    Table, WebUriTest,
    ::testing::Values(
        WebUriCase{"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
        WebUriCase{"http://example.com", "http://example.com"},
        WebUriCase{"HTTPS://Example.COM/Path", "https://example.com/Path"},
        WebUriCase{"https://example.com:443/", "https://example.com/"},
        WebUriCase{"http://example.com:8080/x", "http://example.com:8080/x"},
        WebUriCase{"https://example.com:65535/", "https://example.com:65535/"},
        WebUriCase{"http://[::1]:8787/", "http://[::1]:8787/"},
        // What the web engine accepts is a web address: a "%" that starts no escape is held as "%25",
        // an escaped host is decoded; a port past 65535 is refused, never wrapped.
        WebUriCase{"https://shop.example/sale/50%off", "https://shop.example/sale/50%25off"},
        WebUriCase{"https://shop.example/search?q=100%", "https://shop.example/search?q=100%25"},
        WebUriCase{"http://example.com/foo%2zbar", "http://example.com/foo%252zbar"},
        WebUriCase{"http://example.org/test?%GH", "http://example.org/test?%25GH"},
        WebUriCase{"https://%73hop.example/", "https://shop.example/"},
        WebUriCase{"http://f:18446744073709551697/c", nullptr}, WebUriCase{"http://f:65536/c", nullptr},
        WebUriCase{"example.com", nullptr}, WebUriCase{"example.com/path", nullptr},
        WebUriCase{"http:/path/only", nullptr}, WebUriCase{"http:///path", nullptr},
        WebUriCase{"https://user:pw@example.com/", nullptr}, WebUriCase{"https://user@example.com/", nullptr},
        WebUriCase{"https://example.com:0/", nullptr}, WebUriCase{"https://example.com:65536/", nullptr},
        WebUriCase{"https://exa mple.com/", nullptr}, WebUriCase{"https://example.com/a\tb", nullptr},
        WebUriCase{"https://example.com/a\nb", nullptr}, WebUriCase{"https://example.com/ ", nullptr},
        WebUriCase{" https://example.com/", nullptr}, WebUriCase{"https://example.com\\evil", nullptr},
        WebUriCase{"https://example.com/\x7f", nullptr}, WebUriCase{"ftp://example.com/", nullptr},
        WebUriCase{"varnel://home", nullptr}, WebUriCase{"file:///etc/passwd", nullptr},
        WebUriCase{"javascript:alert(1)", nullptr}, WebUriCase{"", nullptr}));

struct DecideCase {
  const char* url;
  NavigationDisposition expected;
};

class DecideTest : public ::testing::TestWithParam<DecideCase> {};

TEST_P(DecideTest, ClassifiesNewWindowTargets) {
  const DecideCase& c = GetParam();
  // Comparing the names instead of the enum values makes gtest print a readable disposition for a
  // failing row.
  EXPECT_EQ(toString(NavigationPolicy::standard().decide(QString::fromUtf8(c.url))), toString(c.expected))
      << c.url;
}

// Text that webUri refuses for user info, port 0, a space or an oversized port comes out as block
// here, while "50%off", which it accepts, comes out as allow; a change to one table usually needs
// the other. about:blank must match exactly: a fragment or capitals turn it into block. An
// unhandled scheme is not passed on as external by default, as the ftp and data rows show.
INSTANTIATE_TEST_SUITE_P(
    Table, DecideTest,
    ::testing::Values(DecideCase{"https://example.com/page", NavigationDisposition::allow},
                      DecideCase{"http://example.com:8080/", NavigationDisposition::allow},
                      DecideCase{"https://shop.example/sale/50%off", NavigationDisposition::allow},
                      DecideCase{"http://f:18446744073709551697/c", NavigationDisposition::block},
                      DecideCase{"https://user@example.com/", NavigationDisposition::block},
                      DecideCase{"https://example.com:0/", NavigationDisposition::block},
                      DecideCase{"about:blank", NavigationDisposition::allow},
                      DecideCase{"about:blank#top", NavigationDisposition::block},
                      DecideCase{"ABOUT:BLANK", NavigationDisposition::block},
                      DecideCase{"about:config", NavigationDisposition::block},
                      DecideCase{"blob:https://example.com/1b4e28ba-2fa1-11d2-883f-0016d3cca427",
                                 NavigationDisposition::allow},
                      DecideCase{"varnel://home", NavigationDisposition::block},
                      DecideCase{"file:///home/user/a.html", NavigationDisposition::block},
                      DecideCase{"data:text/plain,hello", NavigationDisposition::block},
                      DecideCase{"javascript:void(0)", NavigationDisposition::block},
                      DecideCase{"mailto:someone@example.com", NavigationDisposition::external},
                      DecideCase{"tel:+15551234567", NavigationDisposition::external},
                      DecideCase{"sms:+15551234567", NavigationDisposition::external},
                      DecideCase{"intent://scan/#Intent;scheme=zxing;end", NavigationDisposition::external},
                      DecideCase{"market://details?id=com.example", NavigationDisposition::external},
                      DecideCase{"ftp://example.com/file", NavigationDisposition::block},
                      DecideCase{"https://exa mple.com/", NavigationDisposition::block},
                      DecideCase{"", NavigationDisposition::block}));

// The blocked host is given in mixed case and still matches the lower-case host of the URL.
TEST(NavigationPolicyTest, BlockedHostCoversItsSubdomainsOnly) {
  const NavigationPolicy policy({QStringLiteral("Ads.Example")});
  EXPECT_EQ(policy.decide(QStringLiteral("https://ads.example/x")), NavigationDisposition::block);
  EXPECT_EQ(policy.decide(QStringLiteral("https://cdn.ads.example/x")), NavigationDisposition::block);
  // "badads.example" ends with the text "ads.example", but not at a dot, so a bare suffix
  // comparison would block it wrongly.
  EXPECT_EQ(policy.decide(QStringLiteral("https://badads.example/x")), NavigationDisposition::allow);
  EXPECT_EQ(policy.decide(QStringLiteral("https://example/x")), NavigationDisposition::allow);
}

// The decide table compares these strings, so they have to stay distinct, or a wrong disposition
// could pass there.
TEST(NavigationPolicyTest, DispositionNames) {
  EXPECT_EQ(toString(NavigationDisposition::allow), QStringLiteral("NavigationDisposition.allow"));
  EXPECT_EQ(toString(NavigationDisposition::block), QStringLiteral("NavigationDisposition.block"));
  EXPECT_EQ(toString(NavigationDisposition::external), QStringLiteral("NavigationDisposition.external"));
}

}  // namespace
}  // namespace varnel::browser
