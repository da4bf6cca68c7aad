#pragma once

#include "foundation/clock.h"
#include "varnel/browser/widgets/assistant/ai_message.h"
#include "varnel_core/tab_ai_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

namespace varnel::browser {

// A tab's conversation as the assistant panel reads it. The panel knows a message by its timestamp
// (its read-aloud and restock cards hang on it), so each turn keeps the time it was first read while it
// stays in place; a turn that is new at its position gets the time of this reading.
class AssistantTranscript {
 public:
  explicit AssistantTranscript(const foundation::Clock& clock = foundation::currentClock()) : clock_(clock) {}

  QList<AIMessage> read(const QString& tabId, const TabAiState& conversation);
  void forget(const QString& tabId) { stamps_.remove(tabId); }

 private:
  struct Stamp {
    QString role;
    std::chrono::microseconds at{0};
  };

  const foundation::Clock& clock_;
  QHash<QString, QList<Stamp>> stamps_;
};

}  // namespace varnel::browser
