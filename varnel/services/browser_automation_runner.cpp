/*
 * Runs the automation work in passes: due watches are checked first, then due reminders are shown,
 * then due research is run. A timer starts a pass at each tick, and showWaiting and checkWatch can
 * be called between passes. The work is made of coroutines that wait on the store, the page and
 * the notification, so after a wait they ask again whether the runner was stopped and whether the
 * record is still the one they began with. The generation number, raised by stop, tells old work
 * from new, and the sets of ids keep one record from being handled twice at once.
 */
#include "varnel/services/browser_automation_runner.h"

#include "foundation/async/spawn.h"
#include "foundation/async/timeout.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/http/http_error.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/watch_evaluation.h"

#include <QDebug>

namespace varnel::services {

namespace {

const char kDisposed[] = "The automation runner was disposed.";
const char kTimedOut[] = "The page check timed out. Try again with the page open.";
const char kFailed[] = "The page check failed. Check your connection and open the page to retry.";
constexpr qsizetype kKeptError = 240;

// The settings of a watch: what a check reads and how it judges. A check whose watch changed in these
// while it ran drops its result; status, times and values are the runner's own and do not count.
bool sameWatch(const AutomationWatch& before, const AutomationWatch& now) {
  return before.name == now.name && before.currency == now.currency && before.url == now.url &&
         before.selector == now.selector && before.kind == now.kind &&
         before.targetPrice == now.targetPrice && before.expectedText == now.expectedText &&
         before.intervalMinutes == now.intervalMinutes && before.enabled == now.enabled;
}

// Gives null when the reminder is no longer stored, which callers use to notice a deletion during
// a wait.
AutomationRef<AutomationReminder> reminderById(const BrowserAutomationStore& store, const QString& id) {
  for (const AutomationRef<AutomationReminder>& reminder : store.reminders()) {
    if (reminder->id == id) return reminder;
  }
  return nullptr;
}

// Removes an id from a set however the scope is left.
class SetMembership {
 public:
  // The set is held by reference and must outlive the guard. In the coroutines here the runner is
  // kept alive by a pointer taken earlier, which is released after the guard.
  SetMembership(QSet<QString>& set, QString id) : set_(set), id_(std::move(id)) { set_.insert(id_); }
  ~SetMembership() { set_.remove(id_); }
  SetMembership(const SetMembership&) = delete;
  SetMembership& operator=(const SetMembership&) = delete;

 private:
  QSet<QString>& set_;
  QString id_;
};

}  // namespace

BrowserAutomationRunner::BrowserAutomationRunner(std::shared_ptr<BrowserAutomationStore> store,
                                                 BrowserAutomationRunnerOptions options)
    : store_(std::move(store)),
      options_(std::move(options)),
      http_(std::make_unique<foundation::http::HttpClient>()) {}

BrowserAutomationRunner::~BrowserAutomationRunner() = default;

foundation::async::TimerSource& BrowserAutomationRunner::timers() const {
  return options_.timers ? *options_.timers : foundation::async::currentTimerSource();
}

// Work remembers the generation it began in. A pass begun in generation 3 finds itself outdated
// once stop has moved the number to 4, even if start was called again since.
bool BrowserAutomationRunner::outdated(quint64 generation) const {
  return disposed_ || generation != generation_;
}

// Without a callback the notices count as seen, so a runner set up without one is not held back.
bool BrowserAutomationRunner::noticesSeen() const { return !options_.canNotify || options_.canNotify(); }

bool BrowserAutomationRunner::lastingSeen() const {
  return noticesSeen() && (!options_.lastingFree || options_.lastingFree());
}

void BrowserAutomationRunner::start() {
  // The pending timer doubles as the mark that the runner is started, so a second start does
  // nothing; stop resets it, which lets start work again.
  if (disposed_ || tick_) return;
  scheduleTick();
  // The first pass begins now instead of waiting for the first tick.
  foundation::spawn(scheduledRun(), QStringLiteral("Automation pass"));
}

void BrowserAutomationRunner::scheduleTick() {
  // The timer holds only a weak pointer, so it does not keep the runner alive. The next tick is
  // set before the pass is spawned, so a slow or failing pass cannot hold it up.
  tick_ = timers().schedule(kTick, [weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    self->scheduleTick();
    foundation::spawn(self->scheduledRun(), QStringLiteral("Automation pass"));
  });
}

QCoro::Task<> BrowserAutomationRunner::scheduledRun() {
  // Keeps the runner alive while the pass is suspended; the runner must therefore be owned by a
  // shared_ptr.
  const auto self = shared_from_this();
  try {
    co_await runDue();
  } catch (const std::exception& error) {
    // The next tick tries again; what the pass wrote before failing stays.
    qDebug() << "Automation pass failed:" << error.what();
  }
}

void BrowserAutomationRunner::stop() {
  tick_.reset();
  // Passes and checks that are suspended now see the new number when they resume and give up.
  ++generation_;
  // Iterating over a copy keeps the loop valid if an interrupted attempt leaves the set while the
  // loop runs.
  const auto attempts = attempts_;
  for (const AutomationRef<AutomationResearchTask>& task : attempts) {
    foundation::spawn(
        failResearch(task, QString::fromUtf8("Research was interrupted. Choose a new time to try again.")),
        QStringLiteral("Interrupting scheduled research"));
  }
}

// Unlike stop, this is final: afterwards start, runDue and showWaiting return at once, and
// checkWatch throws.
void BrowserAutomationRunner::dispose() {
  stop();
  disposed_ = true;
  http_->close();
}

// Rethrows the stored exception to sort it by type. The message of a StateError is shown to the
// user, cut to 240 UTF-16 units; other failures become one of two fixed sentences, so their raw
// text does not reach the record.
QString BrowserAutomationRunner::errorText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const foundation::http::HttpError& error) {
    return QString::fromUtf8(error.isTimeout() ? kTimedOut : kFailed);
  } catch (const foundation::TimeoutError&) {
    return QString::fromUtf8(kTimedOut);
  } catch (const foundation::StateError& error) {
    return error.message().left(kKeptError);
  } catch (...) {
    return QString::fromUtf8(kFailed);
  }
}

QCoro::Task<> BrowserAutomationRunner::runDue() {
  // One pass per generation: a tick that comes while a pass is still running is dropped. After a
  // stop and a start, a new pass may begin although the old one has not finished winding down.
  if (disposed_ || runningPass_ == generation_) co_return;
  const auto self = shared_from_this();
  const quint64 generation = generation_;
  runningPass_ = generation;
  struct ClearRunning {
    std::optional<quint64>& running;
    quint64 generation;
    ~ClearRunning() {
      // Clears only its own mark. If pass 3 ends after pass 4 has begun, the mark reads 4 and
      // stays, so pass 4 still keeps out a second one.
      if (running == generation) running.reset();
    }
  } clear{runningPass_, generation};
  co_await store_->loadPublic();
  // Unread records cannot be marked as done: a due reminder would be shown again every minute.
  if (store_->publicLoadError()) co_return;
  // Read once, after loading, so watches and reminders in this pass are judged against the same
  // moment.
  const foundation::Time passTime = foundation::currentClock().now();

  for (const AutomationRef<AutomationWatch>& watch : store_->watches()) {
    if (outdated(generation)) co_return;
    // Asked again for each watch, because the answer can change while an earlier check waits. A
    // skipped watch keeps its nextCheckAt and stays due.
    if (!watch->enabled || !noticesSeen()) continue;
    // A watch without a next time is due at once, and so is one whose time equals the pass time:
    // at 10:00, 10:00 is due and 10:01 is not.
    if (!watch->nextCheckAt || !(*watch->nextCheckAt > passTime)) co_await checkWatch(watch->id);
  }
  if (!co_await deliverDueReminders(passTime, generation)) co_return;
  if (outdated(generation)) co_return;
  co_await runDueResearch(generation);
}

// Does not take the running mark, so it can overlap a pass; delivering_ then keeps the two from
// showing the same reminder.
QCoro::Task<> BrowserAutomationRunner::showWaiting() {
  if (disposed_) co_return;
  const auto self = shared_from_this();
  const quint64 generation = generation_;
  co_await store_->loadPublic();
  if (store_->publicLoadError() || outdated(generation)) co_return;
  if (!co_await deliverDueReminders(foundation::currentClock().now(), generation)) co_return;
  co_await tellResearchFailures(generation);
}

// One lasting notice at a time: the reminders after the first that is shown wait in the store, unmarked,
// so one that never reached the screen before a quit is shown after the next start.
QCoro::Task<bool> BrowserAutomationRunner::deliverDueReminders(foundation::Time passTime,
                                                               quint64 generation) {
  for (const AutomationRef<AutomationReminder>& reminder : store_->reminders()) {
    if (outdated(generation)) co_return false;
    // lastFiredAt is what makes a reminder fire once. lastingSeen is asked for each reminder, so
    // once a lasting notice takes up the place, the rest are passed over.
    if (!reminder->enabled || reminder->lastFiredAt || reminder->dueAt > passTime ||
        delivering_.contains(reminder->id) || !lastingSeen()) {
      continue;
    }
    const SetMembership delivering(delivering_, reminder->id);
    const bool delivered = co_await deliverReminder(reminder, passTime, generation);
    // False means that the runner was stopped, not that the notice failed, and it ends the whole
    // pass.
    if (!delivered) co_return false;
  }
  co_return true;
}

QCoro::Task<bool> BrowserAutomationRunner::deliverReminder(AutomationRef<AutomationReminder> reminder,
                                                           foundation::Time passTime, quint64 generation) {
  std::exception_ptr failure;
  try {
    // Thrown into the handler below, so the reason lands on the reminder as its error while the
    // reminder itself stays due.
    if (!options_.notify) {
      throw foundation::StateError(QString::fromUtf8(
          "Reminder is due. Open Scheduled research to view it; notifications are not connected."));
    }
    QCoro::Task<> shown = options_.notify(AutomationNotification{
        reminder->title, QStringLiteral("Your saved reminder is due."), true, reminder->url});
    co_await foundation::async::timeout(std::move(shown), options_.timeout, QString::fromUtf8(kTimedOut),
                                        timers());
    if (outdated(generation)) co_return false;
    // Read again, since the user may have edited or deleted the reminder while the notice was
    // being shown.
    const AutomationRef<AutomationReminder> current = reminderById(*store_, reminder->id);
    // Holds only for the same due time, not yet fired. A reminder moved from 9:00 to 17:00 during
    // the wait is not marked, so it still fires at 17:00.
    const auto unfired = [due = reminder->dueAt](const AutomationReminder& stored) {
      return stored.dueAt.isAtSameMomentAs(due) && !stored.lastFiredAt;
    };
    if (current && unfired(*current)) {
      AutomationReminder fired = *current;
      fired.status = AutomationStatus::notified;
      fired.lastFiredAt = passTime;
      fired.lastError.reset();
      co_await store_->replaceReminder(fired, unfired);
    }
    co_return true;
  } catch (...) {
    // C++ does not allow co_await inside a catch handler, so the failure is carried out and saved
    // below.
    failure = std::current_exception();
  }
  const AutomationRef<AutomationReminder> current = reminderById(*store_, reminder->id);
  if (!current) co_return true;
  // Built from the current record, so edits made during the wait survive. lastFiredAt is left
  // unset, so a later pass tries again.
  AutomationReminder failed = *current;
  failed.status = AutomationStatus::error;
  failed.lastError = errorText(failure);
  co_await store_->replaceReminder(failed);
  co_return true;
}

// Gives null for an unknown id. If the watch is already being checked, the stored record comes
// back at once and no second check starts.
QCoro::Task<AutomationRef<AutomationWatch>> BrowserAutomationRunner::checkWatch(QString id) {
  if (disposed_) throw foundation::StateError(QString::fromUtf8(kDisposed));
  const auto self = shared_from_this();
  co_await store_->loadPublic();
  const AutomationRef<AutomationWatch> watch = store_->watch(id);
  if (!watch || checking_.contains(id)) co_return watch;
  const SetMembership checking(checking_, id);
  if (!isAutomationUrl(watch->url)) co_return co_await refuseAddress(watch);
  co_return co_await checkClaimedWatch(watch);
}

// The store took the address from a file changed outside the app and refuses to save it again, so the
// watch can carry no status: the reason goes to the caller on a copy and to the user as a notification.
QCoro::Task<AutomationRef<AutomationWatch>> BrowserAutomationRunner::refuseAddress(
    AutomationRef<AutomationWatch> watch) {
  const auto self = shared_from_this();
  AutomationWatchChanges changes;
  changes.lastError = QString::fromUtf8(kUnusableAddress);
  // This copy exists only for the caller; the stored watch is not touched.
  const auto refused =
      std::make_shared<const AutomationWatch>(watch->copyWith(AutomationStatus::error, changes));
  if (!options_.notify || toldUnusable_.contains(watch->id)) co_return refused;
  toldUnusable_.insert(watch->id);
  try {
    QCoro::Task<> shown =
        options_.notify(AutomationNotification{watch->name, QString::fromUtf8(kUnusableAddress)});
    co_await foundation::async::timeout(std::move(shown), options_.timeout, QString::fromUtf8(kTimedOut),
                                        timers());
  } catch (const std::exception&) {
    // Not shown: the next check tells it again.
    toldUnusable_.remove(watch->id);
  }
  co_return refused;
}

// Claims the watch by saving it as checking, observes the page, judges what was found, announces a
// change and saves the result. The caller gets what the store holds afterwards, which is null if
// the watch was removed.
QCoro::Task<AutomationRef<AutomationWatch>> BrowserAutomationRunner::checkClaimedWatch(
    AutomationRef<AutomationWatch> watch) {
  const quint64 generation = generation_;
  const foundation::Time checkTime = foundation::currentClock().now();
  // Counted from the start of the check: with 60 minutes, a check begun at 10:00 is next due at
  // 11:00, however long the page took.
  const foundation::Time nextCheck = checkTime + std::chrono::minutes(watch->intervalMinutes);
  // A watch removed or changed meanwhile is never written back: its checks end with it.
  const auto unchanged = [before = *watch](const AutomationWatch& stored) {
    return sameWatch(before, stored);
  };
  // Asked again after the waits, because a stop, a removal or a changed setting can happen during
  // any of them.
  const auto stillOurs = [&] {
    const AutomationRef<AutomationWatch> stored = store_->watch(watch->id);
    return !outdated(generation) && stored && unchanged(*stored);
  };
  std::optional<AutomationWatch> result;
  std::exception_ptr failure;
  try {
    AutomationWatchChanges checking;
    checking.clearLastError = true;
    const bool claimed =
        co_await store_->replaceWatch(watch->copyWith(AutomationStatus::checking, checking), unchanged);
    // The watch was removed or its settings changed before the claim, so the page is not read.
    if (!claimed) {
      co_return store_->watch(watch->id);
    }
    const PageObservation observation = co_await foundation::async::timeout(
        observe(watch), options_.timeout, QString::fromUtf8(kTimedOut), timers());
    if (!stillOurs()) co_return store_->watch(watch->id);
    const WatchOutcome outcome = evaluateWatch(*watch, observation);
    AutomationWatchChanges changes;
    changes.lastCheckedAt = checkTime;
    changes.nextCheckAt = nextCheck;
    changes.lastValue = outcome.value;
    changes.observedPrice = outcome.price;
    // A price not found this time must be cleared expressly, since an absent field keeps the old
    // value: an earlier 19.99 would otherwise stay as if just observed.
    changes.clearObservedPrice = !outcome.price;
    changes.observedAvailable = outcome.availability;
    changes.clearObservedAvailable = !outcome.availability;
    changes.lastFingerprint = outcome.fingerprint;
    changes.clearLastError = true;
    AutomationStatus status = outcome.changed ? AutomationStatus::changed : AutomationStatus::unchanged;
    // A state is announced once. If its fingerprint was already delivered and the page still shows
    // it, the status is changed but no second notice goes out.
    if (outcome.changed && watch->lastNotificationFingerprint != outcome.fingerprint && options_.notify) {
      std::exception_ptr notifyFailure;
      try {
        QCoro::Task<> shown =
            options_.notify(AutomationNotification{watch->name, watchMessage(*watch, outcome.value)});
        co_await foundation::async::timeout(std::move(shown), options_.timeout, QString::fromUtf8(kTimedOut),
                                            timers());
      } catch (...) {
        // Caught separately, so a failed notice does not throw away the value and price just
        // observed.
        notifyFailure = std::current_exception();
      }
      if (notifyFailure) {
        status = AutomationStatus::error;
        // Must be switched off here, because the flag would win over the error set on the next
        // line.
        changes.clearLastError = false;
        changes.lastError = QStringLiteral("Notification delivery failed: ") + errorText(notifyFailure);
        // Due again at once: the next pass that can show it announces the change.
        changes.nextCheckAt = checkTime;
      } else {
        status = AutomationStatus::notified;
        // Recorded only after delivery, so a change whose notice failed is still seen as not
        // announced.
        changes.lastNotificationFingerprint = outcome.fingerprint;
      }
    }
    result = watch->copyWith(status, changes);
  } catch (...) {
    failure = std::current_exception();
  }
  // Covers the waits for the page and the notice, on success and on failure alike, before anything
  // more is written.
  if (!stillOurs()) co_return store_->watch(watch->id);
  // No result means that the check failed before it could be judged. The last value, price and
  // fingerprint are not named here and so stay, and the watch waits a full interval before the
  // next try.
  if (!result) {
    AutomationWatchChanges changes;
    changes.lastError = errorText(failure);
    changes.lastCheckedAt = checkTime;
    changes.nextCheckAt = nextCheck;
    result = watch->copyWith(AutomationStatus::error, changes);
  }
  // The condition goes along with the write as well, so settings edited in the meantime are not
  // overwritten with the old ones.
  co_await store_->replaceWatch(*result, unchanged);
  co_return store_->watch(watch->id);
}

QCoro::Task<PageObservation> BrowserAutomationRunner::observe(AutomationRef<AutomationWatch> watch) {
  // A check that ran out of time leaves this running on its own.
  const auto self = shared_from_this();
  // An observer supplied in the options takes the place of the runner's own fetch.
  if (options_.observe) co_return co_await options_.observe(watch);
  co_return co_await fetchObservation(watch);
}

}  // namespace varnel::services
