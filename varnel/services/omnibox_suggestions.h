#pragma once

#include "varnel/services/omnibox_rows.h"
#include "varnel/services/suggestion_source.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace varnel::services {

// The omnibox's rows over the app's state: local rows at once, remote completions later.
class OmniboxSuggestions {
 public:
  using SourcesReader = std::function<OmniboxLocalSources()>;

  OmniboxSuggestions(SourcesReader readSources, std::shared_ptr<SuggestionSource> completions);

  QList<OmniboxSuggestion> buildLocal(const QString& query) const;
  // At most three search rows, for text that may be sent for them (OmniboxChoice::sendsForCompletions):
  // none for an address, a path or text the user chooses for. Never fails.
  QCoro::Task<QList<OmniboxSuggestion>> liveCompletions(QString query) const;
  OmniboxSuggestion askVarnelRow(const QString& query) const { return OmniboxRows::askVarnelRow(query); }

 private:
  static QCoro::Task<QList<OmniboxSuggestion>> fetchRows(std::shared_ptr<SuggestionSource> completions,
                                                         QString query);

  SourcesReader readSources_;
  std::shared_ptr<SuggestionSource> completions_;
};

}  // namespace varnel::services
