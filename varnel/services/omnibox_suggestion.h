#pragma once

#include <QString>

#include <optional>

namespace varnel::services {

// The order is the dropdown's order of leading symbols. openAddress and webSearch are the two rows of text
// that could be an address or a search ("Open …", "Search the web for “…”"); webSearch also stands for a
// path followed by words. Picking webSearch searches the text as it is, whatever it reads as.
enum class OmniboxSuggestionKind { search, history, openTab, bookmark, askVarnel, openAddress, webSearch };

// One row of the omnibox dropdown.
struct OmniboxSuggestion {
  OmniboxSuggestionKind kind = OmniboxSuggestionKind::search;
  QString title{};
  // The site's host for tab, history and bookmark rows; "" otherwise.
  QString subtitle{};
  // What choosing the row acts on: the address, or the query text for search and assistant rows.
  QString value{};
  // Set on open-tab rows only.
  std::optional<QString> tabId{};
};

enum class OmniboxInputKind { empty, url, search };

// What the omnibox text turned out to be.
struct OmniboxInput {
  OmniboxInputKind kind = OmniboxInputKind::empty;
  // The normalised address, for kind url only.
  std::optional<QString> url{};
  // The trimmed text, for kind search only.
  std::optional<QString> query{};

  static const OmniboxInput& empty() {
    static const OmniboxInput input{};
    return input;
  }
};

}  // namespace varnel::services
