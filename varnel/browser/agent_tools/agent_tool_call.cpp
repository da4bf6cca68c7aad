/*
 * Reads an action's text arguments and throws when a required one is absent, an integer is
 * malformed or the task tab is private where saved work is needed. An absent integer gives the
 * fallback, but an empty one is an error.
 */
#include "varnel/browser/agent_tools/agent_tool_call.h"

#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"

namespace varnel::browser {

QString AgentToolCall::need(const QString& key) const {
  const auto found = action.arguments.constFind(key);
  if (found == action.arguments.constEnd()) {
    throw foundation::StateError(QStringLiteral("Missing tool argument: ") + key + QLatin1Char('.'));
  }
  return *found;
}

std::optional<QString> AgentToolCall::optional(const QString& key) const {
  const auto found = action.arguments.constFind(key);
  if (found == action.arguments.constEnd()) return std::nullopt;
  return *found;
}

int AgentToolCall::integer(const QString& key, int fallback) const {
  const std::optional<QString> text = optional(key);
  if (!text) return fallback;
  // Nine digits at most keep the value within 999999999, which fits a 32-bit int, so toInt cannot
  // overflow. "-5" passes; "+5" and "1.5" are refused.
  static const foundation::Regex decimal(QStringLiteral("^-?\\d{1,9}$"));
  if (!decimal.test(*text)) {
    throw foundation::FormatError(QStringLiteral("Invalid number for ") + key + QStringLiteral(": ") + *text);
  }
  return text->toInt();
}

void AgentToolCall::requireRegular() const {
  if (tab.isPrivate) throw foundation::StateError(AgentToolErrors::kSavedWorkPrivate);
}

}  // namespace varnel::browser
