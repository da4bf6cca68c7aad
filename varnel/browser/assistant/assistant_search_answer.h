#pragma once

#include "varnel_core/ai_source_ref.h"

#include <QList>
#include <QString>

namespace varnel::browser {

// One search result as evidence for an answer; texts are never missing, only empty.
struct SearchEvidence {
  QString title{};
  QString url{};
  QString snippet{};
};

// What a web search gives an answer: the backend's ready answer text (empty when the chat must still
// write it), the results as evidence and the sources to show.
struct AssistantSearchAnswer {
  QString answer{};
  QList<SearchEvidence> evidence{};
  QList<AiSourceRef> sources{};
};

}  // namespace varnel::browser
