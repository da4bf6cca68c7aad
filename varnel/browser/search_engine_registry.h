#pragma once

#include "varnel/browser/search_engine.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// The five built-in engines and the mapping from a stored choice to one of them. Engines cannot be
// added, edited or removed.
class SearchEngineRegistry {
 public:
  // In picker order: Google, Olvek Search, Brave, DuckDuckGo, Bing.
  static const QList<SearchEngine>& engines();
  // The engine used whenever a choice cannot be resolved.
  static const SearchEngine& defaultEngine();

  // A stored id, a display name in any case, or one of the product and maker words; anything else,
  // including nothing, gives the default, so a damaged preference never leaves the browser without one.
  static const SearchEngine& resolve(const std::optional<QString>& value);
};

}  // namespace varnel::browser
