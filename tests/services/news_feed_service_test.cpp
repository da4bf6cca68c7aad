#include "varnel/services/news_feed_service.h"

#include "foundation/clock.h"
#include "foundation/errors.h"

#include "fake_http_server.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <QCoroTimer>

namespace {

using namespace std::chrono_literals;
using foundation::Time;
using test::FakeReply;
using varnel::services::FetchCancelSignal;
using varnel::services::NewsFeedSettings;
using varnel::services::TrendingFeed;
using varnel::services::TrendingSearchesService;

QByteArray feedBody(int stories = 3) {
  QByteArray items;
  for (int i = 0; i < stories; ++i) {
    items += QStringLiteral("<item><title>Story %1</title><link>https://news.example/%1</link></item>")
                 .arg(i)
                 .toUtf8();
  }
  return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + items + "</channel></rss>";
}

class NewsFeedServiceTest : public ::testing::Test {
 protected:
  NewsFeedServiceTest() : clock_(Time::fromUtc({2024, 9, 2, 10, 0, 0, 0})), useClock_(clock_) {}

  std::unique_ptr<TrendingSearchesService> make(std::chrono::milliseconds limit = 12s) {
    NewsFeedSettings settings;
    settings.feedUrl = server_.url("/rss.xml");
    settings.articleHosts = {QStringLiteral("news.example")};
    settings.imageHost = QStringLiteral("img.news.example");
    settings.timeLimit = limit;
    return std::make_unique<TrendingSearchesService>(settings);
  }

  TrendingSearchesService::Allowed allowed() {
    return [this] { return allowed_; };
  }

  std::optional<TrendingFeed> fetch(TrendingSearchesService& service,
                                    std::shared_ptr<FetchCancelSignal> cancel = nullptr) {
    return test::runTask(service.fetch(cancel ? cancel : std::make_shared<FetchCancelSignal>(), allowed()));
  }

  // The sentence of the failure the fetch ends with.
  QString failureOf(TrendingSearchesService& service) {
    try {
      fetch(service);
    } catch (const foundation::UserError& error) {
      return error.message();
    }
    return QStringLiteral("(no failure)");
  }

  foundation::FakeClock clock_;
  foundation::ClockOverride useClock_;
  test::FakeHttpServer server_;
  bool allowed_ = true;
};

TEST_F(NewsFeedServiceTest, FetchesOnceAndAnswersTheCacheForFifteenMinutes) {
  server_.route("GET", "/rss.xml", FakeReply::text(feedBody(), 200, "application/rss+xml"));
  auto service = make();
  const auto first = fetch(*service);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->items.size(), 3);
  EXPECT_EQ(first->items[0].url, QStringLiteral("https://news.example/0"));
  ASSERT_EQ(server_.requests().size(), 1);
  EXPECT_EQ(server_.requests()[0].header("accept"),
            QByteArray("application/rss+xml, application/xml, text/xml"));

  clock_.advance(14min + 59s);
  ASSERT_TRUE(fetch(*service).has_value());
  EXPECT_EQ(server_.requests().size(), 1);
  clock_.advance(1s);
  ASSERT_TRUE(fetch(*service).has_value());
  EXPECT_EQ(server_.requests().size(), 2);

  service->invalidate();
  EXPECT_FALSE(service->hasCachedFeed());
  ASSERT_TRUE(fetch(*service).has_value());
  EXPECT_EQ(server_.requests().size(), 3);
}

struct FailureCase {
  const char* name;
  FakeReply reply;
  const char* message;
};

class FeedFailure : public NewsFeedServiceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FeedFailure, EndsWithItsSentenceAndKeepsTheCache) {
  auto service = make();
  server_.route("GET", "/rss.xml", FakeReply::text(feedBody()));
  ASSERT_TRUE(fetch(*service).has_value());
  clock_.advance(16min);
  server_.route("GET", "/rss.xml", GetParam().reply);
  EXPECT_EQ(failureOf(*service), QString::fromUtf8(GetParam().message));
  EXPECT_TRUE(service->hasCachedFeed());
  EXPECT_EQ(service->fetchesInFlight(), 0);
}

FakeReply declaredTooLarge() {
  FakeReply reply = FakeReply::text("<rss>");
  reply.declaredLength = TrendingSearchesService::kMaxBytes + 1;
  return reply;
}

FakeReply streamedTooLarge() {
  QList<QByteArray> chunks;
  for (int i = 0; i < 5; ++i) {
    chunks.append(QByteArray(512 * 1024, 'x'));
  }
  return FakeReply::chunkedBody(chunks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeedFailure,
    ::testing::Values(
        FailureCase{"Status", FakeReply::text(feedBody(), 503), "News is temporarily unavailable."},
        FailureCase{"Redirect", FakeReply::redirect(302, "https://news.example/elsewhere.xml"),
                    "News is temporarily unavailable."},
        FailureCase{"DeclaredTooLarge", declaredTooLarge(), "News is temporarily unavailable."},
        FailureCase{"StreamedTooLarge", streamedTooLarge(), "News response is too large."},
        FailureCase{"NotRss", FakeReply::text("<feed><item><title>a</title></item></feed>"),
                    "No news articles were returned."},
        FailureCase{"NoUsableStory", FakeReply::text(feedBody(0)), "No news articles were returned."},
        FailureCase{"BadUtf8", FakeReply::text("<rss><item><title>\xC3\x28</title></item></rss>"),
                    "The news feed is not valid UTF-8."},
        FailureCase{"Utf8CutAtTheEnd", FakeReply::text(feedBody() + QByteArray("\xE2\x82")),
                    "The news feed is not valid UTF-8."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewsFeedServiceTest, ASlowFeedRunsOutOfTime) {
  FakeReply slow = FakeReply::chunkedBody({feedBody().left(40), feedBody().mid(40)}, 400ms);
  server_.route("GET", "/rss.xml", slow);
  auto service = make(300ms);
  EXPECT_EQ(failureOf(*service), QStringLiteral("News took too long to load."));
  EXPECT_FALSE(service->hasCachedFeed());
  EXPECT_EQ(service->fetchesInFlight(), 0);
}

TEST_F(NewsFeedServiceTest, CancellingInvalidatingOrWithdrawingEndsWithoutAFeed) {
  FakeReply slow = FakeReply::text(feedBody());
  slow.headDelay = 300ms;
  server_.route("GET", "/rss.xml", slow);
  auto service = make();

  auto cancel = std::make_shared<FetchCancelSignal>();
  QTimer::singleShot(50ms, [cancel] { cancel->fire(); });
  EXPECT_FALSE(fetch(*service, cancel).has_value());

  QTimer::singleShot(50ms, [&] { service->invalidate(); });
  EXPECT_FALSE(fetch(*service).has_value());

  QTimer::singleShot(50ms, [&] { allowed_ = false; });
  EXPECT_FALSE(fetch(*service).has_value());
  EXPECT_FALSE(service->hasCachedFeed());
  EXPECT_EQ(service->fetchesInFlight(), 0);

  allowed_ = true;
  service->close();
  const int before = static_cast<int>(server_.requests().size());
  EXPECT_FALSE(fetch(*service).has_value());
  EXPECT_EQ(server_.requests().size(), before);
}

TEST_F(NewsFeedServiceTest, AnAlreadyCancelledFetchSendsNothing) {
  server_.route("GET", "/rss.xml", FakeReply::text(feedBody()));
  auto service = make();
  allowed_ = false;
  EXPECT_FALSE(fetch(*service).has_value());
  allowed_ = true;
  auto cancel = std::make_shared<FetchCancelSignal>();
  cancel->fire();
  EXPECT_FALSE(fetch(*service, cancel).has_value());
  EXPECT_TRUE(server_.requests().isEmpty());
}

}  // namespace
