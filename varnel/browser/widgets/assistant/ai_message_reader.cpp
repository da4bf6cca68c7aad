/*
 * Converts a tab's turns into panel messages and gives each turn a timestamp that serves as its
 * identity, remembered per tab in stamps_ between calls.
 */
#include "varnel/browser/widgets/assistant/ai_message_reader.h"

#include <QDateTime>

#include <algorithm>

namespace varnel::browser {

// Stamps strictly increase, even if the clock is set back: with last_ at 5000 and now at 5000 the
// result is 5001.
std::chrono::microseconds AiMessageReader::nextStamp() {
  const std::chrono::microseconds now(QDateTime::currentMSecsSinceEpoch() * 1000);
  // Two turns made in the same millisecond still get their own identity.
  last_ = std::max(now, last_ + std::chrono::microseconds(1));
  return last_;
}

QList<AIMessage> AiMessageReader::read(const QString& tabId, const TabAiState& conversation) {
  std::vector<Stamp>& stamps = stamps_[tabId];
  std::size_t kept = 0;
  // Finds the leading turns whose roles still match. Stamps after the first mismatch are dropped,
  // so those turns get new ones below; changed content alone keeps the stamp, as a streamed answer
  // needs.
  while (kept < stamps.size() && kept < static_cast<std::size_t>(conversation.turns.size()) &&
         stamps[kept].role == conversation.turns.at(static_cast<qsizetype>(kept)).role)
    ++kept;
  stamps.resize(kept);
  QList<AIMessage> messages;
  messages.reserve(conversation.turns.size());
  for (qsizetype i = 0; i < conversation.turns.size(); ++i) {
    const AiTurn& turn = conversation.turns.at(i);
    if (static_cast<std::size_t>(i) >= stamps.size()) stamps.push_back({turn.role, nextStamp()});
    AIMessage message;
    message.role = turn.isUser() ? AIRole::user : AIRole::assistant;
    message.content = turn.content;
    message.taskProgress = turn.taskProgress;
    if (!turn.sources.isEmpty()) {
      QList<AISource> sources;
      sources.reserve(turn.sources.size());
      for (const AiSourceRef& source : turn.sources)
        sources.append({source.title, source.url, source.displayDomain()});
      message.sources = std::move(sources);
    }
    message.timestamp = stamps[static_cast<std::size_t>(i)].at;
    messages.append(std::move(message));
  }
  return messages;
}

}  // namespace varnel::browser
