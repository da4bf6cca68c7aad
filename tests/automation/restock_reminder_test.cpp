/*
 * Saves restock reminders through the saver and checks both the sentence the user gets back and
 * the watch left in the store. A save goes through the in-memory store and then a first check, by
 * default the runner's own, which reads a product page from a fake HTTP server. The page's stock,
 * the kind of conversation and the clock are fixture state that a test changes between steps.
 * Later checks happen when a test moves the clock and asks the runner for what is due.
 */
#include "fake_http_server.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/browser/restock_reminder_saver.h"
#include "varnel/services/browser_automation_runner.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using test::FakeReply;
using test::runTask;
using varnel::agent::RestockReminderRequest;
using varnel::browser::RestockReminderSaver;
using namespace varnel::services;
using namespace std::chrono_literals;

// The assistant's restock reminder over the store in memory and a runner reading a fake shop.
class RestockReminderTest : public ::testing::Test {
 protected:
  RestockReminderTest() {
    store_ = std::make_shared<BrowserAutomationStore>(
        [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs_; },
        std::make_shared<foundation::MemorySecureStorage>());
    // The handler reads available_ on each request, so a test changes the stock between checks
    // without registering the route again.
    server_.route("GET", "/phone", [this](const test::FakeRequest&) {
      return FakeReply::text(
          QStringLiteral(R"(<meta property="product:availability" content="%1"><h1>Phone</h1>)")
              .arg(available_ ? "in stock" : "out of stock")
              .toUtf8(),
          200, "text/html");
    });
    BrowserAutomationRunnerOptions options;
    options.localHostsAllowed = {QStringLiteral("127.0.0.1")};
    options.timers = &timers_;
    options.notify = [this](AutomationNotification notice) -> QCoro::Task<> {
      notices_.append(notice.title + QStringLiteral(": ") + notice.body);
      co_return;
    };
    runner_ = std::make_shared<BrowserAutomationRunner>(store_, options);
  }
  // The runner holds a pointer to timers_ and a callback into this fixture, so it is disposed
  // here, before the members are destroyed.
  ~RestockReminderTest() override { runner_->dispose(); }

  RestockReminderRequest request(int interval = 60) const {
    return {QStringLiteral("Phone"), server_.url(QStringLiteral("/phone")).toString(), interval};
  }

  // An empty check is replaced by the runner's checkWatch. The lambda holds its own reference to
  // the runner, and regular_ is read when the saver asks, not when the request is built.
  QString save(RestockReminderRequest request, RestockReminderSaver::CheckWatch check = {}) {
    if (!check) {
      check = [runner = runner_](QString id) { return runner->checkWatch(std::move(id)); };
    }
    return runTask(RestockReminderSaver::save(
        std::move(request), [this] { return regular_; }, store_, check));
  }
  // Gives the refusal's text, or "(saved)" when nothing was thrown, so an unexpected success shows
  // up as a readable mismatch. Exceptions other than UserError pass through and fail the test.
  QString failure(RestockReminderRequest request) {
    try {
      save(std::move(request));
    } catch (const foundation::UserError& error) {
      return error.message();
    }
    return QStringLiteral("(saved)");
  }

  // Declared before the override and the timers because both refer to it; members are destroyed in
  // reverse order, so the clock outlives them.
  foundation::FakeClock clock_{foundation::Time::fromUtc({2024, 5, 1, 10, 0, 0, 0}),
                               QTimeZone(QByteArrayLiteral("UTC"))};
  foundation::ClockOverride clockOverride_{clock_};
  foundation::async::FakeTimerSource timers_{&clock_};
  foundation::MemoryPreferenceStore prefs_;
  std::shared_ptr<BrowserAutomationStore> store_;
  test::FakeHttpServer server_;
  std::shared_ptr<BrowserAutomationRunner> runner_;
  bool available_ = false;
  bool regular_ = true;
  QStringList notices_;
};

TEST_F(RestockReminderTest, OnlyAnExactPageInARegularConversationIsWatchedAndOnlyOnce) {
  // The interval of 120 is the only difference from the request accepted below, yet the refusal
  // has the same words as the one for a conversation that is not regular.
  EXPECT_EQ(failure(request(120)), QStringLiteral("Choose an exact product page in regular browsing."));
  regular_ = false;
  EXPECT_EQ(failure(request()), QStringLiteral("Choose an exact product page in regular browsing."));
  regular_ = true;
  EXPECT_TRUE(store_->watches().isEmpty());

  EXPECT_EQ(
      save(request()),
      QStringLiteral("Reminder saved for Phone. Checks run while Varnel is open and active. Manage it in "
                     "Scheduled research."));
  ASSERT_EQ(store_->watches().size(), 1);
  EXPECT_EQ(store_->watches().first()->kind, AutomationWatchKind::restock);
  EXPECT_EQ(store_->watches().first()->observedAvailable, false);

  // The stored watch is copied, changed and saved back; the count of one at the end shows that
  // this replaced the entry.
  AutomationWatch paused = *store_->watches().first();
  paused.enabled = false;
  runTask(store_->saveWatch(paused));
  // A duplicate is answered with a sentence, not an exception, so this calls save and not failure.
  EXPECT_EQ(save(request()), QStringLiteral("A restock reminder for this page already exists and is paused. "
                                            "Manage it in Scheduled research."));
  EXPECT_EQ(store_->watches().size(), 1);
}

TEST_F(RestockReminderTest, TheFirstCheckDecidesWhatTheSentenceSays) {
  available_ = true;
  RestockReminderRequest inStock = request();
  EXPECT_EQ(save(inStock),
            QStringLiteral("Reminder saved for Phone. The page currently reports in stock. Checks "
                           "run while Varnel is open and active. Manage it in Scheduled research."));

  RestockReminderRequest missing = request();
  missing.url = server_.url(QStringLiteral("/gone")).toString();
  EXPECT_EQ(save(missing),
            QStringLiteral("Reminder saved for Phone, but stock could not be verified yet. Open "
                           "Scheduled research to review the check."));

  RestockReminderRequest broken = request();
  broken.url = server_.url(QStringLiteral("/broken")).toString();
  // The co_return is never reached, but it makes the lambda a coroutine, so the exception travels
  // in the returned task and not out of the call itself.
  const QString saved = save(broken, [](QString) -> QCoro::Task<AutomationRef<AutomationWatch>> {
    throw foundation::StateError(QStringLiteral("The automation runner was disposed."));
    co_return AutomationRef<AutomationWatch>();
  });
  EXPECT_EQ(saved,
            QStringLiteral("Reminder saved for Phone. The initial check could not finish; review it in "
                           "Scheduled research."));
  EXPECT_EQ(store_->watches().size(), 3) << "a failed first check keeps the watch";
}

// The shop's phone is sold out when the reminder is saved and on the next hourly check, then comes
// back: the change is announced once, and not again while it stays in stock.
TEST_F(RestockReminderTest, ARestockWatchOnTheShopTurnsInStockOverTwoTicksAndIsAnnouncedOnce) {
  save(request());
  // A tick of 61 minutes passes the interval of 60. From 10:00 the checks fall at 11:01 (sold
  // out), 12:02 (back in stock, announced) and 13:03 (still in stock, silent).
  const auto tick = [this] {
    clock_.advance(61min);
    runTask(runner_->runDue());
  };
  tick();
  EXPECT_TRUE(notices_.isEmpty());
  available_ = true;
  tick();
  EXPECT_EQ(notices_, QStringList{QStringLiteral("Phone: The item is back in stock.")});
  tick();
  EXPECT_EQ(notices_.size(), 1);
  EXPECT_EQ(store_->watches().first()->observedAvailable, true);
}

}  // namespace
