/*
 * Holds automation records in memory as lists of immutable shared objects and mirrors them to two
 * JSON documents, one in the preference store and one in secure storage. A save or delete wraps
 * its check and list change in a closure for edit, which queues it on chain_; runEdit then loads
 * the part, tests the condition, applies the closure, writes the whole document and notifies
 * listeners, or rebuilds the lists from a snapshot when something throws. Loads go through
 * readDue, which lets callers share the read held in pendingLoad_. A change swaps in a new object
 * instead of altering the old one, so pointer identity serves as a record's version. The list of
 * untold failures takes turns on the same chain but has its own key, and its errors are logged
 * instead of thrown.
 */
#include "varnel/services/browser_automation_store.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/automation_reading.h"
#include "varnel/services/automation_validation.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace varnel::services {

namespace {

using foundation::Json;
namespace ar = automation_reading;
namespace check = automation_validation;

// The message in checkHandoff spells this limit out as text, so the two have to change together.
constexpr qsizetype kMaxHandoffTabs = 100;
// Counted by privateReadDue from the moment the last private read failed.
constexpr std::chrono::minutes kPrivateRetry{1};

// Stands for whatever made the public read fail, since readPublic drops the exception's own text.
// It is also the fallback in runEdit when no error was recorded.
const char kPublicReadFailure[] =
    "Saved automation records could not be read. The original data was retained.";
const char kPrivateReadFailure[] = "Private profiles and drafts could not be read from secure storage.";

// Builds the complete list before returning, so when a record throws, the caller's member keeps
// its former value. Each call makes new objects, and a reference handed out earlier no longer
// equals the stored one.
template <typename T>
AutomationRecords<T> readList(const Json& document, std::string_view key) {
  AutomationRecords<T> records;
  for (const Json& object : ar::objectList(document, key)) {
    records.append(std::make_shared<const T>(T::fromJson(object)));
  }
  return records;
}

// Keeps the list order, so the order that upsert produces survives a restart.
template <typename T>
Json writeList(const AutomationRecords<T>& records) {
  Json list = Json::array();
  for (const AutomationRef<T>& record : records) list.push_back(record->toJson());
  return list;
}

// Every record with another id, in order, then the record: a save replaces and moves to the end.
template <typename T>
AutomationRecords<T> upsert(const AutomationRecords<T>& records, T record) {
  AutomationRecords<T> result;
  for (const AutomationRef<T>& existing : records) {
    if (existing->id != record.id) result.append(existing);
  }
  result.append(std::make_shared<const T>(std::move(record)));
  return result;
}

// Drops every record with that id, duplicates included. An unknown id gives a list with the same
// records, and the edit around it still writes.
template <typename T>
AutomationRecords<T> without(const AutomationRecords<T>& records, const QString& id) {
  AutomationRecords<T> result;
  for (const AutomationRef<T>& existing : records) {
    if (existing->id != id) result.append(existing);
  }
  return result;
}

template <typename T>
AutomationRef<T> find(const AutomationRecords<T>& records, const QString& id) {
  for (const AutomationRef<T>& record : records) {
    if (record->id == id) return record;
  }
  return nullptr;
}

// The stored document of a part: no text is an empty object, and a value that is not an object reads as
// one; text that is not JSON, or a non-empty document of another version, fails.
Json documentOf(const std::optional<QString>& text, const char* versionFailure) {
  // For example, no text and {} both pass as an empty document, while {"version": 2} and
  // {"watches": []} throw, the second because it has content but no version.
  const Json document = text ? ar::object(foundation::parseJson(*text)) : Json::object();
  if (document.empty()) return document;
  const auto version = document.find("version");
  if (version == document.end() || !version->is_number() || *version != 1) {
    throw foundation::FormatError(QString::fromUtf8(versionFailure));
  }
  return document;
}

// A damaged list reads as empty: it only ever costs a notice.
QList<BrowserAutomationStore::UntoldFailure> readUntoldFailures(const std::optional<QString>& text) {
  QList<BrowserAutomationStore::UntoldFailure> failures;
  if (!text) return failures;
  try {
    for (const Json& entry : ar::objectList(foundation::parseJson(*text))) {
      // An entry that lacks either value is skipped alone; only an exception drops the whole list.
      const std::optional<QString> taskId = ar::optionalText(entry, "taskId");
      const std::optional<foundation::Time> failedAt = ar::optionalTime(entry, "failedAt");
      if (taskId && failedAt) failures.append({*taskId, *failedAt});
    }
  } catch (const std::exception&) {
    // Entries before the one that threw were already appended, so they have to be removed for the
    // list to read as empty.
    failures.clear();
  }
  return failures;
}

Json untoldFailuresJson(const QList<BrowserAutomationStore::UntoldFailure>& failures) {
  Json list = Json::array();
  for (const BrowserAutomationStore::UntoldFailure& failure : failures) {
    Json entry = Json::object();
    entry["taskId"] = ar::text(failure.taskId);
    entry["failedAt"] = ar::nullableTime(failure.failedAt.toUtc());
    list.push_back(std::move(entry));
  }
  return list;
}

// Compares instants in microseconds, so the time zone a time is expressed in makes no difference
// between a noted failure and one read back from its UTC form.
bool sameFailure(const BrowserAutomationStore::UntoldFailure& a,
                 const BrowserAutomationStore::UntoldFailure& b) {
  return a.taskId == b.taskId && a.failedAt.microsecondsSinceEpoch() == b.failedAt.microsecondsSinceEpoch();
}

// An edit whose result nobody needs.
QCoro::Task<> finished(QCoro::Task<bool> edit) { co_await std::move(edit); }

void checkWatchSettings(const AutomationWatch& watch) {
  check::checkIdentity(watch.id, watch.name);
  check::checkUrl(watch.url);
  // Both ends are allowed: 525600 is 365 days of 24 hours of 60 minutes.
  if (watch.intervalMinutes < 1 || watch.intervalMinutes > 525600) {
    throw foundation::FormatError(QString::fromUtf8("Check interval must be between 1 minute and 1 year."));
  }
  // A price of 0 passes. NaN is neither below 0 nor above it, so the finiteness test is what stops
  // it.
  if (watch.targetPrice && (!std::isfinite(*watch.targetPrice) || *watch.targetPrice < 0)) {
    throw foundation::FormatError(QString::fromUtf8("Enter a valid target price."));
  }
}

void checkReminderSettings(const AutomationReminder& reminder) {
  check::checkIdentity(reminder.id, reminder.title);
  if (reminder.url) check::checkUrl(*reminder.url);
}

void checkHandoff(const AutomationHandoff& handoff) {
  check::checkIdentity(handoff.id, handoff.name);
  // An empty handoff is refused as well as one that is too long; exactly 100 tabs still pass.
  if (handoff.tabs.isEmpty() || handoff.tabs.size() > kMaxHandoffTabs) {
    throw foundation::FormatError(QString::fromUtf8("Save between 1 and 100 public tabs."));
  }
  for (const AutomationHandoffTab& tab : handoff.tabs) {
    check::checkUrl(tab.url);
    // As with the target price, NaN would slip past the comparison with 0 alone.
    if (!std::isfinite(tab.scrollY) || tab.scrollY < 0) {
      throw foundation::FormatError(QString::fromUtf8("Invalid scroll position."));
    }
  }
}

}  // namespace

// Starts no read: the lists stay empty until load, loadPublic or the first edit.
BrowserAutomationStore::BrowserAutomationStore(foundation::PreferenceStore::Source preferences,
                                               std::shared_ptr<foundation::SecureStorage> secureStorage)
    : preferences_(std::move(preferences)), secure_(std::move(secureStorage)) {}

// The reference stays valid and unchanged after later edits, because they replace the stored
// object. To see newer data, ask again.
AutomationRef<AutomationWatch> BrowserAutomationStore::watch(const QString& id) const {
  return find(watches_, id);
}

AutomationRef<AutomationResearchTask> BrowserAutomationStore::researchTask(const QString& id) const {
  return find(researchTasks_, id);
}

AutomationRef<AutomationWorkflow> BrowserAutomationStore::workflow(const QString& id) const {
  return find(workflows_, id);
}

AutomationRef<AutomationCollection> BrowserAutomationStore::collection(const QString& id) const {
  return find(collections_, id);
}

// When several names match, the workflow nearest the front of the list wins; a save moves a
// workflow to the end, so that is the one saved less recently.
AutomationRef<AutomationWorkflow> BrowserAutomationStore::findWorkflowByName(const QString& name) const {
  const QString wanted = name.trimmed().toLower();
  for (const AutomationRef<AutomationWorkflow>& workflow : workflows_) {
    if (workflow->name.trimmed().toLower() == wanted) return workflow;
  }
  return nullptr;
}

// True when the private part is unread and either has not failed yet, failed at least a minute
// ago, or failed at a time that now lies in the future. After a failure at 10:00:00, 10:00:30
// gives false and 10:01:00 gives true. If the clock is set back to 09:00:00, the last test gives
// true at once; without it the keyring would stay unasked for over an hour.
bool BrowserAutomationStore::privateReadDue() const {
  if (privateRead_) return false;
  return !privateFailedAt_ || foundation::currentClock().now() - *privateFailedAt_ >= kPrivateRetry ||
         foundation::currentClock().now() < *privateFailedAt_;
}

QCoro::Task<> BrowserAutomationStore::load() { co_await readDue(true); }

QCoro::Task<> BrowserAutomationStore::loadPublic() { co_await readDue(false); }

QCoro::Task<> BrowserAutomationStore::readDue(bool withPrivate) {
  // Keeps the store alive across the waits below, even if the caller lets go of it.
  const auto self = shared_from_this();
  // A read under way is shared when it covers the parts wanted; a public-only one is waited for first.
  while (pendingLoad_ && !pendingLoad_->isDone()) {
    // A copy, because another caller may put a new read into pendingLoad_ while this one waits.
    const foundation::async::SharedTask<> pending = *pendingLoad_;
    // Worked out before the wait, since pendingLoadsPrivate_ may describe a newer read afterwards.
    // A public-only caller is covered by either kind of read, but then also waits for the private
    // half. A caller not covered goes round the loop again, so if several were waiting, the first
    // starts the fuller read and the others join it.
    const bool covers = pendingLoadsPrivate_ || !withPrivate;
    co_await pending.wait();
    if (covers) co_return;
  }
  // With the public part read, a private part that failed less than a minute ago counts as nothing
  // to do, so load returns and privateError_ still tells why.
  if (publicRead_ && !(withPrivate && privateReadDue())) co_return;
  // Has to describe the read that goes into pendingLoad_, as later callers decide by it whether to
  // share that read.
  pendingLoadsPrivate_ = withPrivate;
  pendingLoad_.emplace(readParts(withPrivate));
  const foundation::async::SharedTask<> pending = *pendingLoad_;
  co_await pending.wait();
}

// Reads the public part first, so its records are already in memory while the keyring is being
// asked, though listeners hear only once both are finished. Both readers catch their failures, so
// notify also runs after a failed read and listeners can pick up the error.
QCoro::Task<> BrowserAutomationStore::readParts(bool withPrivate) {
  const auto self = shared_from_this();
  if (!publicRead_) co_await readPublic();
  if (withPrivate && privateReadDue()) co_await readPrivate();
  notify();
}

// Sets publicRead_ only after everything was assigned, so an exception on the way leaves the part
// unread and closed to edits. There is no waiting time as for the private part: the next load
// tries again at once.
QCoro::Task<> BrowserAutomationStore::readPublic() {
  try {
    foundation::PreferenceStore* store = co_await openPreferences();
    const QString key = QString::fromLatin1(kPublicKey);
    const std::optional<QString> text = store->getString(key);
    // A value of another type under the key is damaged data, not "nothing saved": keep it unread so no
    // edit overwrites it.
    if (!text && store->contains(key)) throw foundation::FormatError(QString::fromUtf8(kPublicReadFailure));
    // Validation is on here, so a single stored research task that fails its check makes the whole
    // public part count as unread.
    assignPublic(documentOf(text, "Unsupported automation storage version."), true);
    untoldFailures_ = readUntoldFailures(store->getString(QString::fromLatin1(kUntoldFailuresKey)));
    publicRead_ = true;
    publicError_.reset();
  } catch (const std::exception&) {
    publicError_ = QString::fromUtf8(kPublicReadFailure);
  }
}

// Any failure, from the storage or from the document, takes the same path and starts the retry
// delay.
QCoro::Task<> BrowserAutomationStore::readPrivate() {
  try {
    const std::optional<QString> text = co_await secure_.read();
    assignPrivate(documentOf(text, "Unsupported private storage version."));
    privateRead_ = true;
    privateError_.reset();
    privateFailedAt_.reset();
  } catch (const std::exception&) {
    privateError_ = QString::fromUtf8(kPrivateReadFailure);
    // Taken after the attempt ended, so time spent waiting for the keyring does not count towards
    // the minute.
    privateFailedAt_ = foundation::currentClock().now();
  }
}

// Used for loading and for rollback. Rollback passes validate as false: the snapshot was made from
// lists already in memory, and a check throwing there would replace the error that caused the
// rollback.
void BrowserAutomationStore::assignPublic(const Json& document, bool validate) {
  watches_ = readList<AutomationWatch>(document, "watches");
  reminders_ = readList<AutomationReminder>(document, "reminders");
  researchTasks_ = readList<AutomationResearchTask>(document, "researchTasks");
  if (validate) {
    // Runs after the assignment, so when a check throws, researchTasks_ already holds the new list
    // while the lists below keep their former contents.
    for (const AutomationRef<AutomationResearchTask>& task : researchTasks_) check::checkResearchTask(*task);
  }
  workflows_ = readList<AutomationWorkflow>(document, "workflows");
  collections_ = readList<AutomationCollection>(document, "collections");
  snippets_ = readList<AutomationSnippet>(document, "snippets");
  handoffs_ = readList<AutomationHandoff>(document, "handoffs");
}

void BrowserAutomationStore::assignPrivate(const Json& document) {
  profiles_ = readList<AutomationProfile>(document, "profiles");
  drafts_ = readList<AutomationFormDraft>(document, "drafts");
}

// Serves both as the stored text and as the rollback snapshot, so its keys must match those in
// assignPublic. A list missing here would be lost on the next save and emptied by a failed edit.
// The document is built from the members alone, so other keys in the stored text are gone after
// the first write.
Json BrowserAutomationStore::publicDocument() const {
  Json document = Json::object();
  document["version"] = 1;
  document["watches"] = writeList(watches_);
  document["reminders"] = writeList(reminders_);
  document["researchTasks"] = writeList(researchTasks_);
  document["workflows"] = writeList(workflows_);
  document["collections"] = writeList(collections_);
  document["snippets"] = writeList(snippets_);
  document["handoffs"] = writeList(handoffs_);
  return document;
}

// Must match assignPrivate in the same way. The version is the one documentOf accepts.
Json BrowserAutomationStore::privateDocument() const {
  Json document = Json::object();
  document["version"] = 1;
  document["profiles"] = writeList(profiles_);
  document["drafts"] = writeList(drafts_);
  return document;
}

// Neither closure runs at the call but when the edit's turn comes, so both see the result of the
// edits queued before. The captured self is also what keeps the plain this in the callers'
// closures valid until then.
QCoro::Task<bool> BrowserAutomationStore::edit(Part part, std::function<void()> change,
                                               std::function<bool()> condition) {
  // No coroutine here: g++ 12 may destroy a closure that is a temporary of a co_await expression twice.
  return chain_.enqueue([self = shared_from_this(), part, change = std::move(change),
                         condition = std::move(condition)]() mutable {
    return self->runEdit(part, std::move(change), std::move(condition));
  });
}

QCoro::Task<bool> BrowserAutomationStore::runEdit(Part part, std::function<void()> change,
                                                  std::function<bool()> condition) {
  const auto self = shared_from_this();
  const bool secure = part == Part::privateRecords;
  if (secure) {
    // Reads an unread public part as well, but only the outcome of the private read decides
    // whether this edit goes on.
    co_await load();
  } else {
    co_await loadPublic();
  }
  // Refusing here protects the stored document: writing from lists that were never filled would
  // replace it with a nearly empty one. Within a minute of a failed keyring read, a private edit
  // ends here without asking the keyring again.
  if (!(secure ? privateRead_ : publicRead_)) {
    throw foundation::StateError(
        (secure ? privateError_ : publicError_)
            .value_or(QString::fromUtf8(secure ? kPrivateReadFailure : kPublicReadFailure)));
  }
  // Nothing is awaited between this test and change, so the record tested is the one that gets
  // replaced. A false result skips the write and the notification.
  if (condition && !condition()) co_return false;
  // Taken before change and held as JSON, so the rollback does not depend on which lists the
  // closure touched.
  const Json snapshot = secure ? privateDocument() : publicDocument();
  try {
    change();
    // Readers already see the change while this write is under way; if it fails, they see the old
    // values again.
    co_await write(part);
  } catch (...) {
    // New records from the snapshot: a compare-and-set against a record read before this edit fails.
    if (secure) {
      assignPrivate(snapshot);
    } else {
      assignPublic(snapshot, false);
    }
    // Passes the original error on to whoever awaits the edit.
    throw;
  }
  notify();
  co_return true;
}

// Writes the whole part each time, not just the changed record.
QCoro::Task<> BrowserAutomationStore::write(Part part) {
  if (part == Part::privateRecords) {
    co_await secure_.write(foundation::dumpJson(privateDocument()));
    co_return;
  }
  // The text is fixed before the first wait, so it holds the state right after this edit's change.
  const QString text = foundation::dumpJson(publicDocument());
  foundation::PreferenceStore* store = co_await openPreferences();
  const QString key = QString::fromLatin1(kPublicKey);
  const bool saved = co_await store->setString(key, text);
  // A refused write reports false instead of throwing; turning it into an exception is what makes
  // runEdit roll back.
  if (!saved) {
    throw foundation::StateError(QString::fromUtf8("The automation records could not be saved."));
  }
}

// Appends without looking for an equal entry, which keeps the list in order of arrival;
// removeUntoldFailure relies on duplicates being possible.
QCoro::Task<> BrowserAutomationStore::addUntoldFailure(UntoldFailure failure) {
  return changeUntoldFailures([this, failure] { untoldFailures_.append(failure); });
}

QCoro::Task<> BrowserAutomationStore::removeUntoldFailure(UntoldFailure failure) {
  // One entry only: two notes of the same failure (a stop and the attempt it stopped) leave one to tell.
  return changeUntoldFailures([this, failure] {
    const auto found =
        std::find_if(untoldFailures_.begin(), untoldFailures_.end(),
                     [&failure](const UntoldFailure& untold) { return sameFailure(untold, failure); });
    // When no entry matches, the list stays as it is but is still written.
    if (found != untoldFailures_.end()) untoldFailures_.erase(found);
  });
}

QCoro::Task<> BrowserAutomationStore::changeUntoldFailures(std::function<void()> change) {
  // No coroutine here: g++ 12 may destroy a closure that is a temporary of a co_await expression twice.
  return chain_.enqueue([self = shared_from_this(), change = std::move(change)]() mutable {
    return self->runUntoldChange(std::move(change));
  });
}

// Differs from runEdit in that a failed write is not rolled back: the change stays in memory for
// this session and only the stored list lags behind. Listeners are not called.
QCoro::Task<> BrowserAutomationStore::runUntoldChange(std::function<void()> change) {
  const auto self = shared_from_this();
  try {
    co_await loadPublic();
    // Read with the records: while they cannot be read, the stored list is kept as it is.
    if (!publicRead_) co_return;
    // Runs only after the load, because readPublic assigns untoldFailures_ anew and would wipe out
    // an entry added earlier.
    change();
    foundation::PreferenceStore* store = co_await openPreferences();
    const bool saved = co_await store->setString(QString::fromLatin1(kUntoldFailuresKey),
                                                 foundation::dumpJson(untoldFailuresJson(untoldFailures_)));
    if (!saved) qWarning() << "The research failures not told yet could not be saved.";
  } catch (const std::exception& error) {
    qWarning() << "The research failures not told yet could not be saved:" << error.what();
  }
}

// A store made with an empty source uses the shared preference instance.
QCoro::Task<foundation::PreferenceStore*> BrowserAutomationStore::openPreferences() const {
  QCoro::Task<foundation::PreferenceStore*> opening =
      preferences_ ? preferences_() : foundation::PreferenceStore::instance();
  co_return co_await std::move(opening);
}

void BrowserAutomationStore::notify() {
  // Iterates over a copy, so a listener may subscribe or unsubscribe while it is being called. One
  // removed during a round may still be called in that round; one added waits for the next.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener();
}

foundation::Subscription BrowserAutomationStore::listen(std::function<void()> listener) {
  // Ids only count up, so a late unsubscribe cannot hit another listener.
  const quint64 id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  // The weak pointer lets a subscription outlive the store and keeps it from holding the store
  // alive.
  return foundation::Subscription([weak = weak_from_this(), id] {
    if (const auto self = weak.lock()) self->listeners_.erase(id);
  });
}

// Adds the watch or replaces the one with its id. The check runs inside the edit, so bad settings
// surface when the task is awaited, not at the call.
QCoro::Task<> BrowserAutomationStore::saveWatch(AutomationWatch watch) {
  return finished(edit(Part::publicRecords, [this, watch = std::move(watch)] {
    checkWatchSettings(watch);
    watches_ = upsert(watches_, watch);
  }));
}

QCoro::Task<> BrowserAutomationStore::saveReminder(AutomationReminder reminder) {
  return finished(edit(Part::publicRecords, [this, reminder = std::move(reminder)] {
    checkReminderSettings(reminder);
    reminders_ = upsert(reminders_, reminder);
  }));
}

QCoro::Task<bool> BrowserAutomationStore::replaceWatch(
    AutomationWatch watch, std::function<bool(const AutomationWatch& stored)> stillCurrent) {
  // Copied before the first closure moves watch away, since the second closure still needs the id.
  const QString id = watch.id;
  return edit(
      Part::publicRecords,
      [this, watch = std::move(watch)] {
        checkWatchSettings(watch);
        watches_ = upsert(watches_, watch);
      },
      [this, id, stillCurrent = std::move(stillCurrent)] {
        // If a delete was queued earlier, nothing is found here and the edit ends with false
        // instead of adding the watch again.
        const AutomationRef<AutomationWatch> stored = find(watches_, id);
        return stored && (!stillCurrent || stillCurrent(*stored));
      });
}

QCoro::Task<bool> BrowserAutomationStore::replaceReminder(
    AutomationReminder reminder, std::function<bool(const AutomationReminder& stored)> stillCurrent) {
  // Copied ahead of the move for the same reason as in replaceWatch.
  const QString id = reminder.id;
  return edit(
      Part::publicRecords,
      [this, reminder = std::move(reminder)] {
        checkReminderSettings(reminder);
        reminders_ = upsert(reminders_, reminder);
      },
      [this, id, stillCurrent = std::move(stillCurrent)] {
        const AutomationRef<AutomationReminder> stored = find(reminders_, id);
        return stored && (!stillCurrent || stillCurrent(*stored));
      });
}

// Also writes and notifies when no watch has that id.
QCoro::Task<> BrowserAutomationStore::deleteWatch(QString id) {
  return finished(edit(Part::publicRecords, [this, id] { watches_ = without(watches_, id); }));
}

QCoro::Task<> BrowserAutomationStore::deleteReminder(QString id) {
  return finished(edit(Part::publicRecords, [this, id] { reminders_ = without(reminders_, id); }));
}

QCoro::Task<> BrowserAutomationStore::saveResearchTask(AutomationResearchTask task) {
  return finished(edit(Part::publicRecords, [this, task = std::move(task)] {
    check::checkResearchTask(task);
    researchTasks_ = upsert(researchTasks_, task);
  }));
}

QCoro::Task<> BrowserAutomationStore::deleteResearchTask(QString id) {
  return finished(edit(Part::publicRecords, [this, id] { researchTasks_ = without(researchTasks_, id); }));
}

// Builds on the record as stored when the turn comes. The paused copy is a new object, so an
// updateResearchTaskIfCurrent that still expects the earlier record returns false and cannot undo
// the cancellation.
QCoro::Task<> BrowserAutomationStore::cancelResearchTask(QString id) {
  return finished(edit(Part::publicRecords, [this, id] {
    const AutomationRef<AutomationResearchTask> task = find(researchTasks_, id);
    if (!task) return;
    AutomationResearchTaskChanges changes;
    changes.lastError = QString::fromUtf8("Cancelled. Choose a new time to run this task.");
    researchTasks_ = upsert(researchTasks_, task->copyWith(AutomationStatus::paused, changes));
  }));
}

// Compares pointers, not contents: if the task was saved again in between, even with equal values,
// the result is false. The closure holds expected, so the old object stays alive and its address
// cannot be reused by a newer record. Being no coroutine, the method throws on differing ids
// directly at the call.
QCoro::Task<bool> BrowserAutomationStore::updateResearchTaskIfCurrent(
    AutomationRef<AutomationResearchTask> expected, AutomationResearchTask next) {
  if (!expected || expected->id != next.id) throw std::invalid_argument("Research task IDs must match.");
  return edit(
      Part::publicRecords,
      [this, next = std::move(next)] {
        check::checkResearchTask(next);
        researchTasks_ = upsert(researchTasks_, next);
      },
      [this, expected] { return find(researchTasks_, expected->id) == expected; });
}

QCoro::Task<> BrowserAutomationStore::saveWorkflow(AutomationWorkflow workflow) {
  return finished(edit(Part::publicRecords, [this, workflow = std::move(workflow)] {
    check::checkWorkflow(workflow);
    workflows_ = upsert(workflows_, workflow);
  }));
}

// Follows the same pointer rule as updateResearchTaskIfCurrent. A reference obtained before a
// failed public edit is outdated too, since the rollback recreates every public record.
QCoro::Task<bool> BrowserAutomationStore::updateWorkflowIfCurrent(AutomationRef<AutomationWorkflow> expected,
                                                                  AutomationWorkflow next) {
  if (!expected || expected->id != next.id) throw std::invalid_argument("Workflow IDs must match.");
  return edit(
      Part::publicRecords,
      [this, next = std::move(next)] {
        check::checkWorkflow(next);
        workflows_ = upsert(workflows_, next);
      },
      [this, expected] { return find(workflows_, expected->id) == expected; });
}

QCoro::Task<AutomationRef<AutomationWorkflow>> BrowserAutomationStore::saveRequestWorkflow(QString name,
                                                                                           QString request,
                                                                                           QString url) {
  const auto self = shared_from_this();
  // The search by name looks at memory only, so it needs the records loaded. This wait does not
  // report a failed read; saveWorkflow below does.
  co_await loadPublic();
  const AutomationRef<AutomationWorkflow> existing = findWorkflowByName(name);
  AutomationWorkflowStep step;
  step.id = newAutomationId();
  step.label = QStringLiteral("Run saved request");
  step.action = AutomationWorkflowAction::aiRequest;
  step.url = url;
  step.request = request.trimmed();
  AutomationWorkflow saved;
  // Reusing the id makes upsert replace the old workflow. With a stored "daily", the name " Daily
  // " finds it, keeps its id and stores the name as "Daily".
  saved.id = existing ? existing->id : newAutomationId();
  saved.name = name.trimmed();
  saved.steps = {step};
  saved.request = request.trimmed();
  co_await saveWorkflow(saved);
  // Returns the stored object, not the local copy, so it can be passed as expected to
  // updateWorkflowIfCurrent. It is null if the workflow is no longer there by now.
  co_return workflow(saved.id);
}

QCoro::Task<> BrowserAutomationStore::saveCollection(AutomationCollection collection) {
  return finished(edit(Part::publicRecords, [this, collection = std::move(collection)] {
    check::checkIdentity(collection.id, collection.name);
    // One bad address refuses the whole collection, as this runs before the list is touched.
    for (const AutomationCollectionItem& item : collection.items) check::checkUrl(item.url);
    collections_ = upsert(collections_, collection);
  }));
}

// Reads the collection inside the edit, so two additions queued together both end up in it. An
// item with a known id is replaced and moves to the end: adding b to a, b, c gives a, c, b.
QCoro::Task<> BrowserAutomationStore::addCollectionItem(QString collectionId, AutomationCollectionItem item) {
  return finished(edit(Part::publicRecords, [this, collectionId, item = std::move(item)] {
    check::checkUrl(item.url);
    const AutomationRef<AutomationCollection> collection = find(collections_, collectionId);
    if (!collection) throw foundation::StateError(QString::fromUtf8("Collection no longer exists."));
    QList<AutomationCollectionItem> items;
    for (const AutomationCollectionItem& existing : collection->items) {
      if (existing.id != item.id) items.append(existing);
    }
    items.append(item);
    AutomationCollection changed = collection->copyWith(std::move(items));
    // upsert removes the old collection by id, so with any other id both versions would be kept.
    changed.id = collectionId;
    collections_ = upsert(collections_, std::move(changed));
  }));
}

QCoro::Task<> BrowserAutomationStore::saveSnippet(AutomationSnippet snippet) {
  return finished(edit(Part::publicRecords, [this, snippet = std::move(snippet)] {
    check::checkIdentity(snippet.id, snippet.name);
    // The source address is optional and is checked only when present.
    if (snippet.sourceUrl) check::checkUrl(*snippet.sourceUrl);
    snippets_ = upsert(snippets_, snippet);
  }));
}

QCoro::Task<> BrowserAutomationStore::saveHandoff(AutomationHandoff handoff) {
  return finished(edit(Part::publicRecords, [this, handoff = std::move(handoff)] {
    checkHandoff(handoff);
    handoffs_ = upsert(handoffs_, handoff);
  }));
}

QCoro::Task<> BrowserAutomationStore::saveProfile(AutomationProfile profile) {
  return finished(edit(Part::privateRecords, [this, profile = std::move(profile)] {
    check::checkIdentity(profile.id, profile.name);
    // The round trip through JSON puts the profile through the same parsing as one read from
    // storage, and the result, not the argument, is what gets stored.
    AutomationProfile safe = AutomationProfile::fromJson(profile.toJson());
    // Tested after the round trip, so a profile that had fields but lost them all is refused
    // instead of being stored empty.
    if (safe.fields.isEmpty())
      throw foundation::FormatError(QString::fromUtf8("No safe profile fields to save."));
    profiles_ = upsert(profiles_, std::move(safe));
  }));
}

QCoro::Task<> BrowserAutomationStore::saveDraft(AutomationFormDraft draft) {
  return finished(edit(Part::privateRecords, [this, draft = std::move(draft)] {
    check::checkIdentity(draft.id, draft.name);
    check::checkUrl(draft.url);
    // Treated like a profile: parsed back from its own JSON, then refused if no field is left.
    AutomationFormDraft safe = AutomationFormDraft::fromJson(draft.toJson());
    if (safe.fields.isEmpty())
      throw foundation::FormatError(QString::fromUtf8("No safe form fields to save."));
    drafts_ = upsert(drafts_, std::move(safe));
  }));
}

// Being a private edit, even a removal needs the keyring to have been read and fails while it
// cannot be.
QCoro::Task<> BrowserAutomationStore::deleteProfile(QString id) {
  return finished(edit(Part::privateRecords, [this, id] { profiles_ = without(profiles_, id); }));
}

QCoro::Task<> BrowserAutomationStore::deleteDraft(QString id) {
  return finished(edit(Part::privateRecords, [this, id] { drafts_ = without(drafts_, id); }));
}

// Only constructs the store and does not load it, so whoever needs records has to await load or
// loadPublic first.
const foundation::Provider<std::shared_ptr<BrowserAutomationStore>> browserAutomationStoreProvider(
    QStringLiteral("browserAutomationStoreProvider"), [](foundation::Ref& ref) {
      return std::make_shared<BrowserAutomationStore>(ref.read(app::preferenceSourceProvider),
                                                      ref.read(app::secureStorageProvider));
    });

}  // namespace varnel::services
