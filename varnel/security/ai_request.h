#pragma once

#include "foundation/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::security {

// A tab the user chose to show the assistant besides the page.
struct AiSelectedTab {
  QString tabId;
  std::optional<QString> title;
  std::optional<QString> url;
};

// What the page assistant may read of the open page. Title and URL are empty texts when page sharing
// is off.
struct UntrustedPageContext {
  std::optional<QString> title;
  std::optional<QString> url;
  std::optional<QString> text;
  QList<AiSelectedTab> selectedTabs;
};

// A prompt-injection pattern found in the page text, by its source text.
struct InjectionSignal {
  QString pattern;
};

// The page assistant's request: the system message and the question, and the context to send with them.
struct AiRequest {
  // {"role": "system", "content": trust boundary}, {"role": "user", "content": question}.
  foundation::Json messages;
  // "pageUrl", "pageTitle", "untrustedPageContent", "selected_text", "selectedTabs", "injectionWarnings",
  // each only when it has a value.
  foundation::Json context;
  QList<InjectionSignal> injectionSignals;

  bool hasInjectionSignals() const { return !injectionSignals.isEmpty(); }
};

// The fence markers around text that comes from a page, a tab or a selection; neither may occur inside.
inline constexpr const char* kUntrustedOpen = "<<<UNTRUSTED_WEB_CONTENT";
inline constexpr const char* kUntrustedClose = "END_UNTRUSTED_WEB_CONTENT>>>";

// The text cut to `limit` characters inside a fence naming its source; markers in the text or the
// label are replaced by "[removed]", so the fence closes exactly once.
QString fenceUntrustedText(const QString& text, qsizetype limit, const QString& sourceLabel);

// Builds the assistant's request around the page: the trust-boundary instructions, the first 12,000
// characters of the page fenced as untrusted content, the selected text and tabs, and a warning for
// each injection pattern the page text matches. The page is never cut for a match: it is flagged.
AiRequest buildAiRequest(const UntrustedPageContext& page, const QString& question,
                         const std::optional<QString>& selectedText);

}  // namespace varnel::security
