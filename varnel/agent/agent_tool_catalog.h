#pragma once

#include "varnel_core/agent_action_type.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::agent {

// One action the cloud planner may propose: the line the model reads, and the argument names the
// action takes (required ones in the order the decoder reads them).
struct AgentToolEntry {
  AgentActionType type = AgentActionType::navigate;
  QString description{};
  QStringList required{};
  QStringList optional{};

  bool takes(const QString& argument) const {
    return required.contains(argument) || optional.contains(argument);
  }
};

// A number an argument may hold: finite, within the bounds and, when asked, whole.
struct AgentNumericRule {
  double minimum = 0;
  double maximum = 0;
  bool wholeNumber = true;

  bool accepts(double value) const;
};

// The argument contract of every action the planner may propose: all action types but
// workspaceCommand, which nothing may propose. The decoder, the safety policy, the command router and
// the browser check actions against the same entries.
class AgentToolCatalog {
 public:
  // The 47 entries in action-type order.
  static const QList<AgentToolEntry>& entries();
  // Nothing for workspaceCommand.
  static const AgentToolEntry* find(AgentActionType type);
  static bool contains(AgentActionType type) { return find(type) != nullptr; }
  // The greatest length of an argument's value in UTF-16 code units; 0 for a name no action takes.
  static qsizetype maxLength(const QString& argument);
  // The number rule of an argument of an action, if it has one. A media value's rule depends on the
  // operation it goes with.
  static std::optional<AgentNumericRule> numericRule(AgentActionType type, const QString& argument,
                                                     const QString& mediaOperation = {});
};

}  // namespace varnel::agent
