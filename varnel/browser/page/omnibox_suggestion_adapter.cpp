/*
 * Connects the address field's suggestion interface to the suggestion service and gathers what
 * that service reads. forContainer takes the tab, history and bookmark holders from the container
 * and wraps them in a function that returns their present state whenever it is called. Local rows,
 * remote completions and the ask row are then all answered by the one suggestions_ object, to
 * which the adapter's methods pass their calls.
 */
#include "varnel/browser/page/omnibox_suggestion_adapter.h"

#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/suggestion_service.h"

namespace varnel::browser {

const foundation::Provider<std::shared_ptr<services::SuggestionSource>> omniboxCompletionsProvider(
    QStringLiteral("omniboxCompletionsProvider"), [](foundation::Ref& ref) {
      // The shared service lives for the whole process; the pointer only borrows it.
      services::SearchSuggestionService& service =
          services::SearchSuggestionService::instance(ref.read(app::localStoreProvider));
      // Built with an empty owner, the pointer is not null but owns nothing, so dropping the last
      // copy deletes nothing. A weak_ptr made from it would count as expired.
      return std::shared_ptr<services::SuggestionSource>(std::shared_ptr<void>(), &service);
    });

OmniboxSuggestionAdapter::OmniboxSuggestionAdapter(services::OmniboxSuggestions suggestions)
    : suggestions_(std::move(suggestions)) {}

std::shared_ptr<OmniboxSuggestionAdapter> OmniboxSuggestionAdapter::forContainer(
    foundation::ProviderContainer& container) {
  const TabManagerPtr tabs = container.read(tabManagerProvider);
  const auto history = container.read(app::historyProvider);
  const auto bookmarks = container.read(app::bookmarkProvider);
  const std::shared_ptr<services::SuggestionSource> completions = container.read(omniboxCompletionsProvider);
  // Each entry's search texts are worked out once and kept for the keystrokes that follow.
  services::OmniboxSuggestions suggestions(
      [weakTabs = std::weak_ptr(tabs), weakHistory = std::weak_ptr(history),
       weakBookmarks = std::weak_ptr(bookmarks), texts = std::make_shared<services::OmniboxSearchTexts>()] {
        services::OmniboxLocalSources sources;
        sources.searchTexts = texts;
        if (const auto t = weakTabs.lock()) sources.tabs = t->state().tabs;
        if (const auto h = weakHistory.lock()) sources.history = h->state();
        if (const auto b = weakBookmarks.lock()) sources.bookmarks = b->state();
        return sources;
      },
      completions);
  return std::make_shared<OmniboxSuggestionAdapter>(std::move(suggestions));
}

OmniboxSuggestionList OmniboxSuggestionAdapter::buildLocal(const QString& text) {
  return suggestions_.buildLocal(text);
}

QCoro::Task<OmniboxSuggestionList> OmniboxSuggestionAdapter::liveCompletions(QString text) {
  return suggestions_.liveCompletions(std::move(text));
}

OmniboxSuggestion OmniboxSuggestionAdapter::askVarnelRow(const QString& text) {
  return suggestions_.askVarnelRow(text);
}

}  // namespace varnel::browser
