#pragma once

#include <QString>

#include <optional>

namespace varnel {

enum class AgentUserInputKind { clarification, login };

// What a task waits for from the user: an answer to a question, or a sign-in on the website.
struct AgentUserInputRequest {
  AgentUserInputKind kind = AgentUserInputKind::clarification;
  QString question{};
  // The observed page the question is about, or the site that asks for a sign-in.
  std::optional<QString> siteUrl{};
};

}  // namespace varnel
