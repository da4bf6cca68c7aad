#pragma once

#include "foundation/json.h"
#include "varnel_core/ai_task_input.h"
#include "varnel_core/ai_task_plan_step.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace varnel {

// Where an agent task stands, in the order the assistant panel compares them: the first four are
// unfinished, the last three final. The stored form is the value's name.
enum class AiTaskStatus { planning, running, paused, waitingForUser, completed, failed, cancelled };

QString aiTaskStatusName(AiTaskStatus status);
std::optional<AiTaskStatus> aiTaskStatusFromName(QStringView name);
bool isUnfinishedAiTaskStatus(AiTaskStatus status);

// The progress of an agent task as the assistant turn answering it shows it: the plan, the updates, the
// status and the question the agent waits on.
struct AiTaskProgress {
  // Never empty in a stored record.
  QString taskId{};
  QList<AiTaskPlanStep> plan{};
  // Oldest first.
  QStringList updates{};
  AiTaskStatus status = AiTaskStatus::planning;
  // Present while the agent waits for the user.
  std::optional<AiTaskInput> pendingInput{};
  // A scheduled research task.
  bool researchOnly = false;
  // The task only saved something for later (a reminder, a watch, a schedule): its answer confirms that
  // and offers nothing to follow up on.
  bool savedOnly = false;

  bool isUnfinished() const { return isUnfinishedAiTaskStatus(status); }
  // The question is settled with the status: the copy waits on nothing.
  AiTaskProgress copyWith(AiTaskStatus newStatus) const;

  foundation::Json toMap() const;
  // Tolerant: nothing without a task id; unreadable plan steps, updates and inputs are skipped. A
  // stored task can no longer be running, so an unfinished or unknown status reads as cancelled.
  static std::optional<AiTaskProgress> fromMap(const foundation::Json& map);
};

}  // namespace varnel
