#pragma once

#include "foundation/time.h"
#include "varnel_core/agent_action.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace varnel::agent {

// A one-time research run asked for at a time: "research laptop deals tomorrow at 9 am", "compare phones in 2
// hours", "research this page at 2026-12-14T09:00+05:30".
class ScheduledResearchForm {
 public:
  static constexpr int kMaxRequestLength = 2000;
  static constexpr int kMaxTitleLength = 160;
  static constexpr int kMaxPageLength = 2048;
  static constexpr qint64 kMaxRelativeCount = 525600;

  // Names research or a comparison together with a time.
  static bool matches(const QString& text);
  // The scheduleResearch action for a request with exactly one time after `now`, a task left once the time is
  // cut out and, when a page is named, a web address; nothing otherwise. Repeating requests are not one-time
  // runs and give nothing.
  static std::optional<AgentAction> parse(const QString& text, const std::optional<QString>& currentUrl,
                                          const foundation::Time& now, const QTimeZone& zone);
};

}  // namespace varnel::agent
