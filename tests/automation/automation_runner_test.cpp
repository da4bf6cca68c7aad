/*
 * Runs a BrowserAutomationRunner against a real store that sits on in-memory preferences, with a
 * fake clock and fake timers, so that due times and timeouts come about without real waiting.
 * Tests save records in the store, start a pass or a single check, and then read the outcome back
 * from the store and from the lists that the fixture's callbacks fill. Work is often left
 * suspended on a Completion on purpose, so that a stop, an edit or a removal lands in the middle
 * of it. The order of completing, stopping and awaiting is therefore part of what is tested. The
 * later cases cover research tasks and step-by-step workflows through the same runner and store.
 */
#include "foundation/async/completion.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "foundation/secure_storage/secure_storage.h"
#include "held_store.h"
#include "run_task.h"
#include "varnel/services/browser_automation_runner.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using foundation::Time;
using foundation::async::Completion;
using test::runTask;
using namespace varnel::services;
using namespace std::chrono_literals;

// Members are built in declaration order and destroyed in reverse: the clock comes before the
// override and timers that refer to it, and the preferences before the held store that wraps them.
// Keep that order when adding fields.
class AutomationRunner : public ::testing::Test {
 protected:
  AutomationRunner() {
    // This runs in the constructor body, so held_ and prefs_ are already built when the store
    // takes its source from them.
    store_ = std::make_shared<BrowserAutomationStore>(held_.source(),
                                                      std::make_shared<foundation::MemorySecureStorage>());
  }

  // Fills in what a test leaves out. The timers are replaced in any case, while observe and notify
  // are set only if empty, so a test can pass its own. The default callbacks capture the fixture,
  // so the runner must not call them after the fixture is gone.
  std::shared_ptr<BrowserAutomationRunner> makeRunner(BrowserAutomationRunnerOptions options = {}) {
    options.timers = &timers_;
    if (!options.observe) {
      options.observe = [this](AutomationRef<AutomationWatch> watch) -> QCoro::Task<PageObservation> {
        // Counted before the wait, so the number tells how many page reads have begun, not how
        // many were answered.
        ++observations_;
        observed_.append(watch->id);
        // One completed page answers any number of later checks at once; a test that needs a check
        // to hang again assigns a fresh Completion to page_.
        co_return co_await page_.wait();
      };
    }
    if (!options.notify) {
      options.notify = [this](AutomationNotification notification) -> QCoro::Task<> {
        // Recorded before the failure below is thrown, so the lists hold attempts: one failed and
        // one delivered notice make two entries.
        notices_.append(notification.title + QStringLiteral(": ") + notification.body);
        notifications_.append(notification);
        if (failNotices_) throw foundation::StateError(QStringLiteral("The browser is closed."));
        co_return;
      };
    }
    return std::make_shared<BrowserAutomationRunner>(store_, std::move(options));
  }

  // No nextCheckAt is set, which makes the watch due in the first pass, and with the default kind
  // an available item counts as a change to announce.
  AutomationWatch watch(const QString& id, AutomationWatchKind kind = AutomationWatchKind::restock) {
    AutomationWatch watch;
    watch.id = id;
    watch.name = QStringLiteral("Phone");
    watch.url = QStringLiteral("https://shop.test/phone");
    watch.kind = kind;
    return watch;
  }

  AutomationReminder reminder(const QString& id, Time dueAt) {
    return {id, QStringLiteral("Call the shop"), std::nullopt, dueAt};
  }

  // The title carries the id, so a notice about task "t" starts with "Phones t".
  AutomationResearchTask task(const QString& id, Time dueAt) {
    AutomationResearchTask task;
    task.id = id;
    task.title = QStringLiteral("Phones ") + id;
    task.request = QStringLiteral("Compare phones");
    task.dueAt = dueAt;
    task.status = AutomationStatus::scheduled;
    return task;
  }

  // Availability is the one field that varies, so two observations differ exactly when the flag
  // does.
  static PageObservation inStock(bool available) {
    return {QStringLiteral("page"), std::nullopt, std::nullopt, available};
  }

  // Time stands still unless a test advances it, which lets the tests compare stored times for
  // equality instead of within a tolerance.
  foundation::FakeClock clock_{Time::fromUtc({2024, 5, 1, 10, 0, 0, 0}), QTimeZone(QByteArrayLiteral("UTC"))};
  foundation::ClockOverride clockOverride_{clock_};
  // Tied to clock_, so advancing the timers also brings the due times in the store closer: after
  // 60s a watch with a one-minute interval is due again.
  foundation::async::FakeTimerSource timers_{&clock_};
  // Outlives any single store, so a test can build a second store over it to stand for a new start
  // of the browser.
  foundation::MemoryPreferenceStore prefs_;
  // Holds the store's writes back when a test needs edits to wait in its queue.
  test::HeldStore held_{&prefs_};
  std::shared_ptr<BrowserAutomationStore> store_;
  // The pending answer to the page reads. Left incomplete it holds a check open; assigning {}
  // makes the next read wait again.
  Completion<PageObservation> page_;
  int observations_ = 0;
  // Watch ids in the order their pages were read, to tell which watches a pass picked and which it
  // left out.
  QStringList observed_;
  QStringList notices_;
  QList<AutomationNotification> notifications_;
  // While true, notify throws after recording the notice, as when the browser cannot show it.
  bool failNotices_ = false;
};

TEST_F(AutomationRunner, TicksAtStartAndEveryMinuteWithoutOverlappingPasses) {
  AutomationWatch every = watch(QStringLiteral("w"));
  // With the default interval of 60 minutes the watch would not be due again at the next tick, and
  // the second read expected below would not happen.
  every.intervalMinutes = 1;
  runTask(store_->saveWatch(every));
  // Longer than a tick, so the check that a tick finds running is still waiting for the page.
  auto runner = makeRunner({.timeout = 120s});
  runner->start();
  // A second start on a running runner must not begin another pass, so the count stays at 1.
  runner->start();
  EXPECT_EQ(observations_, 1);
  timers_.advance(60s);  // the tick falls into the running pass
  EXPECT_EQ(observations_, 1);
  page_.complete(inStock(true));
  // Nobody awaits a pass that start() or a tick began, so the event loop gets a turn to finish it
  // before the store is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(store_->watch(QStringLiteral("w"))->status, AutomationStatus::notified);

  // Without a fresh Completion the next read would be answered at once with the old result.
  page_ = {};
  timers_.advance(60s);
  EXPECT_EQ(observations_, 2);
  page_.complete(inStock(true));
  QCoreApplication::processEvents();

  runner->stop();
  EXPECT_FALSE(runner->isTicking());
  // Two minutes pass while stopped, with no read. The watch is overdue by then, so the start below
  // reads it straight away, giving 3, instead of waiting for the next tick.
  timers_.advance(120s);
  EXPECT_EQ(observations_, 2);
  runner->start();
  EXPECT_EQ(observations_, 3);
  // Unlike stop(), dispose() is final: a later start() leaves the runner idle, and a direct check
  // throws instead of returning a record.
  runner->dispose();
  runner->start();
  EXPECT_FALSE(runner->isTicking());
  EXPECT_THROW(runTask(runner->checkWatch(QStringLiteral("w"))), foundation::StateError);
}

TEST_F(AutomationRunner, ACheckIsDroppedWhenTheWatchIsEditedOrTheRunnerStopped) {
  runTask(store_->saveWatch(watch(QStringLiteral("w"))));
  auto runner = makeRunner();
  // An id the store does not know gives null, not an exception, so callers have to test the
  // result.
  EXPECT_EQ(runTask(runner->checkWatch(QStringLiteral("unknown"))), nullptr);

  // The task runs up to the page read and is kept unawaited, which leaves the check under way for
  // the steps that follow.
  auto first = runner->checkWatch(QStringLiteral("w"));
  // A check of a watch that is already being checked returns the record as it stands, with status
  // checking, and reads no second page.
  const auto second = runTask(runner->checkWatch(QStringLiteral("w")));
  EXPECT_EQ(second->status, AutomationStatus::checking);
  EXPECT_EQ(observations_, 1);
  // The copy is taken in mid-check and so carries the status checking. Saving it puts that status
  // back, and as the dropped check writes nothing, the status is still checking at the end.
  AutomationWatch edited = *store_->watch(QStringLiteral("w"));
  edited.url = QStringLiteral("https://shop.test/other");
  // The edit has to be stored before the page answers: the check compares against the stored watch
  // when it resumes, and the result for the old address must not land on the new one.
  runTask(store_->saveWatch(edited));
  page_.complete(inStock(true));
  const auto afterEdit = runTask(std::move(first));
  EXPECT_EQ(afterEdit->url, QStringLiteral("https://shop.test/other"));
  EXPECT_EQ(afterEdit->status, AutomationStatus::checking);
  // No fingerprint means that the old page's result was not recorded, so it cannot pass for a
  // known state of the new page.
  EXPECT_FALSE(afterEdit->lastFingerprint.has_value());
  EXPECT_TRUE(notices_.isEmpty());

  page_ = {};
  auto stopped = runner->checkWatch(QStringLiteral("w"));
  // Stopping before the page answers makes the check give up its result: the status stays checking
  // and no notice goes out.
  runner->stop();
  page_.complete(inStock(true));
  EXPECT_EQ(runTask(std::move(stopped))->status, AutomationStatus::checking);
  EXPECT_TRUE(notices_.isEmpty());
}

TEST_F(AutomationRunner, AChangeIsAnnouncedOncePerFingerprintAndAFailedNoticeIsRetried) {
  runTask(store_->saveWatch(watch(QStringLiteral("w"))));
  auto runner = makeRunner();
  // Completed once for all three checks below, so they see the same page and differ only in
  // whether a notice was delivered.
  page_.complete(inStock(true));
  failNotices_ = true;
  auto failed = runTask(runner->checkWatch(QStringLiteral("w")));
  EXPECT_EQ(failed->status, AutomationStatus::error);
  EXPECT_EQ(failed->lastError, QStringLiteral("Notification delivery failed: The browser is closed."));

  failNotices_ = false;
  // The same page is announced again because the failed notice did not count as told. Once one is
  // delivered, the third check finds nothing new and reports unchanged.
  EXPECT_EQ(runTask(runner->checkWatch(QStringLiteral("w")))->status, AutomationStatus::notified);
  EXPECT_EQ(runTask(runner->checkWatch(QStringLiteral("w")))->status, AutomationStatus::unchanged);
  // Two entries for three checks: the failed attempt, the delivered one, and none for the
  // unchanged page.
  EXPECT_EQ(notices_,
            QStringList({"Phone: The item is back in stock.", "Phone: The item is back in stock."}));

  Completion<PageObservation> never;
  // A second runner on the same store, with no timeout given, so the default one applies and has
  // run out after 15s.
  auto slow = makeRunner(
      {.observe = [never](auto) -> QCoro::Task<PageObservation> { co_return co_await never.wait(); }});
  // Taken before the timers move, because the next check is counted from the start of this one: 60
  // minutes after checkTime, not 60 minutes after the timeout 15s later.
  const Time checkTime = clock_.now();
  auto check = slow->checkWatch(QStringLiteral("w"));
  timers_.advance(15s);
  const auto timedOut = runTask(std::move(check));
  EXPECT_EQ(timedOut->status, AutomationStatus::error);
  EXPECT_EQ(timedOut->lastError, QStringLiteral("The page check timed out. Try again with the page open."));
  EXPECT_EQ(timedOut->nextCheckAt, checkTime + 60min);
}

TEST_F(AutomationRunner, DueWatchesAreCheckedButDisabledOnesAreNot) {
  AutomationWatch later = watch(QStringLiteral("later"));
  // One minute ahead is not yet due, while the watch set to exactly now is: the comparison
  // includes the present moment. A watch without a time, "new", is due as well.
  later.nextCheckAt = clock_.now() + 1min;
  AutomationWatch off = watch(QStringLiteral("off"));
  off.enabled = false;
  AutomationWatch due = watch(QStringLiteral("due"));
  due.nextCheckAt = clock_.now();
  for (const auto& w : {later, off, due, watch(QStringLiteral("new"))}) runTask(store_->saveWatch(w));
  page_.complete(inStock(false));
  auto runner = makeRunner();
  runTask(runner->runDue());
  EXPECT_EQ(observed_, QStringList({"due", "new"}));
  // A checked watch moves ahead by its interval, 60 minutes when none was chosen.
  EXPECT_EQ(store_->watch(QStringLiteral("new"))->nextCheckAt, clock_.now() + 60min);
}

// A watch whose address was damaged in the stored file cannot be checked or saved: the user is told
// once, its callers see why, and the rest of the pass goes on.
TEST_F(AutomationRunner, AWatchWithADamagedAddressIsToldToTheUserAndTheRestOfThePassGoesOn) {
  AutomationWatch damaged = watch(QStringLiteral("bad"));
  damaged.name = QStringLiteral("Old phone");
  // Built as JSON and damaged there, since the address has no scheme and contains spaces and could
  // not go in through the store.
  foundation::Json damagedJson = damaged.toJson();
  damagedJson["url"] = "shop.test/phone in stock";
  AutomationReminder shopReminder = reminder(QStringLiteral("r"), clock_.now());
  shopReminder.url = QStringLiteral("https://shop.test/contact");
  const foundation::Json document{
      {"version", 1},
      {"watches", foundation::Json::array({damagedJson, watch(QStringLiteral("good")).toJson()})},
      {"reminders", foundation::Json::array({shopReminder.toJson()})}};
  // The preference holds the document as text, so the object is dumped first and then wrapped as a
  // JSON string. This is done before the store is used, so its first read already finds the
  // damaged record.
  prefs_.setRaw(QString::fromLatin1(BrowserAutomationStore::kPublicKey),
                foundation::Json(foundation::dumpJson(document).toStdString()));
  page_.complete(inStock(true));
  auto runner = makeRunner();
  runTask(runner->runDue());
  EXPECT_EQ(observed_, QStringList{QStringLiteral("good")});
  const QString unusable = QStringLiteral("This watch has no valid page address, so it cannot be checked.");
  // Three notices are expected: the damaged watch, the good watch back in stock, and the reminder.
  // The assertion stops the test before first() and last() could be called on an empty list.
  ASSERT_EQ(notices_.size(), 3) << notices_.join(u'|').toStdString();
  EXPECT_EQ(notices_.first(), QStringLiteral("Old phone: ") + unusable);
  EXPECT_EQ(notices_.last(), QStringLiteral("Call the shop: Your saved reminder is due."));
  // The reminder is told as one, with its page, so the browser keeps it on screen and can open it.
  EXPECT_FALSE(notifications_.first().lasting);
  EXPECT_TRUE(notifications_.last().lasting);
  EXPECT_EQ(notifications_.last().url, QStringLiteral("https://shop.test/contact"));

  // A direct check still hands back the record with the reason in lastError, but sends no further
  // notice.
  const auto checked = runTask(runner->checkWatch(QStringLiteral("bad")));
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->lastError, unusable);
  EXPECT_EQ(notices_.size(), 3) << "told once";
}

TEST_F(AutomationRunner, AReminderIsShownOnceAndAFailedNoticeIsShownAgainNextPass) {
  runTask(store_->saveReminder(reminder(QStringLiteral("r"), clock_.now() - 1min)));
  runTask(store_->saveReminder(reminder(QStringLiteral("future"), clock_.now() + 1min)));
  auto runner = makeRunner();
  failNotices_ = true;
  runTask(runner->runDue());
  // Index 1 is the reminder written last: "r" at this point, and "future" after the last pass
  // below. Its position in the list depends on the writes, not on the order in which the test
  // saved the two.
  EXPECT_EQ(store_->reminders()[1]->status, AutomationStatus::error);
  // A failed notice leaves lastFiredAt empty, and so the reminder is still due in the next pass.
  EXPECT_FALSE(store_->reminders()[1]->lastFiredAt.has_value());

  failNotices_ = false;
  // The first of these passes delivers the notice and the second must stay silent. Together with
  // the failed attempt that makes two entries.
  runTask(runner->runDue());
  runTask(runner->runDue());
  EXPECT_EQ(notices_.size(), 2);
  const auto fired = store_->reminders()[1];
  EXPECT_EQ(fired->status, AutomationStatus::notified);
  // The time recorded is that of the delivery, not the due time one minute earlier.
  EXPECT_EQ(fired->lastFiredAt, clock_.now());

  // Built directly, because makeRunner would supply a notify callback and this case needs a runner
  // that has none.
  auto silent =
      std::make_shared<BrowserAutomationRunner>(store_, BrowserAutomationRunnerOptions{.timers = &timers_});
  // Moves past the due time of "future", which was set one minute ahead, so the runner without
  // notices has a reminder to handle.
  clock_.advance(2min);
  runTask(silent->runDue());
  EXPECT_EQ(store_->reminders()[1]->lastError,
            QStringLiteral(
                "Reminder is due. Open Scheduled research to view it; notifications are not connected."));
}

// Two reminders fall due together, or were due at start: the second waits in the store, unmarked, while
// the first is on screen, so a quit meanwhile cannot lose it; it follows as soon as the first is gone.
TEST_F(AutomationRunner, RemindersDueTogetherAreShownAndMarkedOneAfterTheOther) {
  runTask(store_->saveReminder(reminder(QStringLiteral("a"), clock_.now() - 2min)));
  runTask(store_->saveReminder(reminder(QStringLiteral("b"), clock_.now() - 1min)));
  // Counts the reminders marked as shown in the store, to compare with the number that really
  // reached the screen.
  const auto fired = [this] {
    const auto reminders = store_->reminders();
    return std::count_if(reminders.begin(), reminders.end(),
                         [](const auto& reminder) { return reminder->lastFiredAt.has_value(); });
  };
  // Stands for the single place where a lasting notice can be seen: notify occupies it,
  // lastingFree reports it, and the test clears it as if the user had closed the notice.
  bool onScreen = false;
  auto runner = makeRunner({.notify = [&](AutomationNotification notification) -> QCoro::Task<> {
                              notifications_.append(notification);
                              onScreen = true;
                              co_return;
                            },
                            .lastingFree = [&] { return !onScreen; }});
  runner->start();
  QCoreApplication::processEvents();
  ASSERT_EQ(notifications_.size(), 1);
  EXPECT_EQ(fired(), 1);
  // Passes meanwhile show nothing over it.
  timers_.advance(60s);
  QCoreApplication::processEvents();
  EXPECT_EQ(notifications_.size(), 1);
  EXPECT_EQ(fired(), 1);
  // The mark and the status have to agree: the shown reminder has both lastFiredAt and notified,
  // and the waiting one has neither.
  for (const auto& stored : store_->reminders()) {
    EXPECT_EQ(stored->status, stored->lastFiredAt ? AutomationStatus::notified : AutomationStatus::scheduled);
  }

  onScreen = false;
  // Brings up the second reminder without waiting for a tick. The later call finds nothing
  // waiting, so the count stays at 2.
  runTask(runner->showWaiting());
  ASSERT_EQ(notifications_.size(), 2);
  EXPECT_TRUE(notifications_.last().lasting);
  EXPECT_EQ(fired(), 2);
  onScreen = false;
  runTask(runner->showWaiting());
  EXPECT_EQ(notifications_.size(), 2);
  runner->dispose();
}

// At start the window is hidden for a moment, which stops the runner, and shown again: the pass of that
// restart runs at once, although the pass the stop left behind is still waiting.
TEST_F(AutomationRunner, ARestartRunsItsPassAtOnceWhileTheStoppedPassStillWaits) {
  runTask(store_->saveWatch(watch(QStringLiteral("w"))));
  runTask(store_->saveReminder(reminder(QStringLiteral("r"), clock_.now() - 1min)));
  auto runner = makeRunner({.timeout = 120s});
  runner->start();
  // The first pass is now stuck at the page read and has not reached the reminder, which comes
  // after the watches.
  ASSERT_EQ(observations_, 1);
  runner->stop();
  runner->start();
  QCoreApplication::processEvents();
  // The page is still unanswered, so this notice can only come from the pass of the restart.
  EXPECT_EQ(notices_, QStringList{"Call the shop: Your saved reminder is due."});
  EXPECT_TRUE(store_->reminders()[0]->lastFiredAt.has_value());
  // Lets the check that the stop left behind come to its end before the test finishes.
  page_.complete(inStock(true));
  QCoreApplication::processEvents();
  runner->dispose();
}

TEST_F(AutomationRunner, WhileNoticesCannotBeSeenDueWatchesAndRemindersWaitForALaterPass) {
  runTask(store_->saveWatch(watch(QStringLiteral("w"))));
  runTask(store_->saveReminder(reminder(QStringLiteral("r"), clock_.now() - 1min)));
  bool seen = false;
  page_.complete(inStock(true));
  // Captured by reference, so the same runner sees the change when the test sets seen to true.
  auto runner = makeRunner({.canNotify = [&seen] { return seen; }});
  runTask(runner->runDue());
  // The pass does not even read the page, and it leaves the reminder unmarked, so both are still
  // due once notices can be seen.
  EXPECT_EQ(observations_, 0);
  EXPECT_TRUE(notices_.isEmpty());
  EXPECT_EQ(store_->reminders()[0]->status, AutomationStatus::scheduled);
  EXPECT_FALSE(store_->reminders()[0]->lastFiredAt.has_value());

  seen = true;
  runTask(runner->runDue());
  // Within one pass the watches are handled before the reminders.
  EXPECT_EQ(notices_,
            QStringList({"Phone: The item is back in stock.", "Call the shop: Your saved reminder is due."}));
  EXPECT_EQ(store_->watch(QStringLiteral("w"))->status, AutomationStatus::notified);
  EXPECT_EQ(store_->reminders()[0]->lastFiredAt, clock_.now());
}

TEST_F(AutomationRunner, AChangeThatCouldNotBeShownIsCheckedAndAnnouncedAgainByTheNextPass) {
  runTask(store_->saveWatch(watch(QStringLiteral("w"))));
  page_.complete(inStock(true));
  auto runner = makeRunner();
  failNotices_ = true;
  const Time checkTime = clock_.now();
  runTask(runner->runDue());
  EXPECT_EQ(store_->watch(QStringLiteral("w"))->status, AutomationStatus::error);
  // After a failed notice the watch stays due at the time of the check. A timed-out page, by
  // contrast, is put off by the whole interval.
  EXPECT_EQ(store_->watch(QStringLiteral("w"))->nextCheckAt, checkTime);

  failNotices_ = false;
  clock_.advance(1min);
  runTask(runner->runDue());
  // The second pass reads the page anew; it does not just send the stored notice again.
  EXPECT_EQ(observations_, 2);
  EXPECT_EQ(store_->watch(QStringLiteral("w"))->status, AutomationStatus::notified);
  EXPECT_EQ(notices_.size(), 2);
}

// The user removes a watch, then a reminder, while its check or delivery is under way and the removal
// still waits in the store's queue behind another edit: neither result brings its record back, and no
// later pass reads the page again.
TEST_F(AutomationRunner, ARemovedWatchOrReminderIsNeitherWrittenBackNorCheckedAgain) {
  const auto hasReminder = [this](const QString& id) {
    const auto reminders = store_->reminders();
    return std::any_of(reminders.begin(), reminders.end(),
                       [&id](const auto& reminder) { return reminder->id == id; });
  };
  runTask(store_->saveWatch(watch(QStringLiteral("w"))));
  // Serves as a signal only: the notice counts as shown once it is completed, and its value is not
  // used.
  Completion<bool> shown;
  // Captured by reference because shown is replaced halfway through and the same runner must then
  // wait on the new one. The local copy keeps a notice already waiting tied to the Completion it
  // began with.
  auto runner = makeRunner({.notify = [&shown](AutomationNotification) -> QCoro::Task<> {
    const Completion<bool> waiting = shown;
    co_await waiting.wait();
  }});
  auto pass = runner->runDue();
  ASSERT_EQ(observations_, 1);
  // Holds back the write of the next edit, the "later" reminder. The removal then queues behind
  // it, and the watch is not yet gone from the store when its check finishes.
  held_.holdNext();
  auto queued = store_->saveReminder(reminder(QStringLiteral("later"), clock_.now() + 1h));
  ASSERT_TRUE(held_.isHolding());
  auto removal = store_->deleteWatch(QStringLiteral("w"));
  page_.complete(inStock(true));
  shown.complete(true);
  // Released after the page and the notice have completed, so the result of the check meets a
  // removal that is still pending. Releasing first would let the removal finish early and miss the
  // case.
  held_.release();
  runTask(std::move(queued));
  runTask(std::move(removal));
  runTask(std::move(pass));
  EXPECT_EQ(store_->watch(QStringLiteral("w")), nullptr);

  runTask(store_->saveReminder(reminder(QStringLiteral("r"), clock_.now() - 1min)));
  // A new, incomplete Completion keeps the reminder's delivery open while its removal is queued.
  shown = {};
  pass = runner->runDue();
  held_.holdNext();
  queued = store_->saveReminder(reminder(QStringLiteral("later too"), clock_.now() + 1h));
  ASSERT_TRUE(held_.isHolding());
  removal = store_->deleteReminder(QStringLiteral("r"));
  shown.complete(true);
  held_.release();
  runTask(std::move(queued));
  runTask(std::move(removal));
  runTask(std::move(pass));
  EXPECT_FALSE(hasReminder(QStringLiteral("r")));

  // Two hours is past the 60-minute interval, so the watch would be read again if its record had
  // come back. observed_ covers the whole test and must still hold one entry.
  clock_.advance(2h);
  runTask(runner->runDue());
  EXPECT_EQ(observed_, QStringList{"w"});
  EXPECT_FALSE(hasReminder(QStringLiteral("r")));
}

// A locked keyring: every read of it would raise an unlock prompt, so each one is counted.
class LockedKeyring : public foundation::SecureStorage {
 public:
  // The co_return after the throw is never reached, but it makes the function a coroutine. The
  // error therefore arrives when the task is awaited, not at the call.
  QCoro::Task<std::optional<QString>> read(const QString&) override {
    ++reads;
    throw foundation::SecureStorageError(QStringLiteral("The keyring is locked."));
    co_return std::nullopt;
  }
  QCoro::Task<void> write(const QString&, const QString&) override { co_return; }
  QCoro::Task<void> remove(const QString&) override { co_return; }
  QCoro::Task<bool> containsKey(const QString&) override { co_return false; }

  int reads = 0;
};

TEST_F(AutomationRunner, PassesNeverAskALockedKeyringButAFormProfileDoes) {
  const auto keyring = std::make_shared<LockedKeyring>();
  // Replaces the fixture's store, so that the counted keyring stands behind it. It must happen
  // before makeRunner, which hands over the store current at that moment.
  store_ = std::make_shared<BrowserAutomationStore>(
      [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs_; }, keyring);
  runTask(store_->saveWatch(watch(QStringLiteral("w"))));
  runTask(store_->saveReminder(reminder(QStringLiteral("r"), clock_.now())));
  page_.complete(inStock(true));
  auto runner = makeRunner();
  runner->start();
  for (int minute = 0; minute < 3; ++minute) {
    timers_.advance(61s);
    QCoreApplication::processEvents();
  }
  runTask(runner->checkWatch(QStringLiteral("w")));
  // The watch has a 60-minute interval, so the start and the three ticks, about three minutes in
  // all, read it once. The direct check makes the second read.
  EXPECT_EQ(observations_, 2);
  EXPECT_TRUE(notices_.contains(QStringLiteral("Call the shop: Your saved reminder is due.")));
  EXPECT_EQ(keyring->reads, 0);

  // A full load does ask the keyring. The refusal is kept as text in privateLoadError and not
  // thrown, so the public records stay usable.
  runTask(store_->load());
  EXPECT_EQ(keyring->reads, 1);
  EXPECT_EQ(store_->privateLoadError(),
            QStringLiteral("Private profiles and drafts could not be read from secure storage."));
  runner->dispose();
}

TEST_F(AutomationRunner, AReminderMovedWhileItIsShownFiresAgainAtItsNewTime) {
  runTask(store_->saveReminder(reminder(QStringLiteral("r"), clock_.now())));
  Completion<bool> shown;
  // Captured by value: copies of a Completion share their state, so completing the test's own copy
  // releases the waiting notice.
  auto runner =
      makeRunner({.notify = [shown](AutomationNotification) -> QCoro::Task<> { co_await shown.wait(); }});
  auto pass = runner->runDue();
  // Saved under the same id while the old notice is still up. The delivery then finds a different
  // due time and must not mark the reminder, or the new time would be passed over.
  runTask(store_->saveReminder(reminder(QStringLiteral("r"), clock_.now() + 5min)));
  shown.complete(true);
  runTask(std::move(pass));
  EXPECT_FALSE(store_->reminders()[0]->lastFiredAt.has_value());
}

TEST_F(AutomationRunner, NothingIsShownWhileTheRecordsCannotBeRead) {
  // The reminder reads, but a research task after it does not: the reminder could never be marked.
  AutomationResearchTask tooLong = task(QStringLiteral("t"), clock_.now() + 1h);
  // A title of 161 characters is enough to make the task unreadable, and the read of the records
  // then fails as a whole.
  tooLong.title = QString(161, QLatin1Char('x'));
  const foundation::Json document{
      {"version", 1},
      {"reminders", foundation::Json::array({reminder(QStringLiteral("r"), clock_.now()).toJson()})},
      {"researchTasks", foundation::Json::array({tooLong.toJson()})}};
  prefs_.setRaw(QString::fromLatin1(BrowserAutomationStore::kPublicKey),
                foundation::Json(foundation::dumpJson(document).toStdString()));
  auto runner = makeRunner();
  runTask(runner->runDue());
  // Shows that the reminder itself was read, so the missing notice is due to the failed read and
  // not to an empty list.
  ASSERT_EQ(store_->reminders().size(), 1);
  EXPECT_TRUE(notices_.isEmpty());
}

// Stands in for the research service: it records the ids it was asked for and returns whatever
// answer() gives or throws. The callback captures this, so the fake has to outlive the runs that
// use it.
struct ResearchFake {
  QStringList ran;
  // The default answer has spaces around it and names the same link twice, so a test can see that
  // the runner trims the text and drops the duplicate.
  std::function<AutomationResearchResult(const AutomationResearchTask&)> answer =
      [](const AutomationResearchTask&) {
        return AutomationResearchResult{
            QStringLiteral(" Answer "),
            {QStringLiteral("https://a.test/"), QStringLiteral("https://a.test/")}};
      };
  BrowserAutomationRunnerOptions::RunResearch callback() {
    return [this](AutomationRef<AutomationResearchTask> task,
                  std::function<bool()>) -> QCoro::Task<AutomationResearchResult> {
      ran.append(task->id);
      co_return answer(*task);
    };
  }
};

TEST_F(AutomationRunner, DueResearchRunsOneTaskAfterAnotherAndKeepsTheAnswer) {
  runTask(store_->saveResearchTask(task(QStringLiteral("a"), clock_.now() - 1min)));
  runTask(store_->saveResearchTask(task(QStringLiteral("b"), clock_.now())));
  runTask(store_->saveResearchTask(task(QStringLiteral("later"), clock_.now() + 1min)));
  ResearchFake fake;
  int readiness = 0;
  // Readiness is granted for the first 99 questions and refused after that, so a pass that kept
  // asking would come to an end instead of hanging the test.
  auto runner =
      makeRunner({.runResearch = fake.callback(), .canRunResearch = [&] { return ++readiness < 100; }});
  runTask(runner->runDue());
  EXPECT_EQ(fake.ran, QStringList({"a", "b"}));
  const auto done = store_->researchTask(QStringLiteral("a"));
  EXPECT_EQ(done->status, AutomationStatus::complete);
  EXPECT_EQ(done->output, QStringLiteral("Answer"));
  EXPECT_EQ(done->sources, QStringList({"https://a.test/"}));
  // Each claim has to be given up when its task ends; a token left here would make a finished task
  // look as if it were still running.
  EXPECT_TRUE(store_->activeResearchTokens().isEmpty());
  EXPECT_EQ(store_->researchTask(QStringLiteral("later"))->status, AutomationStatus::scheduled);
}

TEST_F(AutomationRunner, ResearchResultsThatAreNotFitToKeepFailTheTask) {
  const QString invalid = QStringLiteral("Research did not return a valid answer with safe source links.");
  QStringList many;
  // The 51 links all differ, so dropping duplicates does not shorten the list before it is judged.
  for (int i = 0; i < 51; ++i) many << QStringLiteral("https://a.test/%1").arg(i);
  // In turn: text that is blank once trimmed, too many links, a link that is not a web address,
  // and a text that is too long.
  const struct {
    AutomationResearchResult result;
    QString error;
  } cases[] = {
      {{QStringLiteral("  "), {}}, invalid},
      {{QStringLiteral("ok"), many}, invalid},
      {{QStringLiteral("ok"), {QStringLiteral("ftp://a.test/")}}, invalid},
      {{QString(16001, QLatin1Char('a')), {}}, invalid},
  };
  for (const auto& c : cases) {
    // Saving under the same id puts the task back to scheduled and due, so the failure of the
    // previous round does not carry over.
    runTask(store_->saveResearchTask(task(QStringLiteral("t"), clock_.now())));
    ResearchFake fake;
    fake.answer = [&](const AutomationResearchTask&) { return c.result; };
    runTask(makeRunner({.runResearch = fake.callback()})->runDue());
    EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->status, AutomationStatus::error);
    EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->lastError, c.error);
  }
}

TEST_F(AutomationRunner, AClaimLeftByAnEarlierRunIsFailedAndARefusedShellLeavesTasksScheduled) {
  AutomationResearchTask stale = task(QStringLiteral("stale"), clock_.now() - 1h);
  // A task in status checking with a token that no live runner holds looks like one whose browser
  // quit in mid-run.
  AutomationResearchTaskChanges claim;
  claim.executionToken = QStringLiteral("old-token");
  claim.startedAt = clock_.now() - 1h;
  runTask(store_->saveResearchTask(stale.copyWith(AutomationStatus::checking, claim)));
  runTask(store_->saveResearchTask(task(QStringLiteral("due"), clock_.now())));
  ResearchFake fake;
  // Refused readiness keeps "due" unclaimed and scheduled, yet the stale claim is still failed:
  // that clean-up does not depend on being able to run research.
  runTask(makeRunner({.runResearch = fake.callback(), .canRunResearch = [] { return false; }})->runDue());
  EXPECT_EQ(store_->researchTask(QStringLiteral("stale"))->lastError,
            QStringLiteral("The previous research attempt was interrupted. Choose a new time to try again."));
  EXPECT_EQ(store_->researchTask(QStringLiteral("due"))->status, AutomationStatus::scheduled);
  EXPECT_TRUE(fake.ran.isEmpty());
}

TEST_F(AutomationRunner, StoppingOrRunningOutOfTimeEndsTheResearchAttempt) {
  runTask(store_->saveResearchTask(task(QStringLiteral("t"), clock_.now())));
  Completion<AutomationResearchResult> answer;
  // Takes the runner's own check out of the callback, so the test can ask before and after the
  // stop whether the attempt still counts.
  std::function<bool()> isCurrent;
  auto runner =
      makeRunner({.runResearch = [&](AutomationRef<AutomationResearchTask>,
                                     std::function<bool()> current) -> QCoro::Task<AutomationResearchResult> {
        isCurrent = current;
        co_return co_await answer.wait();
      }});
  auto pass = runner->runDue();
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->status, AutomationStatus::checking);
  // An empty std::function throws when called, so the test first makes sure that the callback has
  // been reached.
  ASSERT_TRUE(isCurrent && isCurrent());
  runner->stop();
  QCoreApplication::processEvents();
  EXPECT_FALSE(isCurrent());
  // The answer comes after the stop and must not be kept: the task ends with the interruption as
  // its error, and its token is released.
  answer.complete({QStringLiteral("late"), {}});
  runTask(std::move(pass));
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->lastError,
            QStringLiteral("Research was interrupted. Choose a new time to try again."));
  EXPECT_TRUE(store_->activeResearchTokens().isEmpty());
  // A stop comes when the browser leaves the screen: the user is told when it is back.
  EXPECT_TRUE(notices_.isEmpty());
  runner->start();
  QCoreApplication::processEvents();
  EXPECT_EQ(notices_, QStringList{"Phones t: Research was interrupted. Choose a new time to try again."});
  runner->stop();

  runTask(store_->saveResearchTask(task(QStringLiteral("t"), clock_.now())));
  Completion<AutomationResearchResult> never;
  auto slow = makeRunner({.runResearch = [never](auto, auto) -> QCoro::Task<AutomationResearchResult> {
    co_return co_await never.wait();
  }});
  auto slowPass = slow->runDue();
  // No limit was set, so the default one for research applies and has run out after 300s. The
  // error then speaks of the time and not of an interruption.
  timers_.advance(300s);
  runTask(std::move(slowPass));
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->lastError,
            QStringLiteral("Research timed out. Choose a new time to try again."));
}

// The task list only says that a task needs a retry: why it failed is told as a lasting notice once one
// can be seen, and only while the task still stands failed for that reason.
TEST_F(AutomationRunner, AFailedResearchTaskIsToldWhyOnceALastingNoticeCanBeSeen) {
  runTask(store_->saveResearchTask(task(QStringLiteral("t"), clock_.now())));
  runTask(store_->saveResearchTask(task(QStringLiteral("u"), clock_.now())));
  const QString why = QStringLiteral("Research needs a valid public webpage.");
  ResearchFake fake;
  // The return type is spelled out because a body that only throws would be deduced as void and
  // would not fit answer.
  fake.answer = [&](const AutomationResearchTask&) -> AutomationResearchResult {
    throw foundation::StateError(why);
  };
  bool free = false;
  auto runner = makeRunner({.runResearch = fake.callback(), .lastingFree = [&] { return free; }});
  runTask(runner->runDue());
  // A notice that has to wait does not hold up the work: the second task runs although the first
  // failure has not been told.
  EXPECT_EQ(fake.ran.size(), 2);
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->lastError, why);
  EXPECT_TRUE(notices_.isEmpty());
  // Scheduled again meanwhile: nothing is left to tell of that one.
  runTask(store_->saveResearchTask(task(QStringLiteral("u"), clock_.now() + 1h)));

  free = true;
  runTask(runner->showWaiting());
  EXPECT_EQ(notices_, QStringList{"Phones t: " + why});
  ASSERT_FALSE(notifications_.isEmpty());
  EXPECT_TRUE(notifications_.last().lasting);
  // A failed task has no page to open, so its notice carries no address, unlike a reminder saved
  // with one.
  EXPECT_FALSE(notifications_.last().url.has_value());
  runTask(runner->showWaiting());
  // Neither way of delivering, the direct call or a whole pass, may tell the same failure a second
  // time.
  runTask(runner->runDue());
  EXPECT_EQ(notices_.size(), 1) << "told once";
}

// A failure that waits behind a reminder on screen is still owed to the user after a quit: each start reads
// the store anew, tells it once, and never again after that.
TEST_F(AutomationRunner, AFailureNotToldBeforeAQuitIsToldOnceAfterTheNextStart) {
  runTask(store_->saveResearchTask(task(QStringLiteral("t"), clock_.now())));
  const QString why = QStringLiteral("Research needs a valid public webpage.");
  ResearchFake fake;
  fake.answer = [&](const AutomationResearchTask&) -> AutomationResearchResult {
    throw foundation::StateError(why);
  };
  auto runner = makeRunner({.runResearch = fake.callback(), .lastingFree = [] { return false; }});
  runTask(runner->runDue());
  ASSERT_EQ(fake.ran.size(), 1);
  EXPECT_TRUE(notices_.isEmpty());
  runner->dispose();
  // A snapshot of the stored text, compared at the end to show that telling the user leaves the
  // records untouched.
  const std::optional<QString> records =
      prefs_.getString(QString::fromLatin1(BrowserAutomationStore::kPublicKey));

  // The first start tells the failure and the second must not. notices_ spans both rounds, so one
  // entry is expected each time. The secure storage is new in each round, so what was told can be
  // remembered only through what prefs_ carries over.
  for (int start = 1; start <= 2; ++start) {
    store_ = std::make_shared<BrowserAutomationStore>(held_.source(),
                                                      std::make_shared<foundation::MemorySecureStorage>());
    runner = makeRunner();
    runTask(runner->runDue());
    EXPECT_EQ(notices_, QStringList{"Phones t: " + why}) << "start " << start;
    runner->dispose();
  }
  // The records read as they did: telling changed none of them.
  EXPECT_EQ(prefs_.getString(QString::fromLatin1(BrowserAutomationStore::kPublicKey)), records);
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->status, AutomationStatus::error);
}

// A workflow of navigate, fillDraft and observe steps, with a draft saved for the second.
class AutomationWorkflowRun : public AutomationRunner {
 protected:
  void SetUp() override {
    AutomationFormField field;
    field.name = QStringLiteral("city");
    field.value = QStringLiteral("Pune");
    runTask(store_->saveDraft({QStringLiteral("d"),
                               QStringLiteral("Form"),
                               QStringLiteral("https://shop.test/"),
                               clock_.now(),
                               {field}}));
    AutomationWorkflow workflow;
    workflow.id = QStringLiteral("f");
    workflow.name = QStringLiteral("Order");
    for (const auto action : {AutomationWorkflowAction::navigate, AutomationWorkflowAction::fillDraft,
                              AutomationWorkflowAction::observe}) {
      AutomationWorkflowStep step;
      // The id takes the size of the list before the step is appended, which gives s0, s1 and s2.
      step.id = QStringLiteral("s%1").arg(workflow.steps.size());
      step.label = QStringLiteral("Step");
      step.action = action;
      step.url = QStringLiteral("https://shop.test/");
      if (action == AutomationWorkflowAction::fillDraft) step.draftId = QStringLiteral("d");
      workflow.steps.append(step);
    }
    runTask(store_->saveWorkflow(workflow));
  }

  // Builds an executor that notes each step before it acts, so ran_ also holds a step that then
  // fails. The fill step returns no output and sets the flag, and the run pauses after it; the
  // others return "done" and their id.
  BrowserAutomationRunner::StepExecutor executor() {
    return [this](AutomationWorkflowStep step) -> QCoro::Task<AutomationWorkflowStepResult> {
      ran_.append(step.id);
      if (failWith_) throw foundation::StateError(*failWith_);
      if (step.action == AutomationWorkflowAction::fillDraft)
        co_return AutomationWorkflowStepResult{std::nullopt, true};
      co_return AutomationWorkflowStepResult{QStringLiteral("done ") + step.id, false};
    };
  }

  QStringList ran_;
  std::optional<QString> failWith_;
};

TEST_F(AutomationWorkflowRun, PausesAfterTheDraftFillAndCompletesOnTheNextRun) {
  auto runner = makeRunner({.timeout = 660s});
  const auto paused = runTask(runner->runWorkflow(QStringLiteral("f"), executor()));
  EXPECT_EQ(paused->status, AutomationStatus::paused);
  // s0 and s1 are finished, so the next run begins at index 2. The step that filled the draft
  // counts as done and is not repeated.
  EXPECT_EQ(paused->nextStep, 2);
  EXPECT_EQ(paused->steps[0].output, QStringLiteral("done s0"));
  // The fill gives no output, so completedAt is what shows that a step has finished.
  EXPECT_FALSE(paused->steps[1].output.has_value());
  EXPECT_TRUE(paused->steps[1].completedAt.has_value());

  const auto complete = runTask(runner->runWorkflow(QStringLiteral("f"), executor()));
  EXPECT_EQ(complete->status, AutomationStatus::complete);
  // The pause splits the work into two calls, but it counts as one run, and each step was carried
  // out once.
  EXPECT_EQ(complete->runCount, 1);
  EXPECT_EQ(ran_, QStringList({"s0", "s1", "s2"}));
  // Running a finished workflow hands back the record as it stands, and an unknown id gives null.
  EXPECT_EQ(runTask(runner->runWorkflow(QStringLiteral("f"), executor())), complete);
  EXPECT_EQ(runTask(runner->runWorkflow(QStringLiteral("missing"), executor())), nullptr);
}

TEST_F(AutomationWorkflowRun, AFailedStepAndAnInterruptedRequestLeaveTheirMarks) {
  auto runner = makeRunner({.timeout = 660s});
  failWith_ = QStringLiteral("The expected page text was not found.");
  const auto failed = runTask(runner->runWorkflow(QStringLiteral("f"), executor()));
  EXPECT_EQ(failed->status, AutomationStatus::error);
  EXPECT_EQ(failed->lastError, QStringLiteral("The expected page text was not found."));
  // A failed step does not move nextStep on, so another run would begin with the same step.
  EXPECT_EQ(failed->nextStep, 0);

  // The copy keeps what the failed attempt left on step 0 and turns that step into a request. A
  // request that was begun but not finished is not sent again, as it may already have taken
  // effect: the workflow is invalidated and ran_ stays at 1.
  AutomationWorkflow interrupted = *store_->workflow(QStringLiteral("f"));
  interrupted.steps[0].action = AutomationWorkflowAction::aiRequest;
  interrupted.steps[0].request = QStringLiteral("Buy milk");
  runTask(store_->saveWorkflow(interrupted));
  failWith_.reset();
  const auto invalidated = runTask(runner->runWorkflow(QStringLiteral("f"), executor()));
  EXPECT_EQ(invalidated->status, AutomationStatus::invalidated);
  EXPECT_EQ(ran_.size(), 1);
}

TEST_F(AutomationWorkflowRun, AStopPausesTheRunAndASecondRunWaitsItsTurn) {
  auto runner = makeRunner({.timeout = 660s});
  Completion<AutomationWorkflowStepResult> step;
  auto run = runner->runWorkflow(QStringLiteral("f"), [step](AutomationWorkflowStep) { return step.wait(); });
  // While the first run is waiting on its step, a second call returns the record in status
  // checking and does not use its own executor, as the empty ran_ shows below.
  EXPECT_EQ(runTask(runner->runWorkflow(QStringLiteral("f"), executor()))->status,
            AutomationStatus::checking);
  runner->stop();
  // The step answers after the stop, so its result is dropped: nextStep stays 0, while startedAt
  // still tells that the step was begun.
  step.complete({QStringLiteral("late"), false});
  const auto paused = runTask(std::move(run));
  EXPECT_EQ(paused->status, AutomationStatus::paused);
  EXPECT_EQ(paused->lastError, QStringLiteral("This run was interrupted. Completed steps are retained."));
  EXPECT_EQ(paused->nextStep, 0);
  EXPECT_TRUE(paused->steps[0].startedAt.has_value());
  EXPECT_TRUE(ran_.isEmpty());

  // The store accepts a step whose draft does not exist, so the lack comes to light when the
  // workflow is run and is reported in lastError.
  AutomationWorkflow noDraft = *store_->workflow(QStringLiteral("f"));
  noDraft.steps[0].action = AutomationWorkflowAction::fillDraft;
  noDraft.steps[0].draftId = QStringLiteral("gone");
  runTask(store_->saveWorkflow(noDraft));
  EXPECT_EQ(runTask(runner->runWorkflow(QStringLiteral("f"), executor()))->lastError,
            QStringLiteral("This workflow needs a form draft saved on this device."));
}

}  // namespace
