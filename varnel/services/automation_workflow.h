#pragma once

#include "foundation/json.h"
#include "foundation/time.h"
#include "varnel/services/automation_enums.h"
#include "varnel/services/automation_workflow_step.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace varnel::services {

// What a workflow run changes. The steps, checkpoint, run count and status cannot be cleared; the last
// run time and error can, and a clear flag wins over its field.
struct AutomationWorkflowChanges {
  std::optional<QList<AutomationWorkflowStep>> steps{};
  std::optional<qint64> nextStep{};
  std::optional<AutomationStatus> status{};
  std::optional<foundation::Time> lastRunAt{};
  std::optional<QString> lastError{};
  std::optional<qint64> runCount{};

  bool clearLastRunAt = false;
  bool clearLastError = false;
};

// A saved sequence of steps with its checkpoint.
struct AutomationWorkflow {
  QString id{};
  // The name by which the user and the agent refer to it.
  QString name{};
  QList<AutomationWorkflowStep> steps{};
  // The index of the next step to run.
  qint64 nextStep = 0;
  AutomationStatus status = AutomationStatus::idle;
  std::optional<foundation::Time> lastRunAt{};
  std::optional<QString> lastError{};
  // Completed runs.
  qint64 runCount = 0;
  // The saved request of a saved-request workflow.
  std::optional<QString> request{};

  // The id, name and request are always copied unchanged.
  AutomationWorkflow copyWith(const AutomationWorkflowChanges& changes) const;

  foundation::Json toJson() const;
  static AutomationWorkflow fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
