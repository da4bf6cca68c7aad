#pragma once

#include "foundation/json.h"
#include "foundation/time.h"
#include "varnel/services/automation_enums.h"

#include <QString>

#include <optional>

namespace varnel::services {

// A reminder shown once when it falls due.
struct AutomationReminder {
  QString id{};
  QString title{};
  // The page the reminder refers to.
  std::optional<QString> url{};
  // Written in the zone it has: the creators use local time.
  foundation::Time dueAt{};
  bool enabled = true;
  AutomationStatus status = AutomationStatus::scheduled;
  std::optional<foundation::Time> lastFiredAt{};
  std::optional<QString> lastError{};

  foundation::Json toJson() const;
  static AutomationReminder fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
