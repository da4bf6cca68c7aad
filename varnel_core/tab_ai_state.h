#pragma once

#include "foundation/json.h"
#include "varnel_core/ai_phase.h"
#include "varnel_core/ai_source_ref.h"
#include "varnel_core/ai_turn.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel {

struct TabAiStateChanges {
  std::optional<QList<AiTurn>> turns{};
  std::optional<QList<AiSourceRef>> sources{};
  std::optional<AiPhase> phase{};
  std::optional<QString> pageUrl{};
  std::optional<QString> pageTitle{};
  std::optional<QString> error{};
  // Removes the error (a given error is then ignored).
  bool clearError = false;
};

// One tab's assistant conversation. The default value is the empty conversation.
struct TabAiState {
  // Oldest first.
  QList<AiTurn> turns{};
  // The sources of the latest answer.
  QList<AiSourceRef> sources{};
  AiPhase phase = AiPhase::idle;
  // The page the conversation is about; empty when unknown.
  QString pageUrl{};
  QString pageTitle{};
  // The failure sentence of the last request.
  std::optional<QString> error{};

  bool isBusy() const { return isBusyAiPhase(phase); }
  TabAiState copyWith(const TabAiStateChanges& changes) const;

  // Phase and error belong to the running program and are not written.
  foundation::Json toMap() const;
  // Tolerant: unreadable turns and sources are skipped; anything but an object reads as the empty
  // conversation. A conversation read back is always idle and without error.
  static TabAiState fromMap(const foundation::Json& map);
};

}  // namespace varnel
