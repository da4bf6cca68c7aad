/*
 * Converts a tab's turns into panel messages and keeps a list of stamps per tab, position by
 * position, so that repeated readings give a turn the same time.
 */
#include "varnel/browser/page/assistant_transcript.h"

namespace varnel::browser {

QList<AIMessage> AssistantTranscript::read(const QString& tabId, const TabAiState& conversation) {
  QList<Stamp>& stamps = stamps_[tabId];
  const std::chrono::microseconds now{clock_.now().microsecondsSinceEpoch()};
  QList<AIMessage> messages;
  for (qsizetype at = 0; at < conversation.turns.size(); ++at) {
    const AiTurn& turn = conversation.turns.at(at);
    // A conversation that started afresh, or a turn that is not the one seen here before, is new.
    if (at < stamps.size() && stamps.at(at).role != turn.role) stamps.resize(at);
    // After a cut the list ends at this position, so this turn and those after it are stamped
    // anew. Only the role is compared: an answer whose text changes keeps its time.
    if (at == stamps.size()) stamps.append({turn.role, now});
    AIMessage message;
    message.role = turn.isUser() ? AIRole::user : AIRole::assistant;
    message.content = turn.content;
    if (!turn.sources.isEmpty()) {
      QList<AISource> sources;
      for (const AiSourceRef& source : turn.sources)
        sources.append({source.title, source.url, source.displayDomain()});
      message.sources = sources;
    }
    message.taskProgress = turn.taskProgress;
    message.timestamp = stamps.at(at).at;
    messages.append(message);
  }
  // Drops the stamps of turns that are gone, so that turns added later do not take over their
  // times.
  stamps.resize(conversation.turns.size());
  return messages;
}

}  // namespace varnel::browser
