#pragma once

#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::security {

// What the store and its queued operations share (defined with the store's code).
struct AgentAuditState;

// The agent's safety records in the preference file: what each action was checked for, approved and
// how it ended, for the privacy center to list and clear. Records older than the user's retention
// choice (0, 7 or 30 days) are dropped whenever the log is touched; at most 500 are kept.
//
// Recording, listing, changing the retention and clearing run one at a time in call order, so their
// read-modify-write cycles never interleave; each caller gets only its own outcome.
class AgentAuditStore {
 public:
  static constexpr char kLogKey[] = "varnel_agent_audit_v1";
  static constexpr char kRetentionKey[] = "varnel_agent_audit_retention_days_v1";
  static constexpr int kMaxRecords = 500;

  AgentAuditStore(foundation::PreferenceStore::Source source, const foundation::Clock& clock);

  // Appends one record. A text that is not 1 to 64 ASCII letters or underscores is stored as "unknown";
  // `success` is null while the outcome is open. Nothing is written with a retention of 0. Raises
  // StateError "The agent safety record could not be saved." when the store refuses.
  QCoro::Task<> record(QString tool, QString decision, QString category, bool confirmed,
                       std::optional<bool> success);
  // The retained records, oldest first; the pruned list is written back (the key removed when none
  // remain). Raises StateError "Audit retention could not be applied." when that write is refused.
  QCoro::Task<QList<foundation::Json>> events();
  // The stored retention in days, 7 when none is stored.
  QCoro::Task<int> retentionDays();
  // Raises FormatError "Supported retention: 0, 7, 30 days." for other values and changes nothing.
  QCoro::Task<> setRetention(int days);
  // Removes the log; the retention stays.
  QCoro::Task<> clear();

 private:
  std::shared_ptr<AgentAuditState> state_;
};

extern const foundation::Provider<std::shared_ptr<AgentAuditStore>> agentAuditStoreProvider;

}  // namespace varnel::security
