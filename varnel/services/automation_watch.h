#pragma once

#include "foundation/json.h"
#include "foundation/time.h"
#include "varnel/services/automation_enums.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace varnel::services {

// The results of one check to write into a watch. An absent field keeps its value; a clear flag wins
// over its field and leaves it empty.
struct AutomationWatchChanges {
  std::optional<foundation::Time> lastCheckedAt{};
  std::optional<foundation::Time> nextCheckAt{};
  std::optional<QString> lastValue{};
  std::optional<QString> lastFingerprint{};
  std::optional<QString> lastNotificationFingerprint{};
  std::optional<QString> lastError{};
  std::optional<double> observedPrice{};
  std::optional<bool> observedAvailable{};

  bool clearLastCheckedAt = false;
  bool clearNextCheckAt = false;
  bool clearLastValue = false;
  bool clearLastFingerprint = false;
  bool clearLastNotificationFingerprint = false;
  bool clearLastError = false;
  bool clearObservedPrice = false;
  bool clearObservedAvailable = false;
};

// A watched page: its settings (id to currency), then what the last check found.
struct AutomationWatch {
  QString id{};
  QString name{};
  QString url{};
  AutomationWatchKind kind = AutomationWatchKind::pageChange;
  // The page element the check reads; empty for the whole page.
  QString selector{};
  qint64 intervalMinutes = 60;
  // False while the watch is paused.
  bool enabled = true;
  std::optional<double> targetPrice{};
  std::optional<QString> expectedText{};
  std::optional<QString> currency{};
  AutomationStatus status = AutomationStatus::scheduled;
  std::optional<foundation::Time> lastCheckedAt{};
  std::optional<foundation::Time> nextCheckAt{};
  std::optional<QString> lastValue{};
  std::optional<QString> lastFingerprint{};
  std::optional<QString> lastNotificationFingerprint{};
  std::optional<QString> lastError{};
  std::optional<double> observedPrice{};
  std::optional<bool> observedAvailable{};

  // The settings are always copied unchanged.
  AutomationWatch copyWith(AutomationStatus newStatus, const AutomationWatchChanges& changes = {}) const;

  foundation::Json toJson() const;
  static AutomationWatch fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
