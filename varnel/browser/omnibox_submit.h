#pragma once

#include "varnel/browser/search_engine.h"

#include <QString>

#include <optional>

namespace varnel::browser {

// Where submitted omnibox text sends the active tab.
struct NavigationRequest {
  QString url;
  // What the address field shows meanwhile (the query of a search); the address when none.
  std::optional<QString> displayText = std::nullopt;
  // The tab's title meanwhile; derived from the address when none.
  std::optional<QString> title = std::nullopt;
  // Set for a web search: the query, for the recent searches and the search count.
  std::optional<QString> query = std::nullopt;
};

// The decisions of submitting omnibox text and of navigating a tab, as pure functions.
class OmniboxSubmit {
 public:
  // The question of text meant for the assistant, "ask: " followed by it (as the omnibox's ask row
  // submits it, or as typed; the prefix in any letter case): possibly empty. None for any other text.
  // Such text is the user's question to the assistant: it is never searched or remembered.
  static std::optional<QString> assistantQuestion(const QString& text);
  // None for blank text, for a path and for an invalid address, which the browser tells
  // (foundation::kWebAddressesOnly, foundation::kInvalidWebAddress), and for text the user chooses for
  // (OmniboxInputKind::addressOrSearch, pathOrSearch); an address goes as it is, anything else becomes the
  // engine's results page.
  static std::optional<NavigationRequest> plan(const QString& text, const SearchEngine& engine);
  // What the browser tells instead of opening or searching the text: foundation::kWebAddressesOnly for a
  // path, foundation::kInvalidWebAddress for an invalid address, and foundation::notOpenedSentence of an
  // address no tab may load ("smb://server/x", "https://user@example.com/"). None for any other text.
  static std::optional<QString> refusal(const QString& text);
  // The engine's results page for the query as it is, whatever it reads as: the search the user chose.
  static NavigationRequest searchPlan(const QString& query, const SearchEngine& engine);
  // Whether a search is added to the recent searches.
  static bool recordsRecentSearch(bool tabIsPrivate, bool recordHistory) {
    return !tabIsPrivate && recordHistory;
  }
  // The title a tab shows while it loads: the given one, else the host as shown (foundation::shownHost),
  // else the address.
  static QString navigationTitle(const QString& url, const std::optional<QString>& title);
  // Whether a tab may be sent to the address: internal addresses always, others through the policy.
  static bool isNavigable(const QString& url);
  // The Olvek cloud's search page for an internal search address, with its "q" (empty when absent).
  static QString searchRedirectTarget(const QString& internalUrl);
};

}  // namespace varnel::browser
