#pragma once

#include "foundation/json.h"
#include "varnel/browser/assistant/assistant_search_answer.h"
#include "varnel/security/ai_request.h"
#include "varnel_core/ai_turn.h"
#include "varnel_core/browser_tab.h"

#include <QList>
#include <QString>

namespace varnel::browser {

// Everything an answer sends besides the question: the page and selected tabs of the AI request, the
// two fixed policies, the attached files, the text of other shared tabs and the search evidence.
struct AssistantChatContextInput {
  security::AiRequest request;
  bool sharePageContext = false;
  BrowserTab activeTab;
  // The panel's attachments, as a JSON list of {"name", "size", "content"}; null or empty for none.
  foundation::Json attachments;
  // {"tabId", "title", "url"[, "content"]} for each other tab read.
  QList<foundation::Json> otherTabs;
  QList<SearchEvidence> evidence;
  // The conversation before this question, oldest first.
  QList<AiTurn> earlierTurns;
};

class AssistantChatContext {
 public:
  static constexpr qsizetype kSnippetLimit = 3000;
  static const QString kSafetyPolicy;
  static const QString kCopyrightPolicy;

  static constexpr qsizetype kMaxEarlierTurns = 12;
  static constexpr qsizetype kEarlierTurnLimit = 4000;

  static foundation::Json build(const AssistantChatContextInput& input);
  // The newest earlier turns that say something, oldest first, as {"role", "content"} messages: a
  // follow-up ("Go deeper", "Why?") means nothing without the exchange before it. Each is redacted and
  // cut, so a long conversation costs a bounded request. While page sharing is off, turns that carried
  // the page stay behind: a summary asked for earlier holds the page it summed up.
  static foundation::Json earlierMessages(const QList<AiTurn>& turns, bool sharePageContext);
};

}  // namespace varnel::browser
