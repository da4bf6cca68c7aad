#pragma once

#include "varnel/browser/agent_tools/agent_tool_call.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

namespace varnel::browser {

struct AgentToolContext;

// The agent's cart tools: adds exactly the product and variant the user asked for, once, and reads the
// cart back against that attempt. Both answer with the page's redacted result as JSON text.
class CartTools {
 public:
  explicit CartTools(AgentToolContext& context) : context_(context) {}

  QCoro::Task<QString> addToCart(AgentToolCall call);
  QCoro::Task<QString> readCart(AgentToolCall call);

 private:
  static QMap<QString, QString> expectedSelection(const AgentToolCall& call);
  // Raises the refusal of a further add while the task's attempt is unresolved or verified.
  void refuseSecondAdd() const;
  // Raises AgentClarificationRequired when the page's snapshot offers a variant the user's words leave
  // open.
  void askForOpenVariant(const nlohmann::ordered_json& answer) const;

  AgentToolContext& context_;
};

}  // namespace varnel::browser
