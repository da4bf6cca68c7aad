#pragma once

#include "varnel/browser/widgets/assistant/ai_message.h"
#include "varnel_core/tab_ai_state.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <vector>

namespace varnel::browser {

// Turns a tab's conversation into the messages the assistant panel shows. A turn keeps the timestamp
// it got when it was first handed out, so the panel keeps each answer's state (the restock card, the
// read-aloud label) across redraws; a conversation that shrank or changed a turn's role starts those
// turns afresh.
class AiMessageReader {
 public:
  QList<AIMessage> read(const QString& tabId, const TabAiState& conversation);
  void forget(const QString& tabId) { stamps_.remove(tabId); }

 private:
  struct Stamp {
    QString role;
    std::chrono::microseconds at{0};
  };

  std::chrono::microseconds nextStamp();

  QHash<QString, std::vector<Stamp>> stamps_;
  std::chrono::microseconds last_{0};
};

}  // namespace varnel::browser
