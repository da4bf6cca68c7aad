#pragma once

#include "foundation/json.h"
#include "varnel/browser/assistant/assistant_search_answer.h"
#include "varnel/security/ai_request.h"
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
};

class AssistantChatContext {
 public:
  static constexpr qsizetype kSnippetLimit = 3000;
  static const QString kSafetyPolicy;
  static const QString kCopyrightPolicy;

  static foundation::Json build(const AssistantChatContextInput& input);
};

}  // namespace varnel::browser
