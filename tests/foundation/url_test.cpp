#include "foundation/url.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using foundation::QueryItems;

TEST(Url, EncodingFormsAndWhereQtDiffers) {
  // text, encodeURIComponent form, query/form encoding, what QUrl::toPercentEncoding would give.
  struct Case {
    QString text;
    const char* component;
    const char* query;
    const char* qt;
  };
  const Case cases[] = {
      {QStringLiteral("hello world"), "hello%20world", "hello+world", "hello%20world"},
      {QStringLiteral("a+b"), "a%2Bb", "a%2Bb", "a%2Bb"},
      {QStringLiteral("!~*'()"), "!~*'()", "%21~%2A%27%28%29", "%21~%2A%27%28%29"},
      {QStringLiteral("-_."), "-_.", "-_.", "-_."},
      {QStringLiteral("a&b=c/d?e#f"), "a%26b%3Dc%2Fd%3Fe%23f", "a%26b%3Dc%2Fd%3Fe%23f",
       "a%26b%3Dc%2Fd%3Fe%23f"},
      {QStringLiteral("ä€😀"), "%C3%A4%E2%82%AC%F0%9F%98%80", "%C3%A4%E2%82%AC%F0%9F%98%80",
       "%C3%A4%E2%82%AC%F0%9F%98%80"},
      {QStringLiteral("%41"), "%2541", "%2541", "%2541"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foundation::encodeUriComponent(c.text), QLatin1String(c.component)) << c.text.toStdString();
    EXPECT_EQ(foundation::encodeQueryComponent(c.text), QLatin1String(c.query)) << c.text.toStdString();
    EXPECT_EQ(QString::fromLatin1(QUrl::toPercentEncoding(c.text)), QLatin1String(c.qt))
        << c.text.toStdString();
    EXPECT_EQ(foundation::decodeUriComponent(QLatin1String(c.component)), c.text);
    EXPECT_EQ(foundation::decodeQueryComponent(QLatin1String(c.query)), c.text);
  }
  // QUrlQuery leaves "+" alone and writes a space as "%20": a value "a+b" would come back as "a b".
  EXPECT_EQ(foundation::decodeQueryComponent(QStringLiteral("a+b")), QStringLiteral("a b"));
  EXPECT_EQ(foundation::decodeUriComponent(QStringLiteral("a+b%2")), QStringLiteral("a+b%2"));
  EXPECT_EQ(foundation::decodeQueryComponent(QStringLiteral("%FF%41")), QStringLiteral("\uFFFDA"));
}

TEST(Url, StrictDecodingRefusesWhatItWouldRepair) {
  EXPECT_EQ(foundation::decodeUriComponentStrict(QStringLiteral("na%C3%AFve%20ä")),
            QStringLiteral("naïve ä"));
  for (const char* text : {"a%2", "a%zz", "%FF%41", "%C3"}) {
    EXPECT_EQ(foundation::decodeUriComponentStrict(QString::fromLatin1(text)), std::nullopt) << text;
  }
}

TEST(Url, StrictParsingRefusesWhatQtWouldRepair) {
  for (const char* text : {"http://exa mple.com/", "http://[::1/", "http://exa%mple.com"}) {
    EXPECT_FALSE(foundation::parseUrl(QString::fromLatin1(text)).has_value()) << text;
  }
  // The URL Standard reads no IPv6 zone, which QUrl keeps.
  for (const char* text : {"http://[fe80::1%25eth0]:8080/", "https://[fe80::1%eth0]/", "ws://[::1%251]/"}) {
    EXPECT_FALSE(foundation::parseUrl(QString::fromLatin1(text)).has_value()) << text;
  }
  // Text that tolerant QUrl silently turns into a different address.
  EXPECT_FALSE(foundation::parseUrl(QStringLiteral("http://example.com/a b")).has_value());
  EXPECT_EQ(QUrl(QStringLiteral("http://example.com/a b")).toString(QUrl::FullyEncoded),
            QStringLiteral("http://example.com/a%20b"));
  // What browsers encode instead of refusing; in the authority the same characters stay invalid.
  struct Encoded {
    const char* text;
    const char* encoded;
  };
  for (const auto& c :
       {Encoded{"https://fonts.example/css?family=Roboto|Open+Sans",
                "https://fonts.example/css?family=Roboto%7COpen+Sans"},
        Encoded{"http://a.example/{x}^`\"<>#|", "http://a.example/%7Bx%7D%5E%60%22%3C%3E#%7C"}}) {
    const auto parsed = foundation::parseUrl(QString::fromLatin1(c.text));
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->toString(QUrl::FullyEncoded), QLatin1String(c.encoded));
  }
  EXPECT_FALSE(foundation::parseUrl(QStringLiteral("http://a|b.example/")).has_value());
  const auto url = foundation::parseUrl(QStringLiteral("HTTPS://Example.COM:8443/a/../b?q=1#top"));
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme(), QStringLiteral("https"));
  EXPECT_EQ(foundation::urlHost(*url), QStringLiteral("example.com"));
  EXPECT_EQ(foundation::effectivePort(*url), 8443);
  EXPECT_EQ(foundation::normalizedUrlText(*url), QStringLiteral("https://example.com:8443/b?q=1#top"));
}

// A "%" that starts no escape is held as "%25": QUrl has no other form for it, and the web engine
// reports such a page the same way.
QString heldForm(const char* href) {
  static const QRegularExpression strayPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
  return QString::fromUtf8(href).replace(strayPercent, QStringLiteral("%25"));
}

// Absolute http and https cases of the WHATWG URL Standard's web-platform tests
// (web-platform-tests/wpt, url/resources/urltestdata.json): the input and the href a browser makes of
// it, or nullptr where the standard's parser fails. Cases the gate refuses on purpose (white space,
// backslashes, user information, port 0, no "//") are left out.
struct WptCase {
  const char* input;
  const char* href;
};

constexpr WptCase kWptWebAddresses[] = {
    {"http://example.com/foo%", "http://example.com/foo%"},
    {"http://example.com/foo%2", "http://example.com/foo%2"},
    {"http://example.com/foo%2zbar", "http://example.com/foo%2zbar"},
    {"http://example.com/foo%2\u00c2\u00a9zbar", "http://example.com/foo%2%C3%82%C2%A9zbar"},
    {"http://example.com/%7Ffp3%3Eju%3Dduvgw%3Dd", "http://example.com/%7Ffp3%3Eju%3Dduvgw%3Dd"},
    {"http://www/foo/%2E/html", "http://www/foo/html"},
    {"http://foo.bar/baz?qux#foo<bar", "http://foo.bar/baz?qux#foo%3Cbar"},
    {"http://foo:81/", "http://foo:81/"},
    {"https://foo:80/", "https://foo:80/"},
    {"http://f:00000000000000000000080/c", "http://f/c"},
    {"http://127.0.0.1:10100/relative_import.html", "http://127.0.0.1:10100/relative_import.html"},
    {"https://%e2%98%83", "https://xn--n3h/"},
    {"http://192.0x00A80001", "http://192.168.0.1/"},
    {"http://1.2.3.4./", "http://1.2.3.4/"},
    {"http://192.168.257", "http://192.168.1.1/"},
    {"http://192.168.257.com", "http://192.168.257.com/"},
    {"http://256", "http://0.0.1.0/"},
    {"http://999999999", "http://59.154.201.255/"},
    {"http://999999999.com", "http://999999999.com/"},
    {"http://10000000000.com", "http://10000000000.com/"},
    {"http://4294967295", "http://255.255.255.255/"},
    {"http://0xffffffff", "http://255.255.255.255/"},
    {"https://0x.0x.0", "https://0.0.0.0/"},
    {"http://f:b/c", nullptr},
    {"http://f:999999/c", nullptr},
    {"http://foo:-80/", nullptr},
    {"http://f:4294967377/c", nullptr},
    {"http://f:18446744073709551697/c", nullptr},
    {"http://f:340282366920938463463374607431768211537/c", nullptr},
    {"http://10000000000", nullptr},
    {"http://4294967296", nullptr},
    {"http://0xffffffff1", nullptr},
    {"http://256.256.256.256", nullptr},
    {"https://0x100000000/test", nullptr},
    {"https://256.0.0.1/test", nullptr},
    {"https://%43%7C/", nullptr},
    {"http://a%b/", nullptr},
    {"http://ho%25st/", nullptr},
    {"http://ho%2Fst/", nullptr},
    {"http://ho%3Ast/", nullptr},
    {"http://ho%40st/", nullptr},
    {"https://example.com%80/", nullptr},
    {"https://example.com%A0/", nullptr},
    {"http://[1::2]:3:4", nullptr},
    {"http://2001::1", nullptr},
    {"http://2001::1]", nullptr},
    {"http://[0:1:2:3:4:5:6:7:8]", nullptr},
    {"http://user:pass@/", nullptr},
};

TEST(Url, WebAddressesAreReadAsBrowsersReadThem) {
  for (const WptCase& c : kWptWebAddresses) {
    const QString input = QString::fromUtf8(c.input);
    const std::optional<QUrl> url = foundation::webUrl(input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url.has_value()) << c.input << " gave " << url->toString().toStdString();
      continue;
    }
    ASSERT_TRUE(url.has_value()) << c.input;
    // The standard writes an empty path as "/"; the address text leaves it out.
    const QString text = foundation::normalizedUrlText(*url) + (url->path().isEmpty() ? "/" : "");
    EXPECT_EQ(text, heldForm(c.href)) << c.input;
  }
}

// A page's own spelling of its address (location.href) and the web engine's report of it differ where QUrl
// holds only one form: escapes in upper case, escapes of unreserved characters decoded, a stray "%" as
// "%25". Each pair names one address; changing any part names another.
TEST(Url, AnAddressAsAPageSpellsItIsTheAddressTheEngineReports) {
  struct Case {
    const char* page;
    const char* engine;
    bool same;
  };
  const Case cases[] = {
      {"http://h.example/v/caf%c3%a9.html", "http://h.example/v/caf%C3%A9.html", true},
      {"http://h.example/v/75%off.html", "http://h.example/v/75%25off.html", true},
      {"http://h.example/q?x=%7e%41", "http://h.example/q?x=~A", true},
      {"http://h.example/q?a=%2D%5F%2E", "http://h.example/q?a=-_.", true},
      {"http://h.example/x%2fy.html", "http://h.example/x%2Fy.html", true},
      {"http://h.example/a|b^c", "http://h.example/a%7Cb%5Ec", true},
      // The engine writes a "'" in a query as "%27", as the standard does; in a path both keep it.
      {"http://h.example/q?q=men's&x=a'b#'", "http://h.example/q?q=men%27s&x=a%27b#'", true},
      {"http://h.example/men's", "http://h.example/men%27s", false},
      {"notspecial://h.example/?'", "notspecial://h.example/?%27", false},
      {"http://h.example/q?q=men's#x'", "http://h.example/q?q=men%27s#x%27", false},
      {"http://H.Example:80", "http://h.example/", true},
      {"not an address", "not an address", true},
      {"http://h.example/x%2fy.html", "http://h.example/x/y.html", false},
      {"http://h.example/v/caf%c3%a9.html", "http://h.example/v/caf%C3%A8.html", false},
      {"http://h.example/a", "https://h.example/a", false},
      {"http://h.example/a?", "http://h.example/a", false},
      {"http://h.example/a#b", "http://h.example/a", false},
      {"http://h.example:8080/a", "http://h.example/a", false},
      {"not an address", "not an address either", false},
  };
  for (const Case& c : cases) {
    const QString page = QString::fromUtf8(c.page);
    const QString engine = QString::fromUtf8(c.engine);
    EXPECT_EQ(foundation::sameAddress(page, engine), c.same) << c.page << " / " << c.engine;
    EXPECT_EQ(foundation::sameAddress(engine, page), c.same) << c.engine << " / " << c.page;
  }
  // Every input of the standard's cases names the address a browser makes of it.
  for (const WptCase& c : kWptWebAddresses) {
    if (c.href == nullptr) continue;
    EXPECT_TRUE(foundation::sameAddress(QString::fromUtf8(c.input), QString::fromUtf8(c.href))) << c.input;
  }
}

// Inputs of the standard's web-platform tests (web-platform-tests/wpt, url/resources/urltestdata.json)
// and the href the standard makes of each: both name the same address. Inputs holding a backslash or a
// NUL, and relative inputs, are left out.
constexpr WptCase kWptSameAddresses[] = {
    {"http://host/?'", "http://host/?%27"},
    {"https://www.example.com/path{\x7F"
     "path.html?query'\x7F=query#fragment<\x7F"
     "fragment",
     "https://www.example.com/path%7B%7Fpath.html?query%27%7F=query#fragment%3C%7Ffragment"},
    {"http://f:21/ b ? d # e ", "http://f:21/%20b%20?%20d%20#%20e"},
    {"h\tt\nt\rp://h\to\ns\rt:9\t0\n0\r0/p\ta\nt\rh?q\tu\ne\rry#f\tr\na\rg",
     "http://host:9000/path?query#frag"},
    {"\x1b\x04\x12 http://example.com/\x1f \r ", "http://example.com/"},
    {"http://example.com/foo\t\u0091%91", "http://example.com/foo%C2%91%91"},
    {"http://www.google.com/foo?bar=baz# \u00bb", "http://www.google.com/foo?bar=baz#%20%C2%BB"},
    {"http://foo.bar/baz?qux#foo\bbar", "http://foo.bar/baz?qux#foo%08bar"},
    {"http://foo.bar/baz?qux#foo\"bar", "http://foo.bar/baz?qux#foo%22bar"},
    {"http://foo.bar/baz?qux#foo>bar", "http://foo.bar/baz?qux#foo%3Ebar"},
    {"http://foo.bar/baz?qux#foo`bar", "http://foo.bar/baz?qux#foo%60bar"},
    {"http://example.org/test?\"", "http://example.org/test?%22"},
    {"http://example.org/test?<", "http://example.org/test?%3C"},
    {"http://example.org/test?>", "http://example.org/test?%3E"},
    {"http://example.org/test?\u2323", "http://example.org/test?%E2%8C%A3"},
    {"http://example.org/test?%23%23", "http://example.org/test?%23%23"},
    {"http://example.org/test?%GH", "http://example.org/test?%GH"},
    {"http://example.org/test?a#%EF", "http://example.org/test?a#%EF"},
    {"http://example.org/test?a#%GH", "http://example.org/test?a#%GH"},
    {"http://facebook.com/?foo=%7B%22abc%22", "http://facebook.com/?foo=%7B%22abc%22"},
    {"http://foo/path;a??e#f#g", "http://foo/path;a??e#f#g"},
    {"http://foo/abcd?efgh?ijkl", "http://foo/abcd?efgh?ijkl"},
    {"http://foo/abcd#foo?bar", "http://foo/abcd#foo?bar"},
    {"http://example.com/foo/%2e", "http://example.com/foo/"},
    {"http://example.com/foo/%2e./%2e%2e/.%2e/%2e.bar", "http://example.com/%2e.bar"},
    {"http://example.com/foo/bar/../ton/../../a", "http://example.com/a"},
    {"http://example.com////../..", "http://example.com//"},
    {"http://example.com/foo/bar//..", "http://example.com/foo/bar/"},
    {"http://example.com/foo%41%7a", "http://example.com/foo%41%7a"},
    {"http://example.com/(%28:%3A%29)", "http://example.com/(%28:%3A%29)"},
    {"http://example.com/%3A%3a%3C%3c", "http://example.com/%3A%3a%3C%3c"},
    {"http://example.com/@asdf%40", "http://example.com/@asdf%40"},
    {"http://www/foo%2Ehtml", "http://www/foo%2Ehtml"},
    {"http://example.com/\u4f60\u597d\u4f60\u597d",
     "http://example.com/%E4%BD%A0%E5%A5%BD%E4%BD%A0%E5%A5%BD"},
    {"http://example.com/\u2025/foo", "http://example.com/%E2%80%A5/foo"},
    {"http://example.com/\ufeff/foo", "http://example.com/%EF%BB%BF/foo"},
    {"http://example.com/\u202e/foo/\u202d/bar", "http://example.com/%E2%80%AE/foo/%E2%80%AD/bar"},
    {"https://x/\ufffd?\ufffd#\ufffd", "https://x/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD"},
    {"http://ExAmPlE.CoM", "http://example.com/"},
    {"http://www.foo\u3002bar.com", "http://www.foo.bar.com/"},
    {"http://\uff27\uff4f.com", "http://go.com/"},
    {"http://\u4f60\u597d\u4f60\u597d", "http://xn--6qqa088eba/"},
    {"https://fa\u00df.ExAmPlE/", "https://xn--fa-hia.example/"},
    {"http://GOO\u200b\u2060\ufeffgoo.com", "http://googoo.com/"},
    {"http://%30%78%63%30%2e%30%32%35%30.01", "http://192.168.0.1/"},
    {"http://\uff10\uff38\uff43\uff10\uff0e\uff10\uff12\uff15\uff10\uff0e\uff10\uff11",
     "http://192.168.0.1/"},
    {"http://1.2.3.4./", "http://1.2.3.4/"},
    {"http://192.168.257", "http://192.168.1.1/"},
    {"http://foo:80/", "http://foo/"},
    {"https://foo:443/", "https://foo/"},
    {"ws://foo:80/", "ws://foo/"},
    {"wss://foo:443/", "wss://foo/"},
    {"http://[2001::1]:80", "http://[2001::1]/"},
    {"http://[::127.0.0.1]", "http://[::7f00:1]/"},
    {"http://[0:0:0:0:0:0:13.1.68.3]", "http://[::d01:4403]/"},
    {"http://[1:0::]", "http://[1::]/"},
    {"https://localhost:3000/jqueryui@1.2.3", "https://localhost:3000/jqueryui@1.2.3"},
    {"http://user:pass@foo:21/bar;par?b#c", "http://user:pass@foo:21/bar;par?b#c"},
};

TEST(Url, TheStandardsSpellingsOfOneAddressAreTheSameAddress) {
  for (const WptCase& c : kWptSameAddresses) {
    const QString input = QString::fromUtf8(c.input);
    const QString href = QString::fromUtf8(c.href);
    EXPECT_TRUE(foundation::sameAddress(input, href)) << c.input;
    EXPECT_TRUE(foundation::sameAddress(href, input)) << c.href;
  }
}

TEST(Url, ShownHostsDropOnlyALeadingWwwBeforeARegisteredName) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.example.com/a", "example.com"},
      {"https://paypal.www.com/login", "paypal.www.com"},
      {"https://www.www.example/", "www.example"},
      {"http://www./", "www."},
      {"https://www.com/", "www.com"},
      {"https://www.co.uk/", "www.co.uk"},
      // A top-level name the list does not know is public by its implicit "*" rule.
      {"https://www.example/", "www.example"},
      {"http://www.intranet:8080/", "www.intranet"},
      {"https://www.example.com./", "example.com."},
      {"https://www.xn--btwarden-tkb.com/", "xn--btwarden-tkb.com"},
      {"http://xn--80ak6aa92e.com/", "xn--80ak6aa92e.com"},
      {"http://аррӏе.com/", "xn--80ak6aa92e.com"},
      {"http://[::1]:8080/", "::1"},
  };
  for (const auto& [address, shown] : cases) {
    const std::optional<QUrl> url = foundation::parseUrl(QString::fromUtf8(address));
    ASSERT_TRUE(url.has_value()) << address;
    EXPECT_EQ(foundation::shownHost(*url), QString::fromUtf8(shown)) << address;
  }
}

TEST(Url, PortsAndOrigins) {
  struct Case {
    const char* text;
    std::optional<int> port;
    std::optional<QString> origin;
  };
  const Case cases[] = {
      {"http://a.example/", 80, QStringLiteral("http://a.example")},
      {"https://a.example:443/x", 443, QStringLiteral("https://a.example")},
      {"https://a.example:8443/x", 8443, QStringLiteral("https://a.example:8443")},
      {"ws://a.example/", 80, QStringLiteral("ws://a.example")},
      {"wss://a.example:444/", 444, QStringLiteral("wss://a.example:444")},
      {"http://[::1]:8787/", 8787, QStringLiteral("http://[::1]:8787")},
      {"ftp://a.example/", std::nullopt, std::nullopt},
      {"mailto:someone@example.com", std::nullopt, std::nullopt},
      {"http:/path-only", 80, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto url = foundation::parseUrl(QString::fromLatin1(c.text));
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(foundation::effectivePort(*url), c.port) << c.text;
    EXPECT_EQ(foundation::urlOrigin(*url), c.origin) << c.text;
  }
  const auto url = foundation::parseUrl(QStringLiteral("http://a.example:80/"));
  EXPECT_EQ(foundation::normalizedUrlText(*url), QStringLiteral("http://a.example/"));
  for (const auto& [text, normalized] : {std::pair{"http://a.example/a/./b/../c", "http://a.example/a/c"},
                                         std::pair{"http://a.example/../../x/..", "http://a.example/"}}) {
    EXPECT_EQ(foundation::normalizedUrlText(*foundation::parseUrl(QString::fromLatin1(text))),
              QString::fromLatin1(normalized))
        << text;
  }
}

TEST(Url, HostsAreLowerCaseAscii) {
  EXPECT_EQ(foundation::normalizeHost(QStringLiteral(" Bücher.Example ")),
            QStringLiteral("xn--bcher-kva.example"));
  EXPECT_EQ(foundation::normalizeHost(QStringLiteral("EXAMPLE.com")), QStringLiteral("example.com"));
  EXPECT_EQ(foundation::normalizeHost(QStringLiteral("bad host")), QString());
  EXPECT_EQ(foundation::normalizeHost(QString()), QString());
  const auto url = foundation::parseUrl(QStringLiteral("https://Bücher.example/"));
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(foundation::urlHost(*url), QStringLiteral("xn--bcher-kva.example"));
  EXPECT_EQ(foundation::urlOrigin(*url), QStringLiteral("https://xn--bcher-kva.example"));
}

TEST(Url, QueriesKeepOrderRepeatsAndEncoding) {
  const QueryItems items{{QStringLiteral("sl"), QStringLiteral("auto")},
                         {QStringLiteral("u"), QStringLiteral("https://example.com/a?b=c d&e")},
                         {QStringLiteral("q"), QStringLiteral("a+b")}};
  EXPECT_EQ(foundation::buildQuery(items),
            QStringLiteral("sl=auto&u=https%3A%2F%2Fexample.com%2Fa%3Fb%3Dc+d%26e&q=a%2Bb"));
  const QUrl url = foundation::withQuery(QUrl(QStringLiteral("https://translate.example/translate")), items);
  EXPECT_EQ(url.toString(QUrl::FullyEncoded),
            QStringLiteral("https://translate.example/"
                           "translate?sl=auto&u=https%3A%2F%2Fexample.com%2Fa%3Fb%3Dc+d%26e&q=a%2Bb"));
  EXPECT_EQ(foundation::queryItems(url), items);
  EXPECT_EQ(foundation::queryValue(url, QStringLiteral("q")), QStringLiteral("a+b"));
  EXPECT_EQ(foundation::queryValue(url, QStringLiteral("x")), std::nullopt);

  const auto callback =
      foundation::parseUrl(QStringLiteral("olvek-browser://oauth/callback?state=1&state=2&error&code=a%20b"));
  ASSERT_TRUE(callback.has_value());
  const QueryItems expected{{QStringLiteral("state"), QStringLiteral("1")},
                            {QStringLiteral("state"), QStringLiteral("2")},
                            {QStringLiteral("error"), QString()},
                            {QStringLiteral("code"), QStringLiteral("a b")}};
  EXPECT_EQ(foundation::queryItems(*callback), expected);
  EXPECT_FALSE(foundation::withQuery(*callback, {}).hasQuery());
}

}  // namespace
