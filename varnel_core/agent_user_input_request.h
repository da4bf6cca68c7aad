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
  // While a question waits: the kind of field the task's page has for a secret ("password", "one-time
  // code" or "card"), which the user may fill on the device instead of answering the AI.
  std::optional<QString> secretField{};
};

}  // namespace varnel
