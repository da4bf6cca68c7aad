/*
 * Connects the Discover stories to the active tab and the stored switch. trendingSearchesProvider
 * watches both, hands the service a cancel signal and a callback that repeats the check, and ends
 * with a feed or with nothing. A change of either input rebuilds it, and the disposal that goes
 * with the rebuild fires the signal of the older fetch.
 */
#include "varnel/services/news_feed_providers.h"

#include "varnel/app/preference_source_provider.h"
#include "varnel/browser/tab_manager.h"

namespace varnel::services {

namespace {

bool activeIsPrivate(const browser::TabManagerState& state) {
  const auto active = state.activeTab();
  return active && active->isPrivate;
}

QCoro::Task<bool> readLiveTrends(foundation::PreferenceStore::Source source) {
  const foundation::PreferenceStore* store = co_await source();
  co_return store->getBool(QString::fromLatin1(kLiveTrendsEnabledKey)).value_or(true);
}

QCoro::Task<std::optional<TrendingFeed>> nothing() { co_return std::nullopt; }

// A read that is still loading or brought no value counts as off, so nothing is fetched before the
// preference is known. An absent preference arrives here as true.
bool liveTrendsOn(const foundation::AsyncValue<bool>& value) {
  return !value.isLoading() && value.hasValue() && *value.value();
}

}  // namespace

const foundation::Provider<bool> activeTabPrivateProvider(
    QStringLiteral("activeTabPrivateProvider"), [](foundation::Ref& ref) {
      const browser::TabManagerPtr tabs = ref.read(browser::tabManagerProvider);
      const bool current = activeIsPrivate(tabs->state());
      foundation::ProviderContainer* container = &ref.container();
      auto subscription = std::make_shared<foundation::Subscription>(
          tabs->listen([container, current](const browser::TabManagerState& state) {
            // Tab changes that leave privacy as it was are ignored, so opening a second ordinary
            // tab does not restart the stories. `current` stays right because a rebuild cancels
            // this listener and captures the new answer.
            if (activeIsPrivate(state) != current) {
              container->invalidate(activeTabPrivateProvider);
            }
          }));
      ref.onDispose([subscription] { subscription->cancel(); });
      return current;
    });

const foundation::Provider<NewsFeedSettings> newsFeedSettingsProvider(
    QStringLiteral("newsFeedSettingsProvider"),
    [](foundation::Ref&) { return NewsFeedSettings::standard(); });

const foundation::Provider<std::shared_ptr<TrendingSearchesService>> trendingSearchesServiceProvider(
    QStringLiteral("trendingSearchesServiceProvider"), [](foundation::Ref& ref) {
      auto service = std::make_shared<TrendingSearchesService>(ref.read(newsFeedSettingsProvider));
      ref.onDispose([service] { service->close(); });
      return service;
    });

const foundation::FutureProvider<bool> liveTrendsEnabledProvider(
    QStringLiteral("liveTrendsEnabledProvider"),
    [](foundation::Ref& ref) { return readLiveTrends(ref.read(app::preferenceSourceProvider)); });

const foundation::FutureProvider<std::optional<TrendingFeed>> trendingSearchesProvider(
    QStringLiteral("trendingSearchesProvider"),
    [](foundation::Ref& ref) -> QCoro::Task<std::optional<TrendingFeed>> {
      if (ref.watch(activeTabPrivateProvider) || !liveTrendsOn(ref.watch(liveTrendsEnabledProvider))) {
        return nothing();
      }
      auto cancel = std::make_shared<FetchCancelSignal>();
      auto disposed = std::make_shared<bool>(false);
      // The flag is set before the signal fires, so an `allowed` call made while the actions run
      // already answers false.
      ref.onDispose([cancel, disposed] {
        *disposed = true;
        cancel->fire();
      });
      foundation::ProviderContainer* container = &ref.container();
      // Asked again during the fetch, so it reads the present values, not those of the build. The
      // disposed flag is tested first, which leaves the raw container pointer unused once the
      // provider is gone.
      const auto allowed = [container, disposed] {
        return !*disposed && !container->read(activeTabPrivateProvider) &&
               liveTrendsOn(container->read(liveTrendsEnabledProvider));
      };
      return ref.watch(trendingSearchesServiceProvider)->fetch(cancel, allowed);
    });

void refreshTrendingSearches(foundation::ProviderContainer& container) {
  container.read(trendingSearchesServiceProvider)->invalidate();
  container.invalidate(trendingSearchesProvider);
}

QCoro::Task<void> storeLiveTrendsEnabled(foundation::PreferenceStore::Source source, bool on) {
  foundation::PreferenceStore* store = co_await source();
  co_await store->setBool(QString::fromLatin1(kLiveTrendsEnabledKey), on);
}

}  // namespace varnel::services
