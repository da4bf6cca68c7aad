#pragma once

#include "varnel_core/agent_action.h"
#include "varnel_core/browser_tab.h"

#include <QString>

#include <optional>

namespace varnel::browser {

// One action handed to the browser tools: the action, a snapshot of its task tab as the action
// started, and the agent session it belongs to.
struct AgentToolCall {
  AgentAction action;
  BrowserTab tab;
  quint64 session = 0;

  // The argument's value; raises "Missing tool argument: <key>." when the action has none. An empty
  // value counts as given.
  QString need(const QString& key) const;
  std::optional<QString> optional(const QString& key) const;
  // A numeric argument written as a decimal integer, or `fallback` when absent; any other form raises a
  // FormatError.
  int integer(const QString& key, int fallback) const;
  // Raises "Saved work is unavailable in private browsing." in a private task tab.
  void requireRegular() const;
};

}  // namespace varnel::browser
