#pragma once

#include "varnel_core/ai_secret_field.h"

#include <QList>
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
  // While a question waits: the fields of the task's page where a secret could belong, in page order,
  // which the user may fill on the device instead of answering the AI.
  QList<AiSecretField> secretFields{};
  // While a question waits: what the task's page held when it was asked.
  AiPageSecrets page{};
};

}  // namespace varnel
