#include "foundation/url.h"

#include <gtest/gtest.h>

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
  // Text that tolerant QUrl silently turns into a different address.
  struct Repaired {
    const char* text;
    const char* tolerant;
  };
  for (const auto& c : {Repaired{"http://example.com/a b", "http://example.com/a%20b"},
                        Repaired{"https://example.com/%zz", "https://example.com/%25zz"}}) {
    EXPECT_FALSE(foundation::parseUrl(QString::fromLatin1(c.text)).has_value()) << c.text;
    EXPECT_EQ(QUrl(QString::fromLatin1(c.text)).toString(QUrl::FullyEncoded), QLatin1String(c.tolerant));
  }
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
