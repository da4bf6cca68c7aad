#include "varnel/services/news_feed_providers.h"
#include "event_wait.h"

#include "app_container.h"

#include "fake_http_server.h"
#include "run_task.h"
#include "varnel/browser/tab_manager.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using foundation::AsyncValue;
using foundation::Ref;
using test::FakeReply;
using varnel::services::TrendingFeed;
using varnel::services::trendingSearchesProvider;
using varnel::services::trendingSearchesServiceProvider;
using Feed = std::optional<TrendingFeed>;

const QByteArray kFeed =
    "<rss><channel><item><title>One</title><link>https://news.example/1</link></item></channel></rss>";

class NewsFeedProvidersTest : public ::testing::Test {
 protected:
  NewsFeedProvidersTest() {
    app_.installOn(container_);
    container_.overrideWith(varnel::services::newsFeedSettingsProvider, [this](Ref&) {
      varnel::services::NewsFeedSettings settings;
      settings.feedUrl = server_.url("/rss.xml");
      settings.articleHosts = {QStringLiteral("news.example")};
      return settings;
    });
    server_.route("GET", "/rss.xml", FakeReply::text(kFeed));
    test::runTask(app_.tabs->createTab());
  }

  // Watches the feed like a screen does and waits until it has settled.
  AsyncValue<Feed> settled() {
    if (!watching_) {
      watching_ = std::make_unique<foundation::Subscription>(
          container_.listen(trendingSearchesProvider, [](const AsyncValue<Feed>&) {}));
    }
    EXPECT_TRUE(QTest::qWaitFor([this] { return !container_.read(trendingSearchesProvider).isLoading(); },
                                test::kEventWaitMs));
    return container_.read(trendingSearchesProvider);
  }

  test::AppContainer app_;
  test::FakeHttpServer server_;
  foundation::ProviderContainer container_;
  std::unique_ptr<foundation::Subscription> watching_;
};

TEST_F(NewsFeedProvidersTest, FetchesWhileTheSwitchIsOnAndTheTabIsNotPrivate) {
  const AsyncValue<Feed> feed = settled();
  ASSERT_TRUE(feed.hasValue() && feed.value()->has_value());
  EXPECT_EQ((*feed.value())->items.first().title, QStringLiteral("One"));
  EXPECT_EQ(server_.requests().size(), 1);
}

TEST_F(NewsFeedProvidersTest, GivesNothingForAPrivateTabOrWithTheSwitchOff) {
  test::runTask(app_.tabs->createTab({.isPrivate = true}));
  EXPECT_FALSE(settled().value()->has_value());

  // Switched off before the regular tab comes back: with the switch still on, that tab would fetch.
  app_.prefs.setRaw(QString::fromLatin1(varnel::services::kLiveTrendsEnabledKey), false);
  container_.invalidate(varnel::services::liveTrendsEnabledProvider);
  app_.tabs->switchTab(app_.tabs->state().tabs.first().tabId);
  QTest::qWait(20);
  EXPECT_FALSE(settled().value()->has_value());
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(NewsFeedProvidersTest, SwitchingOffDuringAFetchCachesNothing) {
  // The first fetch answers at once; only the next one is held, so nothing waits for the fetch's timeout.
  settled();
  FakeReply slow = FakeReply::text(kFeed);
  slow.gate = std::make_shared<test::FakeReplyGate>();
  server_.route("GET", "/rss.xml", slow);
  server_.clearRequests();
  container_.read(trendingSearchesServiceProvider)->invalidate();
  container_.invalidate(trendingSearchesProvider);
  ASSERT_TRUE(server_.waitForRequests(1));
  test::runTask(varnel::services::storeLiveTrendsEnabled(app_.held.source(), false));
  container_.invalidate(varnel::services::liveTrendsEnabledProvider);
  container_.read(trendingSearchesServiceProvider)->invalidate();
  EXPECT_FALSE(settled().value()->has_value());
  slow.gate->open();
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return container_.read(trendingSearchesServiceProvider)->fetchesInFlight() == 0; },
      test::kEventWaitMs));
  EXPECT_FALSE(container_.read(trendingSearchesServiceProvider)->hasCachedFeed());
}

TEST_F(NewsFeedProvidersTest, ReleasingTheLastWatcherAbandonsTheFetch) {
  FakeReply stalled = FakeReply::text(kFeed);
  stalled.stallAfterHead = true;
  server_.route("GET", "/rss.xml", stalled);
  watching_ = std::make_unique<foundation::Subscription>(
      container_.listen(trendingSearchesProvider, [](const AsyncValue<Feed>&) {}));
  ASSERT_TRUE(server_.waitForRequests(1));
  EXPECT_EQ(container_.read(trendingSearchesServiceProvider)->fetchesInFlight(), 1);
  watching_.reset();
  EXPECT_TRUE(container_.disposeIfUnused(trendingSearchesProvider));
  EXPECT_TRUE(server_.waitForClosedByClient(1));
  EXPECT_EQ(container_.read(trendingSearchesServiceProvider)->fetchesInFlight(), 0);
}

}  // namespace
