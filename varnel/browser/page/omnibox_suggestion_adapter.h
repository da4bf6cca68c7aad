#pragma once

#include "foundation/provider_container.h"
#include "varnel/browser/widgets/omnibox_suggestion_source.h"
#include "varnel/services/omnibox_suggestions.h"

#include <memory>

namespace varnel::browser {

// Where the address field's remote completions come from: the process's shared service over the local
// store. Tests put a fake in its place.
extern const foundation::Provider<std::shared_ptr<services::SuggestionSource>> omniboxCompletionsProvider;

// The toolbar's row source over the app's suggestion services: local rows from the open tabs, the
// history and the bookmarks as their holders hold them, with the search texts of their entries kept from
// keystroke to keystroke, and remote completions from the shared service.
class OmniboxSuggestionAdapter final : public OmniboxSuggestionSource {
 public:
  explicit OmniboxSuggestionAdapter(services::OmniboxSuggestions suggestions);
  // Over the holders and the local store of the container.
  static std::shared_ptr<OmniboxSuggestionAdapter> forContainer(foundation::ProviderContainer& container);

  OmniboxSuggestionList buildLocal(const QString& text) override;
  QCoro::Task<OmniboxSuggestionList> liveCompletions(QString text) override;
  OmniboxSuggestion askVarnelRow(const QString& text) override;

 private:
  services::OmniboxSuggestions suggestions_;
};

}  // namespace varnel::browser
