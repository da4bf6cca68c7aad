#pragma once

#include "varnel/browser/search_engine.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// The five built-in engines and the mapping from a stored choice to one of them. Engines cannot be
// added, edited or removed. The Olvek engine's results page is the cloud's own search page, so it
// follows the cloud origin the program was built with (or a test's override of it).
class SearchEngineRegistry {
 public:
  // In picker order: Google, Olvek Search, Brave, DuckDuckGo, Bing.
  static QList<SearchEngine> engines();
  static SearchEngine olvek();
  // The engine used whenever a choice cannot be resolved, and so of a profile that never chose one:
  // Olvek Search, or Google where this build has no Olvek cloud to answer a search.
  static SearchEngine defaultEngine();

  // A stored id, a display name in any case, or one of the product and maker words; anything else,
  // including nothing, gives the default, so a damaged preference never leaves the browser without one.
  static SearchEngine resolve(const std::optional<QString>& value);

  // What the pickers add to an engine that cannot answer in this build: "needs an Olvek cloud" for Olvek
  // Search in a build without one; nothing otherwise.
  static std::optional<QString> availabilityNote(const SearchEngine& engine);
};

}  // namespace varnel::browser
