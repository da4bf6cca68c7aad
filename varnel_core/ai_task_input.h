#pragma once

#include "foundation/json.h"
#include "varnel_core/ai_secret_field.h"

#include <QList>

#include <QString>
#include <QStringView>

#include <optional>

namespace varnel {

// What the agent waits for: an answer to a question, or the user signing in to a site.
enum class AiTaskInputKind { clarification, login };

QString aiTaskInputKindName(AiTaskInputKind kind);
// An unknown name reads as clarification.
AiTaskInputKind aiTaskInputKindFromName(QStringView name);

// The question an agent task waits on while it needs the user.
struct AiTaskInput {
  AiTaskInputKind kind = AiTaskInputKind::clarification;
  // Never empty.
  QString question{};
  // The site to sign in to, for a login request.
  std::optional<QString> siteUrl{};
  // For a question: the fields of the task's page where a secret could belong, in page order
  // (AgentUserInputRequest).
  QList<AiSecretField> secretFields{};

  foundation::Json toMap() const;
  // Nothing for a value that is not an object or has no question after trimming.
  static std::optional<AiTaskInput> fromMap(const foundation::Json& map);
};

}  // namespace varnel
