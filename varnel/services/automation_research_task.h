#pragma once

#include "foundation/json.h"
#include "foundation/time.h"
#include "varnel/services/automation_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::services {

// What one attempt of a research task changes. An absent field keeps its value; a clear flag wins over
// its field and leaves it empty.
struct AutomationResearchTaskChanges {
  std::optional<QString> executionToken{};
  std::optional<foundation::Time> startedAt{};
  std::optional<foundation::Time> completedAt{};
  std::optional<QString> output{};
  std::optional<QString> lastError{};
  std::optional<QStringList> sources{};

  bool clearExecutionToken = false;
  bool clearStartedAt = false;
  bool clearCompletedAt = false;
  bool clearOutput = false;
  bool clearLastError = false;
};

// A research request the agent runs at a set time. Its times are written in UTC, so a task keeps its
// moment when the computer's zone changes.
struct AutomationResearchTask {
  QString id{};
  QString title{};
  QString request{};
  foundation::Time dueAt{};
  // The page to start from.
  std::optional<QString> url{};
  AutomationStatus status = AutomationStatus::error;
  // The claim of the attempt that is running.
  std::optional<QString> executionToken{};
  std::optional<foundation::Time> startedAt{};
  std::optional<foundation::Time> completedAt{};
  // The saved answer.
  std::optional<QString> output{};
  // Source page URLs of the answer.
  QStringList sources{};
  std::optional<QString> lastError{};

  // The id, title, request, due time and start page are always copied unchanged.
  AutomationResearchTask copyWith(AutomationStatus newStatus,
                                  const AutomationResearchTaskChanges& changes = {}) const;

  foundation::Json toJson() const;
  static AutomationResearchTask fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
