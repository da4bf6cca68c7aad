#pragma once

#include "varnel_core/agent_action.h"

#include <QString>

#include <optional>

namespace varnel::agent {

// Requests to watch a page (a price, a restock, a change) or to run research later, recognised locally in
// English, Hinglish and Hindi. Negated requests ("don't remind me") are refused.
class ScheduleTaskIntent {
 public:
  static constexpr int kMaxTitleLength = 160;
  static constexpr int kWatchIntervalMinutes = 60;

  // The text asks to notify, remind, alert, watch, monitor or track, or to schedule research, and does not
  // say not to.
  static bool requested(const QString& text);
  // A createWatch action for the named page (else the current one) or a scheduleResearch action for a timed
  // research request; nothing when the request is incomplete. Times are read with the process clock and its
  // zone.
  static std::optional<AgentAction> parse(const QString& text, const std::optional<QString>& currentTitle,
                                          const std::optional<QString>& currentUrl);
};

}  // namespace varnel::agent
