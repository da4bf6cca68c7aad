#pragma once

#include "foundation/json.h"
#include "varnel_core/ai_source_ref.h"
#include "varnel_core/ai_task_progress.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel {

struct AiTurnChanges {
  std::optional<QString> content{};
  std::optional<QList<AiSourceRef>> sources{};
  std::optional<AiTaskProgress> taskProgress{};
};

// One message of a tab's assistant conversation.
struct AiTurn {
  static inline const QString kUser = QStringLiteral("user");
  static inline const QString kAssistant = QStringLiteral("assistant");

  // "user" or "assistant"; never changes.
  QString role{};
  // Markdown; for an assistant turn, the answer streamed so far.
  QString content{};
  QList<AiSourceRef> sources{};
  // Only on an assistant turn that shows an agent task.
  std::optional<AiTaskProgress> taskProgress{};
  // The request of this turn could carry the page: its text, title or address, selected text, another
  // tab's text, or an agent's reading of pages. Only a question asked while page sharing was off, and
  // its answer, are known to carry none; turns stored before this was recorded count as carrying it.
  bool carriesPage = true;

  bool isUser() const { return role == kUser; }
  AiTurn copyWith(const AiTurnChanges& changes) const;

  foundation::Json toMap() const;
  // Tolerant: nothing for a value that is not an object or has no role text; a missing content reads
  // as empty and unreadable sources and progress are left out.
  static std::optional<AiTurn> fromMap(const foundation::Json& map);
};

// The sources in a stored list that can be read; anything but a list gives none.
QList<AiSourceRef> aiSourcesFromJson(const foundation::Json& list);
foundation::Json aiSourcesToJson(const QList<AiSourceRef>& sources);

}  // namespace varnel
