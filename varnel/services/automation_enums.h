#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace varnel::services {

// Stored by their value names, exactly as spelled. The order is part of the format: a reader takes the
// first value whose name matches.
enum class AutomationStatus {
  idle,
  scheduled,
  checking,
  unchanged,
  changed,
  notified,
  error,
  paused,
  complete,
  invalidated,
};

enum class AutomationWatchKind { price, restock, availability, pageChange };

enum class AutomationWorkflowAction { navigate, observe, capture, fillDraft, aiRequest };

QString automationStatusName(AutomationStatus status);
QString automationWatchKindName(AutomationWatchKind kind);
QString automationWorkflowActionName(AutomationWorkflowAction action);

// The value with exactly that name (case matters), or nothing.
std::optional<AutomationStatus> automationStatusFromName(QStringView name);
std::optional<AutomationWatchKind> automationWatchKindFromName(QStringView name);
std::optional<AutomationWorkflowAction> automationWorkflowActionFromName(QStringView name);

}  // namespace varnel::services
