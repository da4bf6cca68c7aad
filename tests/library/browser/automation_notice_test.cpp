/*
 * Checks how due reminders and failed research reach the user through the lasting notice of the
 * browser page. Each test builds the app with startApp, saves items that are already due into the
 * shared store, and drives the background runner with passEnds. It then compares what the notice
 * shows with what the store recorded. Startup runs on real time; the fake timers come in only
 * afterwards, so that notices can't run out while a test looks at them.
 */
#include "browser_page_fixture.h"
#include "event_wait.h"
#include "foundation/async/spawn.h"
#include "foundation/async/timer_source.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/page/browser_automation.h"
#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/pages/history_page.h"
#include "varnel/pages/library_page_entries.h"
#include "varnel/pages/scheduled_research_page.h"
#include "varnel/pages/scheduled_research_page_entry.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/public_address.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/message_queue.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/persistent_message.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <chrono>

namespace {

using varnel::services::AutomationReminder;
using varnel::services::AutomationResearchTask;
using varnel::services::AutomationStatus;
using varnel::services::BrowserAutomationStore;
using namespace std::chrono_literals;

// Built from the reminder's title, a colon and a fixed sentence, so both reminder tests must use
// the title "Pay the rent".
const QString kNotice = QStringLiteral("Pay the rent: Your saved reminder is due.");

// The browser page as the app shows it, under the page stack, with the library pages to open over it.
class AutomationNoticeTest : public test::BrowserPageTest {
 protected:
  // Has to run first in every test: browser(), store() and the notice helpers work on what it sets
  // up.
  void startApp() {
    create();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !hosts_.readiness.empty() && hosts_.readiness.back(); }, 30000));
    // The page leaves its old parent and the fixture's smart pointer before the stack gets it, so
    // page_ is empty from here on and the page is reached through browser().
    page_->setParent(nullptr);
    stack_.setRoot(page_.release());
    stack_.resize(1000, 700);
    stack_.show();
    registry_ = std::make_shared<varnel::browser::InternalPageRegistry>(&stack_, [](const QString&) {});
    varnel::pages::addLibraryPages(*registry_, container_, {});
    varnel::pages::addScheduledResearchPage(*registry_, container_);
    // Changes only the pages entry of a copy and sets the whole back, so the other handoffs stay
    // as create() left them.
    varnel::browser::BrowserHandoffs handoffs = browser()->handoffs();
    handoffs.pages = registry_;
    browser()->setHandoffs(std::move(handoffs));
  }

  // The cast is unchecked and relies on startApp having made the browser the root. It still finds
  // the browser while another page lies on top, because it asks for the root and not the top.
  varnel::browser::VarnelBrowser* browser() {
    return static_cast<varnel::browser::VarnelBrowser*>(stack_.root());
  }
  std::shared_ptr<BrowserAutomationStore> store() {
    return container_.read(varnel::services::browserAutomationStoreProvider);
  }
  // Reads the first stored reminder afresh on every call, so a waiting loop sees changes. At least
  // one must have been saved before.
  AutomationReminder reminder() { return *store()->reminders().first(); }
  varnel::design::PersistentMessage* lastingNotice() {
    return browser()->automation().lastingNotice()->message();
  }
  QString lastingText() { return lastingNotice()->shownText(); }
  AutomationResearchTask task() { return *store()->researchTasks().first(); }
  // Needed by the tests that save a research task; the one with reminders alone does without it.
  void allowResearch() {
    varnel::PrivacySettingsChanges privacy;
    privacy.cloudAiEnabled = true;
    privacy.sharePageContext = true;
    privacy.aiConsentVersion = 1;
    test::runTask(container_.read(varnel::app::privacySettingsProvider)->update(privacy));
  }

  // One pass of the background runner, to its end.
  bool passEnds() {
    // The flag is shared with the coroutine because the wait can time out while the pass is still
    // running, and a local variable would then be gone when the pass sets it.
    auto ended = std::make_shared<bool>(false);
    // The runner and the flag are passed as parameters, which the coroutine keeps for itself.
    // Captures would die with the temporary lambda at the first suspension.
    foundation::spawn(
        [](std::shared_ptr<varnel::services::BrowserAutomationRunner> runner,
           std::shared_ptr<bool> ended) -> QCoro::Task<> {
          co_await runner->runDue();
          *ended = true;
        }(browser()->automation().background(), ended),
        QStringLiteral("Automation pass in a test"));
    return QTest::qWaitFor([ended] { return *ended; }, 30000);
  }

  varnel::design::PageStack stack_;
  std::shared_ptr<varnel::browser::InternalPageRegistry> registry_;
};

TEST_F(AutomationNoticeTest, AReminderDueUnderHistoryIsShownAndStoredAsFiredOnlyOnceHistoryCloses) {
  startApp();
  // Everything a research run needs is allowed: only the page in front may hold it back.
  allowResearch();

  foundation::spawn(registry_->navigateToPage(varnel::browser::InternalPage::history),
                    QStringLiteral("History over the browser"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return qobject_cast<varnel::pages::HistoryPage*>(stack_.top()); },
                              test::kEventWaitMs));
  ASSERT_FALSE(browser()->isVisible());
  // From now on the messages' time stands still: a notice stays on screen until the test has looked.
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride override(timers);

  // A minute in the past, so both items are already due at the first pass and only the covered
  // page can delay them.
  const foundation::Time due = foundation::Time::now() - 1min;
  AutomationReminder rent;
  rent.id = QStringLiteral("r1");
  rent.title = QStringLiteral("Pay the rent");
  rent.dueAt = due;
  test::runTask(store()->saveReminder(rent));
  AutomationResearchTask research;
  research.id = QStringLiteral("t1");
  research.title = QStringLiteral("Phones");
  research.request = QStringLiteral("Compare two phones");
  research.dueAt = due;
  research.status = AutomationStatus::scheduled;
  test::runTask(store()->saveResearchTask(research));
  // What the browser page showed at the moment the reminder was stored as fired.
  std::optional<QString> shownWhenFired;
  // Records only the first change that finds the reminder fired. If the page were hidden at that
  // moment the text would be empty, and the comparison with the notice below would fail.
  const foundation::Subscription watching = store()->listen([&] {
    if (!shownWhenFired && store()->reminders().first()->lastFiredAt) {
      shownWhenFired = browser()->isVisible() ? lastingText() : QString();
    }
  });

  // The pass ends without waiting for History to close, and leaves both items scheduled so that
  // they can still run later.
  ASSERT_TRUE(passEnds());
  EXPECT_FALSE(reminder().lastFiredAt);
  EXPECT_EQ(reminder().status, AutomationStatus::scheduled);
  EXPECT_TRUE(lastingNotice()->isHidden());
  EXPECT_EQ(task().status, AutomationStatus::scheduled);
  EXPECT_FALSE(task().executionToken);

  // The test starts no further pass: closing History has to be enough to bring the reminder out.
  ASSERT_TRUE(stack_.back());
  ASSERT_TRUE(QTest::qWaitFor([this] { return reminder().lastFiredAt.has_value(); }, 30000));
  EXPECT_EQ(shownWhenFired, kNotice);
  EXPECT_EQ(reminder().status, AutomationStatus::notified);
  // The research waited for the page too, and starts now that it is in front.
  ASSERT_TRUE(QTest::qWaitFor([this] { return task().status != AutomationStatus::scheduled; }, 30000));
  browser()->automation().background()->stop();
}

TEST_F(AutomationNoticeTest, ADueReminderStaysUntilTheUserDismissesOrOpensItAndTheNextFollows) {
  startApp();
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride override(timers);
  AutomationReminder rent;
  rent.id = QStringLiteral("r1");
  rent.title = QStringLiteral("Pay the rent");
  rent.url = QStringLiteral("https://bank.test/rent");
  rent.dueAt = foundation::Time::now() - 2min;
  test::runTask(store()->saveReminder(rent));
  // Copied from the first and then changed. Without an address its notice offers "View" instead of
  // "Open page", and it falls due a minute after the first, which is expected to show before it.
  AutomationReminder call = rent;
  call.id = QStringLiteral("r2");
  call.title = QStringLiteral("Call the shop");
  call.url.reset();
  call.dueAt = foundation::Time::now() - 1min;
  test::runTask(store()->saveReminder(call));
  // True while at least one stored reminder has no firing time.
  const auto notShown = [this] {
    const auto reminders = store()->reminders();
    return std::any_of(reminders.begin(), reminders.end(), [](const auto& r) { return !r->lastFiredAt; });
  };

  ASSERT_TRUE(passEnds());
  EXPECT_EQ(lastingText(), kNotice);
  EXPECT_EQ(lastingNotice()->actionButton()->text(), QStringLiteral("Open page"));
  // The second waits unshown, so it is stored as not shown yet: after a quit now it comes at the next start.
  for (const auto& stored : store()->reminders()) {
    EXPECT_EQ(stored->lastFiredAt.has_value(), stored->id == rent.id) << stored->title.toStdString();
  }
  // Far longer than any passing message lasts.
  timers.advance(varnel::design::MessageQueue::kLong * 10);
  // Lets the event loop handle whatever the advanced timers have queued before the text is
  // checked.
  QTest::qWait(0);
  EXPECT_EQ(lastingText(), kNotice);

  const qsizetype tabsBefore = tabs().state().tabs.size();
  lastingNotice()->actionButton()->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tabs().state().tabs.size() == tabsBefore + 1; }, test::kEventWaitMs));
  EXPECT_EQ(active().url, QStringLiteral("https://bank.test/rent"));
  EXPECT_FALSE(active().isPrivate);
  // Opening the page also ends the first notice, and the second then follows without another pass.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lastingText().isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(lastingText(), QStringLiteral("Call the shop: Your saved reminder is due."));
  EXPECT_EQ(lastingNotice()->actionButton()->text(), QStringLiteral("View"));
  // The text can be on screen before the firing time is stored, so this is waited for separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notShown(); }, test::kEventWaitMs));

  lastingNotice()->closeButton()->click();
  EXPECT_TRUE(lastingNotice()->isHidden());
  // Both reminders now carry a firing time, so another pass must not bring either back.
  ASSERT_TRUE(passEnds());
  EXPECT_TRUE(lastingNotice()->isHidden());
  browser()->automation().background()->stop();
}

// The task list says only that a task needs a retry: why it failed stays on the page, as a due reminder
// does, and leads to the list.
TEST_F(AutomationNoticeTest, ScheduledResearchThatFailsSaysWhyUntilTheUserActs) {
  // The start page resolves into the user's own network, where unattended research may not go.
  container_.overrideWith(varnel::services::hostResolverProvider, [](foundation::Ref&) {
    // Answers every host name with the same private address, so no real lookup takes place. It is
    // set before startApp so that the app is built with it.
    return varnel::services::HostResolver([](QString) -> QCoro::Task<QList<QHostAddress>> {
      co_return QList<QHostAddress>{QHostAddress(QStringLiteral("192.168.1.20"))};
    });
  });
  startApp();
  allowResearch();
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride override(timers);
  AutomationResearchTask research;
  research.id = QStringLiteral("t1");
  research.title = QStringLiteral("Phones");
  research.request = QStringLiteral("Compare two phones");
  research.url = QStringLiteral("https://phones.example/compare");
  research.dueAt = foundation::Time::now() - 1min;
  research.status = AutomationStatus::scheduled;
  test::runTask(store()->saveResearchTask(research));

  ASSERT_TRUE(passEnds());
  EXPECT_EQ(task().status, AutomationStatus::error);
  EXPECT_EQ(lastingText(), QStringLiteral("Phones: Research needs a valid public webpage."));
  timers.advance(varnel::design::MessageQueue::kLong * 10);
  QTest::qWait(0);
  EXPECT_EQ(lastingText(), QStringLiteral("Phones: Research needs a valid public webpage."));

  ASSERT_EQ(lastingNotice()->actionButton()->text(), QStringLiteral("View"));
  lastingNotice()->actionButton()->click();
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return qobject_cast<varnel::pages::ScheduledResearchPage*>(stack_.top()); },
                      test::kEventWaitMs));
  // The list has to close first: under a covering page a notice could be merely held back, and its
  // absence would prove nothing.
  ASSERT_TRUE(stack_.back());
  ASSERT_TRUE(passEnds());
  EXPECT_TRUE(lastingNotice()->isHidden()) << "told once";
  browser()->automation().background()->stop();
}

}  // namespace
