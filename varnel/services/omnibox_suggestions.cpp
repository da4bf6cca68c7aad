#include "varnel/services/omnibox_suggestions.h"

#include "varnel/services/omnibox_choice.h"

#include <utility>

namespace varnel::services {

OmniboxSuggestions::OmniboxSuggestions(SourcesReader readSources,
                                       std::shared_ptr<SuggestionSource> completions)
    : readSources_(std::move(readSources)), completions_(std::move(completions)) {}

QList<OmniboxSuggestion> OmniboxSuggestions::buildLocal(const QString& query) const {
  return OmniboxRows::buildLocal(query, readSources_());
}

QCoro::Task<QList<OmniboxSuggestion>> OmniboxSuggestions::liveCompletions(QString query) const {
  return fetchRows(completions_, std::move(query));
}

// Holds the source by value, so the rows' owner may go while the completions are on their way.
QCoro::Task<QList<OmniboxSuggestion>> OmniboxSuggestions::fetchRows(
    std::shared_ptr<SuggestionSource> completions, QString query) {
  const QString trimmed = query.trimmed();
  // Completions serve a search: an address or a path being typed stays on this machine, with whatever
  // token, password or file name it holds.
  if (!OmniboxChoice::sendsForCompletions(trimmed) || !completions) {
    co_return QList<OmniboxSuggestion>();
  }
  const QStringList suggestions = co_await completions->getSuggestions(trimmed);
  co_return OmniboxRows::remoteRows(trimmed, suggestions);
}

}  // namespace varnel::services
