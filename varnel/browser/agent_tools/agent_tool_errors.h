#pragma once

#include "foundation/async/lifetime.h"

#include <QString>

namespace varnel::browser {

// Sentences the agent's browser tools share.
struct AgentToolErrors {
  static inline const QString kTaskStopped = QStringLiteral("Task stopped.");
  static inline const QString kSavedWorkPrivate =
      QStringLiteral("Saved work is unavailable in private browsing.");
  static inline const QString kNotAvailable = QStringLiteral("This browser tool is not available yet.");

  // Raises "Task stopped." once the owner of `token` is gone: nothing of it may be touched then.
  static void ensureAlive(const foundation::async::LifetimeToken& token);
};

}  // namespace varnel::browser
