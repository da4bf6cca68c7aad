#pragma once

#include "foundation/provider_container.h"
#include "varnel/services/suggestion_service.h"
#include "varnel/services/suggestion_source.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace varnel::browser {

// The four greetings; one is chosen at random the first time the provider is read and kept for the
// life of the container, that is, for the whole run of the app.
const QStringList& homePageGreetings();
extern const foundation::Provider<QString> homePageGreetingProvider;

// Where the home search box's completions come from; tests point it at a local server.
extern const foundation::Provider<services::SuggestionEndpoints> homePageSuggestionEndpointsProvider;

// The home search box's own completion service, separate from the omnibox's. It asks nothing while the
// active tab is private, while the suggestions privacy switch is off, or once the provider is disposed.
extern const foundation::Provider<std::shared_ptr<services::SuggestionSource>> homePageSuggestionsProvider;

}  // namespace varnel::browser
