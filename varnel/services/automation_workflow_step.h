#pragma once

#include "foundation/json.h"
#include "foundation/time.h"
#include "varnel/services/automation_enums.h"

#include <QString>

#include <optional>

namespace varnel::services {

// One step of a saved workflow.
struct AutomationWorkflowStep {
  QString id{};
  QString label{};
  AutomationWorkflowAction action = AutomationWorkflowAction::navigate;
  QString url{};
  // The page element the step reads.
  QString selector{};
  std::optional<QString> expectedText{};
  // The collection that receives the step's capture.
  std::optional<QString> collectionId{};
  // The form draft the step fills.
  std::optional<QString> draftId{};
  // The request of an aiRequest step.
  std::optional<QString> request{};
  std::optional<QString> output{};
  // The claim of the step's running attempt.
  std::optional<QString> executionToken{};
  std::optional<foundation::Time> startedAt{};
  std::optional<foundation::Time> completedAt{};

  // Marks an attempt as started at `at`. A step that already holds a claim keeps it, so a resumed run
  // continues the interrupted attempt instead of starting a second one.
  AutomationWorkflowStep started(const foundation::Time& at) const;

  foundation::Json toJson() const;
  static AutomationWorkflowStep fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
