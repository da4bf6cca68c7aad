#pragma once

#include "varnel_core/agent_action.h"

#include <QString>

#include <optional>

namespace varnel::agent {

// Local reading of what the user asks the agent, before any text reaches a model: direct browser commands
// become one ready action, task-control phrases steer the running task, and assistant questions that need the
// browser are routed to the agent. English, Hinglish and Hindi; pure functions that never fail.
class AgentCommandRouter {
 public:
  static constexpr int kMaxDescriptionLength = 180;

  // The one action a direct command asks for ("save this page as pdf", "scroll down 300", "गाना रोको"), or
  // nothing. The title and address of the command's tab go to scheduling requests.
  static std::optional<AgentAction> recognize(const QString& text,
                                              const std::optional<QString>& currentTitle = std::nullopt,
                                              const std::optional<QString>& currentUrl = std::nullopt);
  // "pause", "resume" or "stop" for a whole task-control phrase; nothing otherwise.
  static std::optional<QString> taskControl(const QString& text);
  // The question is for the browsing agent rather than the chat.
  static bool shouldRouteToAgent(const QString& text);

 private:
  // Answering needs the browser: reading the open page, comparing sources, or shopping research.
  static bool needsBrowserResearch(const QString& text);
};

}  // namespace varnel::agent
