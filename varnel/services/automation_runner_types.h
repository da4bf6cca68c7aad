#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::services {

// What the runner asks the browser to show: a reminder that fell due, a watch that changed.
struct AutomationNotification {
  QString title;
  QString body;
};

// The answer of a scheduled research run and the pages it cites.
struct AutomationResearchResult {
  QString output;
  QStringList sources;
};

// What one workflow step gives back; `pause` ends the run after this step (the user acts next).
struct AutomationWorkflowStepResult {
  std::optional<QString> output;
  bool pause = false;
};

}  // namespace varnel::services
