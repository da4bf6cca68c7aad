/*
 * Feeds small hand-built RSS texts to NewsFeedParser and checks which stories come out and in what
 * form. The helpers wrap items in a feed and parse it with fixed hosts; cleanText is also tested
 * on its own, since titles contain CDATA, tags and entities. A story needs a usable title and
 * link, while an unusable picture costs it only the picture.
 */
#include "varnel/services/news_feed_parser.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using varnel::services::NewsFeedParser;
using varnel::services::NewsFeedSettings;
using varnel::services::TrendingSearch;

NewsFeedSettings settings() {
  NewsFeedSettings feed;
  feed.articleHosts = {QStringLiteral("news.example"), QStringLiteral("www.news.example"),
                       QStringLiteral("news.example.org"), QStringLiteral("www.news.example.org")};
  feed.imageHost = QStringLiteral("img.news.example");
  return feed;
}

// The values go in unescaped, so a test can pass CDATA or broken markup. Filling all three places
// in one arg call keeps a %1 inside a title from being replaced in turn.
QString item(const QString& title, const QString& link, const QString& extra = {}) {
  return QStringLiteral("<item><title>%1</title><link>%2</link>%3</item>").arg(title, link, extra);
}

QString rss(const QStringList& items) {
  return QStringLiteral(
             "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\">"
             "<channel><title>Feed</title>") +
         items.join(QString()) + QStringLiteral("</channel></rss>");
}

// A new parser for each call, so no test depends on what an earlier one parsed.
QList<TrendingSearch> parse(const QString& text) { return NewsFeedParser(settings()).parse(text); }

struct CleanCase {
  const char* raw;
  const char* clean;
};

class CleanText : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanText, GivesPlainText) {
  EXPECT_EQ(NewsFeedParser::cleanText(QString::fromUtf8(GetParam().raw)),
            QString::fromUtf8(GetParam().clean));
}

// Tags are removed before entities are decoded, so an escaped script tag survives as visible text.
// The result may therefore hold angle brackets and must be shown as plain text, not as markup.
// Decoding &amp; comes before &lt;, which turns "&amp;lt;" into "<", but it is not repeated:
// "&amp;amp;" ends as "&amp;". Character numbers that are zero, surrogates, above 10FFFF or too
// big to read vanish, and an uppercase X in "&#X41;" is not recognised.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanText,
    ::testing::Values(CleanCase{"<![CDATA[Floods <b>hit</b> the coast]]>", "Floods hit the coast"},
                      CleanCase{"  many \n\t spaces  ", "many spaces"}, CleanCase{"A &amp;lt; B", "A < B"},
                      CleanCase{"A &amp;amp; B", "A &amp; B"},
                      CleanCase{"&lt;script&gt;alert(1)&lt;/script&gt;", "<script>alert(1)</script>"},
                      CleanCase{"&quot;Q&quot; &apos;a&apos; x&nbsp;y", "\"Q\" 'a' x y"},
                      CleanCase{"caf&#233; &#x1F600; &#xe9;", "café 😀 é"},
                      CleanCase{"a&#0;b&#xD800;c&#x110000;d&#99999999999999999999;e", "abcde"},
                      CleanCase{"&#X41; stays", "&#X41; stays"},
                      CleanCase{"<a href=\"x\">link</a> &#60;i&#62;", "link <i>"}));

TEST(NewsFeedParser, TextWithoutRssOrTooLongGivesNothing) {
  const QString one = item(QStringLiteral("Title"), QStringLiteral("https://news.example/a"));
  EXPECT_TRUE(parse(QStringLiteral("<feed>") + one + QStringLiteral("</feed>")).isEmpty());
  // The same item inside an rss element is accepted, so the refusal above is due to the wrapper.
  EXPECT_EQ(parse(rss({one})).size(), 1);
  QString huge = rss({one});
  // Padding by the full limit makes the text too long whatever the constant's value. The good
  // story at the start is lost too: long text is refused, not cut.
  huge += QString(NewsFeedParser::kMaxTextLength, QLatin1Char(' '));
  EXPECT_TRUE(parse(huge).isEmpty());
}

TEST(NewsFeedParser, ReadsTheFieldsOfAStory) {
  // Covers the changes made on the way: "&amp;" is decoded even inside CDATA and in the picture's
  // address, and the link loses its "#top". The title also serves as the query, and the date stays
  // as written.
  const auto stories = parse(rss({item(
      QStringLiteral("<![CDATA[Rain &amp; wind]]>"), QStringLiteral("https://www.news.example/news/1#top"),
      QStringLiteral(
          "<pubDate>Mon, 02 Sep 2024 10:00:00 GMT</pubDate>"
          "<media:thumbnail width=\"240\" url=\"https://img.news.example/pic.jpg?a=1&amp;b=2\"/>"))}));
  ASSERT_EQ(stories.size(), 1);
  EXPECT_EQ(stories[0].title, QStringLiteral("Rain & wind"));
  EXPECT_EQ(stories[0].query, QStringLiteral("Rain & wind"));
  EXPECT_EQ(stories[0].url, QStringLiteral("https://www.news.example/news/1"));
  EXPECT_EQ(stories[0].pubDate, QStringLiteral("Mon, 02 Sep 2024 10:00:00 GMT"));
  EXPECT_EQ(stories[0].imageUrl, QStringLiteral("https://img.news.example/pic.jpg?a=1&b=2"));
}

TEST(NewsFeedParser, SkipsStoriesWithUnusableTitlesOrLinks) {
  const QString ok = QStringLiteral("Fine");
  // Of ten items two remain. A title of 400 characters passes and one of 401 does not. The last
  // two links differ only after the "#", so once that is cut they are duplicates and the first one
  // wins.
  const auto stories = parse(rss({
      item(QString(), QStringLiteral("https://news.example/empty-title")),
      item(QString(401, QLatin1Char('t')), QStringLiteral("https://news.example/long")),
      item(QString(400, QLatin1Char('t')), QStringLiteral("https://news.example/limit")),
      item(ok, QStringLiteral("http://news.example/plain-http")),
      item(ok, QStringLiteral("https://evil.example/other-host")),
      item(ok, QStringLiteral("https://sub.news.example/subdomain")),
      item(ok, QStringLiteral("https://user@news.example/user-info")),
      item(ok, QStringLiteral("javascript:alert(1)")),
      item(ok, QStringLiteral("https://news.example.org/a#one")),
      item(ok, QStringLiteral("https://news.example.org/a#two")),
  }));
  ASSERT_EQ(stories.size(), 2);
  EXPECT_EQ(stories[0].url, QStringLiteral("https://news.example/limit"));
  EXPECT_EQ(stories[1].url, QStringLiteral("https://news.example.org/a"));
}

TEST(NewsFeedParser, KeepsEightOfTheFirstFortyItems) {
  QStringList items;
  // The 39 items without a title are skipped but still use up the allowance, so the fortieth is
  // read and the forty-first is not.
  for (int i = 0; i < 39; ++i) {
    items.append(item(QString(), QStringLiteral("https://news.example/skipped")));
  }
  items.append(item(QStringLiteral("Fortieth"), QStringLiteral("https://news.example/40")));
  items.append(item(QStringLiteral("Forty-first"), QStringLiteral("https://news.example/41")));
  const auto late = parse(rss(items));
  ASSERT_EQ(late.size(), 1);
  EXPECT_EQ(late[0].title, QStringLiteral("Fortieth"));

  items.clear();
  for (int i = 0; i < 12; ++i) {
    items.append(item(QStringLiteral("Story %1").arg(i), QStringLiteral("https://news.example/%1").arg(i)));
  }
  const auto many = parse(rss(items));
  ASSERT_EQ(many.size(), NewsFeedParser::kMaxStories);
  // Stories are numbered from 0, so the eighth and last one kept is Story 7.
  EXPECT_EQ(many.last().title, QStringLiteral("Story 7"));
}

struct PictureCase {
  const char* media;
  const char* expected;  // nullptr: no picture
};

class Picture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Picture, TakesOnlyHttpsPicturesOfTheImageHost) {
  const auto stories = parse(rss({item(QStringLiteral("T"), QStringLiteral("https://news.example/a"),
                                       QString::fromUtf8(GetParam().media))}));
  // Must hold for every row, including those with a refused picture.
  ASSERT_EQ(stories.size(), 1);
  if (GetParam().expected) {
    EXPECT_EQ(stories[0].imageUrl, QString::fromUtf8(GetParam().expected));
  } else {
    EXPECT_FALSE(stories[0].imageUrl.has_value()) << stories[0].imageUrl->toStdString();
  }
}

// Single quotes, spaces around the equals sign and an unclosed tag are all accepted. Port 443 is
// the default for https and drops out of the result, while 8443 rules the picture out. The element
// name has to match in full, so contentx does not pass as content, and of two url attributes the
// first counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, Picture,
    ::testing::Values(PictureCase{"<media:content url='https://img.news.example/a.jpg'/>",
                                  "https://img.news.example/a.jpg"},
                      PictureCase{"<media:thumbnail url = \"https://img.news.example:443/b.jpg\">",
                                  "https://img.news.example/b.jpg"},
                      PictureCase{"<media:thumbnail url=\"https://img.news.example:8443/c.jpg\"/>", nullptr},
                      PictureCase{"<media:thumbnail url=\"http://img.news.example/d.jpg\"/>", nullptr},
                      PictureCase{"<media:thumbnail url=\"https://other.example/e.jpg\"/>", nullptr},
                      PictureCase{"<media:thumbnail url=\"https://me@img.news.example/f.jpg\"/>", nullptr},
                      PictureCase{"<media:group url=\"https://img.news.example/g.jpg\"/>", nullptr},
                      PictureCase{"<media:contentx url=\"https://img.news.example/h.jpg\"/>", nullptr},
                      PictureCase{"<media:thumbnail width=\"1\" url=\"https://img.news.example/j.jpg\" "
                                  "url=\"https://img.news.example/k.jpg\"/>",
                                  "https://img.news.example/j.jpg"}));

}  // namespace
