#pragma once

#include "foundation/json.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace varnel {

// Where one step of the agent's visible plan stands. The stored form is the value's name.
enum class AiTaskStepStatus { pending, active, completed, blocked };

QString aiTaskStepStatusName(AiTaskStepStatus status);
// An unknown name reads as pending.
AiTaskStepStatus aiTaskStepStatusFromName(QStringView name);

// One step of the plan an agent task shows in the assistant's answer.
struct AiTaskPlanStep {
  // Never empty.
  QString title{};
  AiTaskStepStatus status = AiTaskStepStatus::pending;

  foundation::Json toMap() const;
  // Nothing for a value that is not an object or has no title after trimming.
  static std::optional<AiTaskPlanStep> fromMap(const foundation::Json& map);
};

}  // namespace varnel
