/*
 * Keeps a log of agent actions as one JSON text in the preference store, cut to the retention time
 * and to kMaxRecords. Recording, listing, changing the retention and clearing are queued on one
 * chain, because they await while they read and rewrite the same log. The shared AgentAuditState
 * carries the source, the clock, the chain and a decoded copy of the text; queued work holds it by
 * shared pointer, so it can outlive the store object. A write or removal that fails reaches the
 * awaiting caller as a StateError.
 */
#include "varnel/security/agent_audit_store.h"

#include "foundation/async/write_chain.h"
#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/app/preference_source_provider.h"

#include <algorithm>
#include <chrono>

namespace varnel::security {

namespace {

// `at` is empty when the record's time is missing or unreadable; retained() drops such records.
struct TimedRecord {
  std::optional<foundation::Time> at;
  foundation::Json record;
};

}  // namespace

struct AgentAuditState {
  foundation::PreferenceStore::Source source;
  // Not owned: the clock must outlive the state, which queued work may keep alive longer than the
  // store object.
  const foundation::Clock* clock = nullptr;
  foundation::async::WriteChain chain;
  // The stored log text last read or written, with its records decoded: a full log is long, and an
  // agent action writes up to three records.
  std::optional<QString> decodedText;
  QList<TimedRecord> decoded;
};

namespace {

using foundation::Json;
using State = std::shared_ptr<AgentAuditState>;

constexpr int kDefaultRetention = 7;
// Ten years: a damaged stored value cannot push the cut-off out of range.
constexpr qint64 kLongestRetention = 3650;

QCoro::Task<foundation::PreferenceStore*> open(State state) {
  // Without a source the PreferenceStore instance is used.
  QCoro::Task<foundation::PreferenceStore*> opening =
      state->source ? state->source() : foundation::PreferenceStore::instance();
  co_return co_await std::move(opening);
}

int storedRetention(const foundation::PreferenceStore& store) {
  const qint64 days =
      store.getInt(QString::fromLatin1(AgentAuditStore::kRetentionKey)).value_or(kDefaultRetention);
  // A stored -5 becomes 0, which means no log is kept, and 9999 becomes 3650.
  return static_cast<int>(std::clamp<qint64>(days, 0, kLongestRetention));
}

std::optional<foundation::Time> timeOf(const Json& record) {
  const auto at = record.find("at");
  if (at == record.end()) return std::nullopt;
  // A time that is not a string is tried as its JSON text, so a bare number goes through the same
  // parser.
  return foundation::Time::tryParse(at->is_string() ? foundation::toQString(*at) : foundation::dumpJson(*at));
}

// Every object of the stored log with its time; a log that cannot be read counts as empty.
QList<TimedRecord> decode(const QString& text) {
  Json list;
  try {
    list = foundation::parseJson(text);
  } catch (const foundation::FormatError&) {
    return {};
  }
  QList<TimedRecord> records;
  if (!list.is_array()) return records;
  for (Json& item : list) {
    // Braces evaluate left to right, so the time is read before the item is moved away.
    if (item.is_object()) records.append({timeOf(item), std::move(item)});
  }
  return records;
}

// The stored records younger than the retention, oldest first, at most 500.
QList<TimedRecord> retained(AgentAuditState& state, const foundation::PreferenceStore& store) {
  const int days = storedRetention(store);
  if (days == 0) return {};
  const QString text =
      store.getString(QString::fromLatin1(AgentAuditStore::kLogKey)).value_or(QStringLiteral("[]"));
  // Decodes again only when the text differs from the one behind `decoded`; on the first call
  // decodedText is empty, which differs from any text.
  if (state.decodedText != text) {
    state.decoded = decode(text);
    state.decodedText = text;
  }
  // With 7 days the cut-off lies 168 hours back, and a record exactly that old is dropped.
  const foundation::Time cutoff = state.clock->now() - std::chrono::hours(24 * days);
  QList<TimedRecord> kept;
  for (const TimedRecord& record : state.decoded) {
    if (record.at && *record.at > cutoff) kept.append(record);
  }
  // Takes the tail: of 503 records the first three go. This relies on new records being appended
  // last.
  if (kept.size() > AgentAuditStore::kMaxRecords) kept = kept.mid(kept.size() - AgentAuditStore::kMaxRecords);
  return kept;
}

QList<Json> recordsOf(const QList<TimedRecord>& timed) {
  QList<Json> records;
  records.reserve(timed.size());
  for (const TimedRecord& record : timed) records.append(record.record);
  return records;
}

// Both reference arguments must live until the task ends; the callers here await it while holding
// the records in a local.
QCoro::Task<bool> writeLog(AgentAuditState& state, foundation::PreferenceStore* store,
                           const QList<TimedRecord>& records) {
  Json list = Json::array();
  for (const TimedRecord& record : records) list.push_back(record.record);
  const QString text = foundation::dumpJson(list);
  // The store shows a written value at once, even when the disk then refuses it.
  state.decodedText = text;
  state.decoded = records;
  const QString key = QString::fromLatin1(AgentAuditStore::kLogKey);
  QCoro::Task<bool> written = store->setString(key, text);
  co_return co_await std::move(written);
}

QCoro::Task<bool> removeLog(foundation::PreferenceStore* store) {
  const QString key = QString::fromLatin1(AgentAuditStore::kLogKey);
  // Nothing to remove counts as success, so clearing an absent log does not throw.
  if (!store->contains(key)) co_return true;
  QCoro::Task<bool> removed = store->remove(key);
  co_return co_await std::move(removed);
}

// Only letters and underscores pass: open_tab is kept, while "open tab" or tab2 is logged as
// unknown, which keeps free text out of the log.
QString checkedWord(const QString& text) {
  static const foundation::Regex word(QStringLiteral("^[a-zA-Z_]{1,64}$"));
  return word.test(text) ? text : QStringLiteral("unknown");
}

QCoro::Task<> appendRecord(State state, Json record) {
  foundation::PreferenceStore* store = co_await open(state);
  // With a retention of 0 the action goes unrecorded, without an error.
  if (storedRetention(*store) == 0) co_return;
  QList<TimedRecord> records = retained(*state, *store);
  const std::optional<foundation::Time> at = timeOf(record);
  records.append({at, std::move(record)});
  // retained() returns at most kMaxRecords, so one append exceeds the limit by one at most and a
  // single removal is enough.
  if (records.size() > AgentAuditStore::kMaxRecords) records.removeFirst();
  const bool written = co_await writeLog(*state, store, records);
  if (!written) {
    throw foundation::StateError(QStringLiteral("The agent safety record could not be saved."));
  }
}

// Listing also writes the trimmed log back, so expired records leave the store and not just the
// answer. If that write fails it throws and returns no list.
QCoro::Task<QList<Json>> listRecords(State state) {
  foundation::PreferenceStore* store = co_await open(state);
  const QList<TimedRecord> records = retained(*state, *store);
  bool written = false;
  if (records.isEmpty()) {
    written = co_await removeLog(store);
  } else {
    written = co_await writeLog(*state, store, records);
  }
  if (!written) throw foundation::StateError(QStringLiteral("Audit retention could not be applied."));
  co_return recordsOf(records);
}

QCoro::Task<> storeRetention(State state, int days) {
  foundation::PreferenceStore* store = co_await open(state);
  const QString key = QString::fromLatin1(AgentAuditStore::kRetentionKey);
  // Stored before the log is trimmed, since retained() reads the number of days back from the
  // store.
  bool written = co_await store->setInt(key, days);
  // Zero days removes the whole key; other values rewrite the log, as an empty array when nothing
  // is left.
  if (written && days == 0) {
    written = co_await removeLog(store);
  } else if (written) {
    const QList<TimedRecord> records = retained(*state, *store);
    written = co_await writeLog(*state, store, records);
  }
  if (!written) throw foundation::StateError(QStringLiteral("Audit retention could not be applied."));
}

QCoro::Task<> removeAll(State state) {
  foundation::PreferenceStore* store = co_await open(state);
  const bool removed = co_await removeLog(store);
  if (!removed) {
    throw foundation::StateError(QStringLiteral("The agent safety records could not be cleared."));
  }
}

}  // namespace

AgentAuditStore::AgentAuditStore(foundation::PreferenceStore::Source source, const foundation::Clock& clock)
    : state_(std::make_shared<AgentAuditState>()) {
  state_->source = std::move(source);
  state_->clock = &clock;
}

// Operations are queued through named locals: g++ 12 may destroy a temporary of a co_await expression
// twice, which a lambda holding implicitly shared strings does not survive.
QCoro::Task<> AgentAuditStore::record(QString tool, QString decision, QString category, bool confirmed,
                                      std::optional<bool> success) {
  Json entry = Json::object();
  // Stamped before queueing, so a wait in the chain does not shift the recorded time.
  entry["at"] = foundation::jsonString(state_->clock->now().toUtc().toIso8601());
  entry["tool"] = foundation::jsonString(checkedWord(tool));
  entry["decision"] = foundation::jsonString(checkedWord(decision));
  entry["category"] = foundation::jsonString(checkedWord(category));
  entry["confirmed"] = confirmed;
  // A missing outcome is stored as null, distinct from false.
  entry["success"] = success ? Json(*success) : Json(nullptr);
  const State state = state_;
  auto write = [state, entry] { return appendRecord(state, entry); };
  QCoro::Task<> done = state->chain.enqueue(std::move(write));
  co_await std::move(done);
}

QCoro::Task<QList<Json>> AgentAuditStore::events() {
  const State state = state_;
  auto list = [state] { return listRecords(state); };
  QCoro::Task<QList<Json>> done = state->chain.enqueue(std::move(list));
  co_return co_await std::move(done);
}

QCoro::Task<int> AgentAuditStore::retentionDays() {
  const State state = state_;
  // Does not go through the chain, so a setRetention() still queued may not show yet.
  foundation::PreferenceStore* store = co_await open(state);
  co_return storedRetention(*store);
}

QCoro::Task<> AgentAuditStore::setRetention(int days) {
  // Checked before queueing, so an unsupported number leaves the stored retention and the log as
  // they were.
  if (days != 0 && days != 7 && days != 30) {
    throw foundation::FormatError(QStringLiteral("Supported retention: 0, 7, 30 days."));
  }
  const State state = state_;
  auto change = [state, days] { return storeRetention(state, days); };
  QCoro::Task<> done = state->chain.enqueue(std::move(change));
  co_await std::move(done);
}

QCoro::Task<> AgentAuditStore::clear() {
  const State state = state_;
  auto change = [state] { return removeAll(state); };
  QCoro::Task<> done = state->chain.enqueue(std::move(change));
  co_await std::move(done);
}

const foundation::Provider<std::shared_ptr<AgentAuditStore>> agentAuditStoreProvider(
    QStringLiteral("agentAuditStoreProvider"), [](foundation::Ref& ref) {
      return std::make_shared<AgentAuditStore>(ref.read(app::preferenceSourceProvider),
                                               foundation::currentClock());
    });

}  // namespace varnel::security
