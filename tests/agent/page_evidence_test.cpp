/*
 * Checks how an agent's knowledge of visited pages is judged and kept: whether a polled page has
 * settled, which page texts are remembered, and which addresses are remembered. Each test feeds
 * values straight into the object under test and reads back its answer. Time is passed in as an
 * argument, so 400 milliseconds pass here without waiting. The two stores share a pattern, in
 * which remember() may drop what it is given, the newest entry is listed first and clear() empties
 * the store.
 */
#include "agent_test_support.h"

#include "varnel/agent/agent_page_readiness.h"
#include "varnel/agent/agent_task_navigation_evidence.h"
#include "varnel/agent/agent_task_page_evidence.h"

#include <optional>

using foundation::Json;
using test::q;
using varnel::agent::AgentPageReadiness;
using varnel::agent::AgentTaskNavigationEvidence;
using varnel::agent::AgentTaskPageEvidence;

namespace {

// Offsets count from a fixed base, so at(450) lies 450 milliseconds after at(0).
foundation::Time at(int milliseconds) {
  return foundation::Time::fromMillisecondsSinceEpoch(1'000'000 + milliseconds);
}

// The defaults describe a fully loaded document with a body, so a row spells out a state or a
// missing body only where that is its point.
Json probe(const char* url, const char* token, const char* state = "complete", bool hasBody = true) {
  Json value = Json::object();
  value["url"] = url;
  value["state"] = state;
  value["hasBody"] = hasBody;
  value["documentToken"] = token;
  return value;
}

TEST(PageReadiness, SettlesOnlyWhenOneDocumentStaysReadyFor400Milliseconds) {
  const QString page = q("https://shop.example/item");
  struct Poll {
    const char* name;
    QString tabUrl;
    // An empty optional is a poll for which no probe answer exists.
    std::optional<Json> probe;
    int atMs;
    bool settled;
  };
  // The rows form one timeline, so moving or removing one changes what later rows mean. Token t2
  // first appears at 500: at 850 it has been steady for 350 milliseconds, at 900 for exactly 400,
  // which is already enough. The rows "still loading" and "no body" come 500 milliseconds after
  // the previous good poll, so time alone would have settled them. Each "later" row likewise
  // leaves 500 milliseconds, which shows that its token or address is what holds it back.
  const Poll polls[] = {
      {"first sight", page, probe("https://shop.example/item", "t1"), 0, false},
      {"too soon", page, probe("https://shop.example/item", "t1"), 300, false},
      {"settled", page, probe("https://shop.example/item", "t1"), 450, true},
      {"reload at the same address", page, probe("https://shop.example/item", "t2"), 500, false},
      {"reload too soon", page, probe("https://shop.example/item", "t2"), 850, false},
      {"reload settled", page, probe("https://shop.example/item", "t2"), 900, true},
      {"redirect in progress", page, probe("https://shop.example/login", "t2"), 1000, false},
      {"counting starts again", page, probe("https://shop.example/item", "t2"), 1100, false},
      {"still loading", page, probe("https://shop.example/item", "t2", "loading"), 1600, false},
      {"after loading", page, probe("https://shop.example/item", "t2"), 1700, false},
      {"no view resets", page, std::nullopt, 2200, false},
      {"back again", page, probe("https://shop.example/item", "t2"), 2300, false},
      {"no body", page, probe("https://shop.example/item", "t2", "complete", false), 2800, false},
      {"empty token", page, probe("https://shop.example/item", ""), 2900, false},
      {"empty token later", page, probe("https://shop.example/item", ""), 3400, false},
      {"not a web page", q("varnel://home"), probe("varnel://home", "t3"), 3500, false},
      {"not a web page later", q("varnel://home"), probe("varnel://home", "t3"), 4000, false},
      {"user info", q("https://a:b@shop.example/"), probe("https://a:b@shop.example/", "t4"), 4100, false},
      {"user info later", q("https://a:b@shop.example/"), probe("https://a:b@shop.example/", "t4"), 4600,
       false},
  };
  // One tracker serves the whole table, because the count carried from poll to poll is what is
  // being tested.
  AgentPageReadiness readiness;
  for (const Poll& poll : polls) {
    EXPECT_EQ(readiness.observe(poll.tabUrl, poll.probe, at(poll.atMs)), poll.settled) << poll.name;
  }
}

// The tab holds the address as the web engine reports it, the probe reads it as the page spells it: the
// same address either way, so the page settles; another address never does.
TEST(PageReadiness, APageSpellingItsAddressOtherwiseThanTheEngineSettles) {
  struct Case {
    const char* tabUrl;
    const char* pageUrl;
    bool settles;
  };
  // Escapes may differ in the case of their hex digits, a bare percent sign matches %25, and
  // %7e%41 matches ~A. The last two rows set the limits: %A8 is another byte than %A9, and %2F is
  // not a path separator, so decoding it to a slash would name another path.
  const Case cases[] = {
      {"http://127.0.0.1:8000/v/caf%C3%A9.html", "http://127.0.0.1:8000/v/caf%c3%a9.html", true},
      {"http://127.0.0.1:8000/v/75%25off.html", "http://127.0.0.1:8000/v/75%off.html", true},
      {"http://127.0.0.1:8000/q?x=~A", "http://127.0.0.1:8000/q?x=%7e%41", true},
      {"http://127.0.0.1:8000/v/caf%C3%A9.html", "http://127.0.0.1:8000/v/caf%C3%A8.html", false},
      {"http://127.0.0.1:8000/v/x%2Fy.html", "http://127.0.0.1:8000/v/x/y.html", false},
  };
  for (const Case& c : cases) {
    // A new tracker for each case keeps the count of one address pair from leaking into the next.
    AgentPageReadiness readiness;
    const QString tabUrl = QString::fromUtf8(c.tabUrl);
    // The first poll is unsettled for matching and differing pairs alike, so only the second one,
    // 450 milliseconds later, tells them apart.
    EXPECT_FALSE(readiness.observe(tabUrl, probe(c.pageUrl, "t1"), at(0))) << c.pageUrl;
    EXPECT_EQ(readiness.observe(tabUrl, probe(c.pageUrl, "t1"), at(450)), c.settles) << c.pageUrl;
  }
}

// The text is a QString because some tests build it at a set length instead of writing it out.
Json observation(const char* url, const QString& text, const char* title = "Title") {
  Json value = Json::object();
  value["url"] = url;
  value["title"] = title;
  value["text"] = foundation::jsonString(text);
  return value;
}

// The order of the pages is kept, since the tests read newest and oldest from the two ends.
QStringList urlsOf(const QList<Json>& pages) {
  QStringList urls;
  for (const Json& page : pages) urls.append(foundation::toQString(page["url"]));
  return urls;
}

TEST(TaskPageEvidence, KeepsTheNewestEightWebPagesWithTheirTextCut) {
  AgentTaskPageEvidence evidence(8, 6000);
  // Nine pages go into room for eight, so page 1, the oldest, falls out and page 2 becomes the
  // last.
  for (int i = 1; i <= 9; ++i) {
    evidence.remember(observation(qPrintable(QStringLiteral("https://site.example/%1").arg(i)), q("text")));
  }
  // An empty address leaves nothing out, which makes this the full list.
  QList<Json> pages = evidence.excluding(QString());
  ASSERT_EQ(pages.size(), 8);
  EXPECT_EQ(urlsOf(pages).first(), q("https://site.example/9"));
  EXPECT_EQ(urlsOf(pages).last(), q("https://site.example/2"));

  // Reading page 3 again brings it to the front with its new content. The text is cut from 7,000
  // to 6,000 characters and the title from 200 to 160, a limit that is not among the constructor's
  // arguments.
  Json reread = observation("https://site.example/3", QString(7000, QLatin1Char('n')), "");
  reread["title"] = foundation::jsonString(QString(200, QLatin1Char('t')));
  reread["shopping"] = test::json(R"({"price":"10"})");
  evidence.remember(reread);
  // Eight pages are held and page 9 is left out, so seven remain.
  pages = evidence.excluding(q("https://site.example/9"));
  ASSERT_EQ(pages.size(), 7);
  EXPECT_EQ(pages.first()["url"], "https://site.example/3");
  EXPECT_EQ(foundation::toQString(pages.first()["text"]).size(), 6000);
  EXPECT_EQ(foundation::toQString(pages.first()["title"]).size(), 160);
  EXPECT_EQ(pages.first()["shopping"]["price"], "10");
  // The first 40 characters of the dump end right after the title key, which pins that the address
  // is written before the title.
  EXPECT_EQ(foundation::dumpJson(pages.first()).left(40), q(R"({"url":"https://site.example/3","title":)"));
}

TEST(TaskPageEvidence, IgnoresPagesWithoutTextOrWebAddress) {
  AgentTaskPageEvidence evidence(8, 6000);
  // Text made of spaces and line breaks counts as no text.
  evidence.remember(observation("https://site.example/blank", q("   \n")));
  evidence.remember(observation("varnel://home", q("text")));
  evidence.remember(observation("https://user@site.example/", q("text")));
  evidence.remember(test::json(R"({"text":"no address"})"));
  // Input that is not even an object has to be passed over without an exception.
  evidence.remember(test::json("[1,2]"));
  EXPECT_TRUE(evidence.excluding(QString()).isEmpty());
  // One bad optional part does not cost the page: the shopping value is dropped because it is not
  // an object, and the missing title becomes an empty string.
  evidence.remember(
      test::json(R"({"url":"https://site.example/a","text":"kept","shopping":"not an object"})"));
  const QList<Json> pages = evidence.excluding(QString());
  ASSERT_EQ(pages.size(), 1);
  EXPECT_FALSE(pages.first().contains("shopping"));
  EXPECT_EQ(pages.first()["title"], "");
  evidence.clear();
  EXPECT_TRUE(evidence.excluding(QString()).isEmpty());
}

TEST(TaskNavigationEvidence, KeepsAcceptableAddressesNewestFirstWithinItsLimits) {
  AgentTaskNavigationEvidence evidence;
  // Refused here are a space, a backslash, user info, a scheme other than the web's, a control
  // character and an address of more than 2,048 characters. The first address comes again at the
  // end of the list, so it counts as the newest and is listed once.
  evidence.remember({q("https://a.example/"), q("https://b.example/x y"), q("https://c.example/\\"),
                     q("https://u:p@d.example/"), q("ftp://e.example/"), q("https://f.example/\x7f"),
                     q("https://g.example/") + QString(2048, QLatin1Char('g')), q("https://b.example/"),
                     q("https://a.example/")});
  EXPECT_EQ(evidence.urls(), QStringList({q("https://a.example/"), q("https://b.example/")}));

  evidence.clear();
  QStringList many;
  // Numbers 0 to 256 make 257 addresses, one more than is kept, so number 0 is dropped.
  for (int i = 0; i < 257; ++i) many.append(QStringLiteral("https://s.example/%1").arg(i));
  evidence.remember(many);
  QStringList kept = evidence.urls();
  ASSERT_EQ(kept.size(), 256);
  EXPECT_EQ(kept.first(), q("https://s.example/256"));
  EXPECT_EQ(kept.last(), q("https://s.example/1"));

  // Forty long addresses of 2,000 characters exceed 64,000 characters: the oldest go first.
  evidence.clear();
  const QString padding(1980, QLatin1Char('p'));
  QStringList longOnes;
  // Starting at 10 gives each number two digits, so each address has 20 characters before the
  // padding and 2,000 in total. Only 32 of them fit into 64,000 characters, so 10 to 17 go and 18
  // is the oldest left.
  for (int i = 10; i < 50; ++i) longOnes.append(QStringLiteral("https://l.example/%1").arg(i) + padding);
  ASSERT_EQ(longOnes.first().size(), 2000);
  evidence.remember(longOnes);
  kept = evidence.urls();
  ASSERT_EQ(kept.size(), 32);
  EXPECT_TRUE(kept.last().startsWith(q("https://l.example/18")));

  // A repeated address is counted once: the total stays within the limit without losing another.
  evidence.remember({kept.last()});
  EXPECT_EQ(evidence.urls().size(), 32);
  EXPECT_TRUE(evidence.urls().first().startsWith(q("https://l.example/18")));
}

}  // namespace
