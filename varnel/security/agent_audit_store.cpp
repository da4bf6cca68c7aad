#include "varnel/security/agent_audit_store.h"

#include "foundation/async/write_chain.h"
#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/app/preference_source_provider.h"

#include <algorithm>
#include <chrono>

namespace varnel::security {

struct AgentAuditState {
  foundation::PreferenceStore::Source source;
  const foundation::Clock* clock = nullptr;
  foundation::async::WriteChain chain;
};

namespace {

using foundation::Json;
using State = std::shared_ptr<AgentAuditState>;

constexpr int kDefaultRetention = 7;
// Ten years: a damaged stored value cannot push the cut-off out of range.
constexpr qint64 kLongestRetention = 3650;

QCoro::Task<foundation::PreferenceStore*> open(State state) {
  QCoro::Task<foundation::PreferenceStore*> opening =
      state->source ? state->source() : foundation::PreferenceStore::instance();
  co_return co_await std::move(opening);
}

int storedRetention(const foundation::PreferenceStore& store) {
  const qint64 days =
      store.getInt(QString::fromLatin1(AgentAuditStore::kRetentionKey)).value_or(kDefaultRetention);
  return static_cast<int>(std::clamp<qint64>(days, 0, kLongestRetention));
}

QString atText(const Json& record) {
  const auto at = record.find("at");
  if (at == record.end()) return {};
  return at->is_string() ? foundation::toQString(*at) : foundation::dumpJson(*at);
}

// The stored records younger than the retention, oldest first; a log that cannot be read counts as empty.
QList<Json> retained(const foundation::PreferenceStore& store, const foundation::Time& now) {
  const int days = storedRetention(store);
  if (days == 0) return {};
  const foundation::Time cutoff = now - std::chrono::hours(24 * days);
  Json decoded;
  try {
    decoded = foundation::parseJson(
        store.getString(QString::fromLatin1(AgentAuditStore::kLogKey)).value_or(QStringLiteral("[]")));
  } catch (const foundation::FormatError&) {
    return {};
  }
  if (!decoded.is_array()) return {};
  QList<Json> kept;
  for (const Json& item : decoded) {
    if (!item.is_object()) continue;
    const std::optional<foundation::Time> at = foundation::Time::tryParse(atText(item));
    if (at && *at > cutoff) kept.append(item);
  }
  if (kept.size() > AgentAuditStore::kMaxRecords) kept = kept.mid(kept.size() - AgentAuditStore::kMaxRecords);
  return kept;
}

QCoro::Task<bool> writeLog(foundation::PreferenceStore* store, const QList<Json>& records) {
  Json list = Json::array();
  for (const Json& record : records) list.push_back(record);
  const QString key = QString::fromLatin1(AgentAuditStore::kLogKey);
  QCoro::Task<bool> written = store->setString(key, foundation::dumpJson(list));
  co_return co_await std::move(written);
}

QCoro::Task<bool> removeLog(foundation::PreferenceStore* store) {
  const QString key = QString::fromLatin1(AgentAuditStore::kLogKey);
  if (!store->contains(key)) co_return true;
  QCoro::Task<bool> removed = store->remove(key);
  co_return co_await std::move(removed);
}

QString checkedWord(const QString& text) {
  static const foundation::Regex word(QStringLiteral("^[a-zA-Z_]{1,64}$"));
  return word.test(text) ? text : QStringLiteral("unknown");
}

QCoro::Task<> appendRecord(State state, Json record) {
  foundation::PreferenceStore* store = co_await open(state);
  if (storedRetention(*store) == 0) co_return;
  QList<Json> records = retained(*store, state->clock->now());
  records.append(std::move(record));
  if (records.size() > AgentAuditStore::kMaxRecords) records.removeFirst();
  if (!co_await writeLog(store, records)) {
    throw foundation::StateError(QStringLiteral("The agent safety record could not be saved."));
  }
}

QCoro::Task<QList<Json>> listRecords(State state) {
  foundation::PreferenceStore* store = co_await open(state);
  const QList<Json> records = retained(*store, state->clock->now());
  bool written = false;
  if (records.isEmpty()) {
    written = co_await removeLog(store);
  } else {
    written = co_await writeLog(store, records);
  }
  if (!written) throw foundation::StateError(QStringLiteral("Audit retention could not be applied."));
  co_return records;
}

QCoro::Task<> storeRetention(State state, int days) {
  foundation::PreferenceStore* store = co_await open(state);
  const QString key = QString::fromLatin1(AgentAuditStore::kRetentionKey);
  bool written = co_await store->setInt(key, days);
  if (written && days == 0) {
    written = co_await removeLog(store);
  } else if (written) {
    const QList<Json> records = retained(*store, state->clock->now());
    written = co_await writeLog(store, records);
  }
  if (!written) throw foundation::StateError(QStringLiteral("Audit retention could not be applied."));
}

QCoro::Task<> removeAll(State state) {
  foundation::PreferenceStore* store = co_await open(state);
  if (!co_await removeLog(store)) {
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
  entry["at"] = foundation::jsonString(state_->clock->now().toUtc().toIso8601());
  entry["tool"] = foundation::jsonString(checkedWord(tool));
  entry["decision"] = foundation::jsonString(checkedWord(decision));
  entry["category"] = foundation::jsonString(checkedWord(category));
  entry["confirmed"] = confirmed;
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
  foundation::PreferenceStore* store = co_await open(state);
  co_return storedRetention(*store);
}

QCoro::Task<> AgentAuditStore::setRetention(int days) {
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
