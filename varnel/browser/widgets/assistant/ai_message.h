#pragma once

#include "varnel_core/ai_task_progress.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace varnel::browser {

enum class AIRole { user, assistant };

// A page an answer drew on, as the panel shows it.
struct AISource {
  QString title{};
  QString url{};
  // The stored domain, or else the address's host without "www."; may be empty.
  QString domain{};
};

// One turn of a conversation as the assistant panel reads it. The shell builds these from the tab's
// conversation; the panel never changes them.
struct AIMessage {
  AIRole role = AIRole::assistant;
  // Markdown; plain text for the user's own turns.
  QString content{};
  // None when the turn has no sources.
  std::optional<QList<AISource>> sources{};
  std::optional<AiTaskProgress> taskProgress{};
  // Microseconds since the epoch at which the turn's message was first made. It is the message's
  // identity in the panel (read-aloud and restock card state), so a turn keeps it while it is shown.
  std::chrono::microseconds timestamp{0};
};

}  // namespace varnel::browser
