#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::services {

// What the runner asks the browser to show: a reminder that fell due, a watch that changed, scheduled
// research that failed.
struct AutomationNotification {
  QString title;
  QString body;
  // A reminder or a failed research task stays on screen until the user dismisses or opens it; a watch's
  // change goes by.
  bool lasting = false;
  // The page a reminder refers to.
  std::optional<QString> url{};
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
