#pragma once

#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"
#include "varnel/services/news_feed_service.h"

#include <memory>
#include <optional>

namespace varnel::services {

// The preference that switches the Discover card; absent means on.
inline constexpr char kLiveTrendsEnabledKey[] = "varnel_live_trends_enabled";

// Whether the active tab is private (false without an active tab); rebuilt when that changes.
extern const foundation::Provider<bool> activeTabPrivateProvider;

extern const foundation::Provider<NewsFeedSettings> newsFeedSettingsProvider;
// The one news service; closed when the provider is disposed.
extern const foundation::Provider<std::shared_ptr<TrendingSearchesService>> trendingSearchesServiceProvider;
// The stored Discover switch; invalidate it to read the preference again.
extern const foundation::FutureProvider<bool> liveTrendsEnabledProvider;
// The stories, or nothing while the active tab is private or the switch is not read as on. Disposing
// or rebuilding it abandons its fetch. Screens release it when they stop watching it.
extern const foundation::FutureProvider<std::optional<TrendingFeed>> trendingSearchesProvider;

// Fetches the stories again past the cache: the service forgets its feed before the provider rebuilds.
void refreshTrendingSearches(foundation::ProviderContainer& container);

// Stores the Discover switch and waits until it is written.
QCoro::Task<void> storeLiveTrendsEnabled(foundation::PreferenceStore::Source source, bool on);

}  // namespace varnel::services
