/*
 * Runs history searches against a fixed present, so that ranking, ties and limits come out the
 * same on each run. The first tests hand a built list straight to the static search and compare
 * titles in order. The last one stores visits through the app's store and asks the agent tool,
 * which has to answer the same kind of hits as JSON.
 */
#include "agent_tools_fixture.h"
#include "varnel/browser/agent_tools/browser_history_search.h"
#include "varnel/storage/local_store.h"

namespace test {
namespace {

using varnel::HistoryEntry;
using varnel::browser::BrowserHistorySearch;

const foundation::Time kNow = foundation::Time::fromMillisecondsSinceEpoch(1'700'000'000'000, true);

// The day count doubles as the id, so two visits of the same day share one. The test that goes
// through the store therefore gives each visit its own day.
HistoryEntry visit(const QString& title, const QString& url, int daysAgo) {
  // The product needs 64 bits: seven days are 604'800'000'000 microseconds, far beyond a 32-bit
  // int.
  return HistoryEntry{QString::number(daysAgo), url, title,
                      kNow - std::chrono::microseconds(qint64(daysAgo) * 86'400'000'000)};
}

QStringList titles(const QList<HistoryEntry>& entries) {
  QStringList list;
  for (const HistoryEntry& entry : entries) list.append(entry.title);
  return list;
}

TEST(HistorySearchTest, WorkedExamplesRankAsComputed) {
  const QList<HistoryEntry> history{
      visit(QStringLiteral("Laptop store, best price"), QStringLiteral("https://a.test/x"), 7),
      visit(QStringLiteral("Cheap flights to Goa"), QStringLiteral("https://b.test/y"), 0),
      visit(QStringLiteral("Weather"), QStringLiteral("https://c.test/z"), 1),
  };
  EXPECT_EQ(titles(BrowserHistorySearch::search(history, QStringLiteral("cheap flights"), 20, kNow)),
            QStringList{QStringLiteral("Cheap flights to Goa")});
  // The title has no "buy", so a visit can match without holding each word of the query.
  EXPECT_EQ(titles(BrowserHistorySearch::search(history, QStringLiteral("buy laptop"), 20, kNow)),
            QStringList{QStringLiteral("Laptop store, best price")});
}

TEST(HistorySearchTest, SubstringsRelatedWordsAndEncodedAddressesScoreApart) {
  const QList<HistoryEntry> history{
      // "cart" inside "cartoon": a substring of the title, +5.
      visit(QStringLiteral("Cartoon club"), QStringLiteral("https://toons.test/"), 0),
      // The related word "shop" only inside a longer word does not count.
      visit(QStringLiteral("Workshops"), QStringLiteral("https://w.test/"), 0),
      // The whole query in the decoded address: 8, plus 3 per term.
      visit(QStringLiteral("Untitled"), QStringLiteral("https://e.test/hello%20world"), 0),
  };
  EXPECT_EQ(titles(BrowserHistorySearch::search(history, QStringLiteral("cart"), 20, kNow)),
            QStringList{QStringLiteral("Cartoon club")});
  EXPECT_TRUE(BrowserHistorySearch::search(history, QStringLiteral("buy"), 20, kNow).isEmpty());
  // The title shares nothing with the query, so the hit rests on the address once %20 is read as a
  // space: 8 for the whole query plus 2 * 3 for its terms, 14.
  EXPECT_EQ(titles(BrowserHistorySearch::search(history, QStringLiteral("hello world"), 20, kNow)),
            QStringList{QStringLiteral("Untitled")});
}

TEST(HistorySearchTest, QueriesWithoutTermsAndLimits) {
  QList<HistoryEntry> history;
  for (int day = 0; day < 60; ++day) {
    history.append(
        visit(QStringLiteral("Recipe %1").arg(day), QStringLiteral("https://r.test/%1").arg(day), day));
  }
  // A blank query is no search at all: it lists the latest visits, cut to the limit.
  const QList<HistoryEntry> recent = BrowserHistorySearch::search(history, QStringLiteral("  "), 3, kNow);
  EXPECT_EQ(titles(recent), (QStringList{QStringLiteral("Recipe 0"), QStringLiteral("Recipe 1"),
                                         QStringLiteral("Recipe 2")}));
  // A query that has words but yields no match answers nothing; it must not fall back to the
  // recent visits as the blank one does.
  EXPECT_TRUE(
      BrowserHistorySearch::search(history, QStringLiteral("the page I visited"), 20, kNow).isEmpty());
  EXPECT_TRUE(BrowserHistorySearch::search(history, QStringLiteral("खाना"), 20, kNow).isEmpty());
  // All 60 visits match, so the limit alone decides the size.
  EXPECT_EQ(BrowserHistorySearch::search(history, QStringLiteral("recipe"), 50, kNow).size(), 50);
  EXPECT_TRUE(BrowserHistorySearch::search(history, QStringLiteral("recipe"), 0, kNow).isEmpty());
  // Equal matches: the newer visit first.
  EXPECT_EQ(BrowserHistorySearch::search(history, QStringLiteral("recipe"), 2, kNow).first().title,
            QStringLiteral("Recipe 0"));
}

class FindHistoryTest : public AgentToolsTest {};

TEST_F(FindHistoryTest, TheToolAnswersHitsAsJsonAndTwentyByDefault) {
  // Stored oldest first, so the newest visit leading the answer shows that insertion order is not
  // kept.
  for (int day = 24; day >= 0; --day) {
    runTask(app_.store->addHistory(
        visit(QStringLiteral("Job board %1").arg(day), QStringLiteral("https://j.test/%1").arg(day), day)));
  }
  // No title or address holds "career"; the visits are found through the related word "job".
  const foundation::Json answer = foundation::Json::parse(
      run(varnel::AgentActionType::findHistory, {{QStringLiteral("query"), QStringLiteral("career")}})
          .toStdString());
  ASSERT_EQ(answer.at("history").size(), 20u);
  EXPECT_EQ(answer.at("history").at(0).at("title"), "Job board 0");
  EXPECT_EQ(answer.at("history").at(0).at("url"), "https://j.test/0");
  EXPECT_TRUE(answer.at("history").at(0).contains("visitedAt"));
}

}  // namespace
}  // namespace test
