/*
 * Checks that clearing browsing data runs the chosen operations one after another, and that the
 * page's privacy description follows its address. PrivacyDataCleaner takes one callable per kind
 * of data; the tests pass callables from a Recorder, which notes the finishing order and throws on
 * request. The parameterised cases build a PrivacyState directly from an address, while the last
 * test reads it through the provider container and changes tabs underneath it.
 */
#include "app_container.h"

#include "foundation/errors.h"
#include "foundation/provider_container.h"
#include "run_task.h"
#include "varnel/app/privacy_data_cleaner.h"
#include "varnel/app/privacy_state.h"
#include "varnel/browser/tab_manager.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using varnel::app::BrowsingDataSelection;
using varnel::app::PrivacyDataCleaner;
using varnel::app::PrivacyState;

// Clearing operations that record the order they ran in; the ones named in `failing` throw.
struct Recorder {
  QStringList ran;
  QStringList failing;

  // The returned callable holds a raw pointer to this Recorder, so the Recorder must be declared
  // before the cleaner that keeps the callable and must outlive it.
  PrivacyDataCleaner::Operation op(const QString& name) {
    // A plain lambda that hands its captures to a static coroutine as arguments: the coroutine
    // frame gets its own copy of the name and doesn't depend on the closure staying alive while it
    // waits.
    return [this, name]() -> QCoro::Task<void> { return run(this, name); };
  }
  static QCoro::Task<void> run(Recorder* self, QString name) {
    // Each operation really waits, so an overlap would show in the order.
    co_await QCoro::sleepFor(1ms);
    // Recorded before the throw, so a failing operation still appears in the order.
    self->ran.append(name);
    if (self->failing.contains(name)) throw foundation::StateError(name + QStringLiteral(" failed."));
  }
};

BrowsingDataSelection everything() { return {true, true, true, true, true, true, true, true}; }

TEST(PrivacyDataCleanerTest, RunsSelectedKindsInTheFixedOrderAndReportsFailures) {
  Recorder recorder;
  recorder.failing = {QStringLiteral("history")};
  // Cookies are selected below but have no operation here, which has to count as a failure and not
  // as a silent skip.
  PrivacyDataCleaner cleaner({.clearHistory = recorder.op("history"),
                              .clearRecentSearches = recorder.op("searches"),
                              .clearDownloadHistory = recorder.op("downloads"),
                              .clearAiConversations = recorder.op("ai"),
                              .clearAgentRecords = recorder.op("agent"),
                              .clearCookies = {},
                              .clearCache = recorder.op("cache"),
                              .clearSiteStorage = recorder.op("storage")});
  const auto result = test::runTask(cleaner.clear(everything()));
  // The throw from "history" doesn't stop the six operations after it.
  EXPECT_EQ(recorder.ran,
            (QStringList{"history", "searches", "downloads", "ai", "agent", "cache", "storage"}));
  // Failures are reported under display labels, not the recorder's names: the first comes from a
  // throw, the second from the empty operation.
  EXPECT_EQ(result.failed, (QStringList{"Browsing history", "Website cookies"}));
  EXPECT_FALSE(result.complete());
}

TEST(PrivacyDataCleanerTest, OnlySelectedKindsRun) {
  Recorder recorder;
  // An empty operation is reported as failed only when its kind is selected, so the ones left out
  // here don't affect the result.
  PrivacyDataCleaner cleaner({.clearHistory = recorder.op("history"),
                              .clearRecentSearches = recorder.op("searches"),
                              .clearDownloadHistory = {},
                              .clearAiConversations = recorder.op("ai"),
                              .clearAgentRecords = {},
                              .clearCookies = {},
                              .clearCache = {},
                              .clearSiteStorage = {}});
  // Set in the opposite order to the expected run, where searches come before AI conversations.
  BrowsingDataSelection selection;
  selection.aiConversations = true;
  selection.recentSearches = true;
  const auto result = test::runTask(cleaner.clear(selection));
  EXPECT_EQ(recorder.ran, (QStringList{"searches", "ai"}));
  EXPECT_TRUE(result.complete());

  recorder.ran.clear();
  // Selecting nothing counts as complete and runs nothing.
  EXPECT_TRUE(test::runTask(cleaner.clear({})).complete());
  EXPECT_TRUE(recorder.ran.isEmpty());
}

struct PrivacyStateCase {
  QString url;
  bool hasPage;
  QString label;
  QString domain;
};

class PrivacyStateTest : public ::testing::TestWithParam<PrivacyStateCase> {};

TEST_P(PrivacyStateTest, DescribesTheActivePage) {
  const PrivacyState state{GetParam().url, false};
  EXPECT_EQ(state.hasPage(), GetParam().hasPage);
  EXPECT_EQ(state.isInternalPage(), !GetParam().hasPage);
  EXPECT_EQ(state.securityLabel(), GetParam().label);
  EXPECT_EQ(state.currentDomain(), GetParam().domain);
}

// An empty address and the varnel scheme are the application's own pages. Hosts are shown in lower
// case, so Docs.Example.org becomes docs.example.org. Addresses without a host, such as file and
// about:blank, show "web" and share the HTTP label.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivacyStateTest,
    ::testing::Values(
        PrivacyStateCase{"", false, "VARNEL page", "VARNEL"},
        PrivacyStateCase{"varnel://home", false, "VARNEL page", "VARNEL"},
        PrivacyStateCase{"https://Docs.Example.org/a", true, "Connection is secure (HTTPS)",
                         "docs.example.org"},
        PrivacyStateCase{"http://example.org/", true, "Connection is not secure (HTTP)", "example.org"},
        PrivacyStateCase{"file:///home/user/a.html", true, "Connection is not secure (HTTP)", "web"},
        PrivacyStateCase{"about:blank", true, "Connection is not secure (HTTP)", "web"}));

TEST(PrivacyStateProviderTest, FollowsTheActiveTab) {
  test::AppContainer app;
  foundation::ProviderContainer container;
  app.installOn(container);
  const auto tabs = container.read(varnel::browser::tabManagerProvider);
  const auto privacy = container.read(varnel::app::privacyStateProvider);
  EXPECT_EQ(privacy->state().currentDomain(), QStringLiteral("VARNEL"));

  const QString id =
      test::runTask(tabs->createTab({.url = QStringLiteral("https://a.test/"), .isPrivate = true}));
  // The same holder, read once above, now describes the new tab, so creating the tab also made it
  // the active one.
  EXPECT_EQ(privacy->state().url, QStringLiteral("https://a.test/"));
  EXPECT_TRUE(privacy->state().isPrivate);
  tabs->updateTab(id, {.url = QStringLiteral("http://b.test/")});
  EXPECT_EQ(privacy->state().securityLabel(), QStringLiteral("Connection is not secure (HTTP)"));
}

}  // namespace
