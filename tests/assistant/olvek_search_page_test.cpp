/*
 * Drives the search page as a widget against a fake cloud and checks what it shows and which
 * callbacks it fires. Building the page already starts the first search, so replies, failures and
 * the gate must be set up before open(). A test then waits for loading to end, finds child widgets
 * by object name and clicks them, while the callbacks record opened addresses, follow-ups and back
 * presses in the fixture. The last test checks the display rules without a page.
 */
#include "varnel/browser/page/olvek_search_page.h"
#include "cloud_test_fixture.h"
#include "event_wait.h"
#include "varnel/browser/assistant/olvek_search_rules.h"
#include "varnel/services/olvek_cloud_client.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

using varnel::browser::OlvekSearchPage;
using varnel::browser::OlvekSearchRules;

class OlvekSearchPageTest : public test::CloudFixture {
 protected:
  OlvekSearchPageTest() {
    // A query holding "slow" is answered late, so a newer search can overtake it.
    cloud_.server().route(
        "POST", test::FakeOlvekCloud::kSearchPath, [this](const test::FakeRequest& request) {
          // Counted down per search request, so a retry after the last planned failure gets a
          // normal reply.
          if (failures_ > 0) {
            --failures_;
            return test::FakeReply::json(R"({"error":"down"})", 503);
          }
          // The words are looked for in the raw request body, so the query a test chooses also
          // chooses its reply.
          const bool slow = request.body.contains("slow");
          const bool empty = request.body.contains("nothing");
          test::FakeReply reply = test::FakeReply::json(
              empty
                  ? QByteArray(R"({"results":[]})")
                  : QByteArray(
                        R"({"results":[{"title":"Leaf facts","url":"https://leaf.example/a","snippet":"s"},)"
                        R"({"title":"Raw","url":"http://1.2.3.4/x","snippet":"s"}]})"));
          // A gated reply is held until the test opens the gate, which makes the late arrival
          // independent of timing.
          if (slow) reply.gate = slowGate_;
          return reply;
        });
  }

  // The callbacks capture the fixture, so the page must not outlive it; the tests keep it in a
  // local variable.
  std::unique_ptr<OlvekSearchPage> open(const QString& query) {
    return std::make_unique<OlvekSearchPage>(
        query,
        OlvekSearchPage::Callbacks{
            [this](QString url) { opened_.append(url); }, [this](QString text) { followUps_.append(text); },
            [this] { ++backs_; },
            [this] { return std::make_shared<varnel::services::OlvekCloudClient>(guests_, guard()); }});
  }
  // Runs the event loop until loading ends. It suits only a page whose search finishes: a blank
  // query leaves the page loading, and this would wait out the whole timeout.
  static void settle(const OlvekSearchPage& page) {
    QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), test::kEventWaitMs);
  }
  // Searches the whole widget tree and gives null when no child has both the name and the type, so
  // tests can also use it to ask whether a part is shown.
  template <typename T>
  static T* child(const QWidget& page, const char* name) {
    return page.findChild<T*>(QString::fromLatin1(name));
  }

  int failures_ = 0;
  std::shared_ptr<test::FakeReplyGate> slowGate_ = std::make_shared<test::FakeReplyGate>();
  QStringList opened_;
  QStringList followUps_;
  int backs_ = 0;
};

TEST_F(OlvekSearchPageTest, ShowsTheAnswerAndSourceCardsThatOpenTheirPage) {
  const auto page = open(QStringLiteral("How do plants eat?"));
  settle(*page);
  EXPECT_EQ(child<QLabel>(*page, "olvek-search-sources-heading")->text(), QStringLiteral("Sources (2)"));
  EXPECT_EQ(child<QLabel>(*page, "olvek-search-answer")->text(), QStringLiteral("Hello there"));
  EXPECT_TRUE(child<QLabel>(*page, "olvek-search-topic")->text().endsWith(QStringLiteral("O2 + Glucose")));
  const auto cards = page->findChildren<QPushButton*>(QStringLiteral("olvek-search-source-card"));
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("olvek-search-source-site"))->text(),
            QStringLiteral("leaf.example"));
  cards[0]->click();
  EXPECT_EQ(opened_, QStringList{QStringLiteral("https://leaf.example/a")});
}

TEST_F(OlvekSearchPageTest, ANewerSearchWinsOverALateOne) {
  const auto page = open(QStringLiteral("slow query"));
  // Starts while the first search is still held at the gate, so two searches are under way at
  // once.
  page->executeSearch(QStringLiteral("fast query"));
  settle(*page);
  // Opened only after the fast search has settled, so the old reply is sure to come last.
  slowGate_->open();
  // The right outcome is that nothing changes, which leaves no event to wait for, so a fixed quiet
  // time gives the late reply its chance to do harm.
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(page->currentQuery(), QStringLiteral("fast query"));
  EXPECT_EQ(child<QLabel>(*page, "olvek-search-sources-heading")->text(), QStringLiteral("Sources (2)"));
  // A late reply added below the current one would make this 2.
  EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("olvek-search-result")).size(), 1);
}

TEST_F(OlvekSearchPageTest, AFailedSearchOffersARetryOfTheLastQuery) {
  failures_ = 1;
  const auto page = open(QStringLiteral("rockets"));
  settle(*page);
  EXPECT_EQ(child<QLabel>(*page, "olvek-search-error-text")->text(),
            QStringLiteral("OLVEK search is unavailable. (HTTP 503)"));
  // Text typed but not submitted must not become the query: the retry repeats "rockets", the
  // search that failed.
  page->findChild<QLineEdit*>(QStringLiteral("olvek-search-field"))
      ->setText(QStringLiteral("something else"));
  child<QPushButton>(*page, "olvek-search-retry")->click();
  settle(*page);
  EXPECT_EQ(page->currentQuery(), QStringLiteral("rockets"));
  EXPECT_NE(child<QLabel>(*page, "olvek-search-answer"), nullptr);
}

TEST_F(OlvekSearchPageTest, NoResultsStillShowTheAnswerWithZeroSources) {
  const auto page = open(QStringLiteral("nothing at all"));
  settle(*page);
  EXPECT_EQ(child<QLabel>(*page, "olvek-search-sources-heading")->text(), QStringLiteral("Sources (0)"));
  EXPECT_TRUE(child<QLabel>(*page, "olvek-search-topic")->text().endsWith(QStringLiteral("Synthesized")));
}

TEST_F(OlvekSearchPageTest, ABlankQueryStartsNoSearch) {
  const auto page = open(QStringLiteral("   "));
  QTest::qWait(50);
  // The page counts as loading from the start, and a blank query neither ends that state nor sends
  // a request.
  EXPECT_TRUE(page->isLoading());
  EXPECT_TRUE(cloud_.requestsTo(test::FakeOlvekCloud::kSearchPath).isEmpty());
}

TEST_F(OlvekSearchPageTest, AFollowUpAsksAboutTheLastSearchStarted) {
  const auto page = open(QStringLiteral("tides"));
  settle(*page);
  auto* field = page->findChild<QLineEdit*>(QStringLiteral("olvek-search-follow-up"));
  page->findChild<QLineEdit*>(QStringLiteral("olvek-search-field"))
      ->setText(QStringLiteral("typed but not sent"));
  // A blank follow-up must not reach the callback, which is why the list below holds a single
  // entry.
  field->setText(QStringLiteral("   "));
  page->submitFollowUp();
  field->setText(QStringLiteral("  why twice a day? "));
  child<QToolButton>(*page, "olvek-search-send")->click();
  // The question is trimmed and prefixed with the query that was searched, "tides", not with the
  // text waiting in the search field.
  EXPECT_EQ(followUps_, QStringList{QStringLiteral("Regarding \"tides\": why twice a day?")});
  EXPECT_TRUE(field->text().isEmpty());

  child<QToolButton>(*page, "olvek-search-category-News")->click();
  EXPECT_EQ(page->selectedCategory(), QStringLiteral("News"));
  EXPECT_TRUE(child<QToolButton>(*page, "olvek-search-category-News")->font().underline());
  // Still the first search alone: a follow-up goes out through its callback, and choosing a
  // category only changes the selection.
  EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kSearchPath).size(), 1);
  child<QToolButton>(*page, "olvek-search-back")->click();
  EXPECT_EQ(backs_, 1);
}

TEST(OlvekSearchRulesTest, AResultWithoutASiteShowsWeb) {
  varnel::services::VarnelSearchResult result;
  result.url = QStringLiteral("https://a.example/");
  // The address has a host, yet the card shows "web": the site field alone decides, and the
  // address is not parsed as a substitute.
  EXPECT_EQ(OlvekSearchRules::cardSite(result), QStringLiteral("web"));
  result.site = QStringLiteral("a.example");
  EXPECT_EQ(OlvekSearchRules::cardSite(result), QStringLiteral("a.example"));
  // Capitals in the query make no difference to the topic match.
  EXPECT_TRUE(OlvekSearchRules::topicMark(QStringLiteral("Green PLANTS")).leaf);
}

}  // namespace
