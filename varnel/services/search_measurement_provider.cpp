/*
 * Connects the search measurement service to the app state it depends on. The service gets
 * callbacks that read the privacy setting, active tab, search engine and region at the moment of
 * the call, so it needs no copies of them. Changes in privacy settings, engine, child mode or the
 * active tab lead to contextChanged, after which the service can ask again through the callbacks;
 * lifecycle changes are passed to it directly. The provider's dispose callback ends the
 * subscriptions and then the service.
 */
#include "varnel/services/search_measurement_provider.h"

#include "foundation/async/spawn.h"
#include "varnel/app/app_lifecycle.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/family_mode_service.h"

#include <vector>

namespace varnel::services {

namespace {

// What the service is told about when it changes.
struct TabContext {
  std::optional<QString> activeId;
  bool activePrivate = false;

  // Without an active tab activePrivate is false, just as for a normal tab; contextAllows is what
  // tells the two apart.
  static TabContext of(const browser::TabManagerState& state) {
    const auto active = state.activeTab();
    return {state.activeTabId, active && active->isPrivate};
  }
  bool operator==(const TabContext&) const = default;
};

// Needs an active tab that is not private, and child mode off; having no active tab counts as not
// allowed.
bool contextAllows(const browser::TabManager& tabs) {
  const auto active = tabs.state().activeTab();
  return !FamilyModeService::childActive().state() && active && !active->isPrivate;
}

// The pointers are taken by value so that the coroutine owns both notifiers while it is suspended;
// references could dangle by the time it resumes.
QCoro::Task<> settled(std::shared_ptr<app::PrivacySettingsNotifier> privacy,
                      std::shared_ptr<app::SearchEngineNotifier> engine) {
  co_await privacy->ready();
  co_await engine->ready();
}

// Takes a weak pointer so that a listener does not keep the service alive; a notification that
// comes after the service is gone does nothing.
void changed(const std::weak_ptr<SearchMeasurementService>& weak) {
  if (const auto service = weak.lock()) {
    foundation::spawn(service->contextChanged(), QStringLiteral("Search measurement context"));
  }
}

}  // namespace

// Compares the whole region name, letter case included. Any other text, also the empty one used
// when the privacy notifier is gone, gives "ZZ", which still passes the event's check for two
// capital letters.
QString measurementCountry(const QString& region) {
  if (region == u"India") return QStringLiteral("IN");
  if (region == u"United Kingdom") return QStringLiteral("GB");
  if (region == u"California, US") return QStringLiteral("US");
  return QStringLiteral("ZZ");
}

const foundation::Provider<SearchMeasurementSettings> searchMeasurementSettingsProvider(
    QStringLiteral("searchMeasurementSettingsProvider"),
    [](foundation::Ref&) { return SearchMeasurementSettings::build(); });

const foundation::Provider<std::shared_ptr<SearchMeasurementService>> searchMeasurementProvider(
    QStringLiteral("searchMeasurementProvider"), [](foundation::Ref& ref) {
      const auto privacy = ref.read(app::privacySettingsProvider);
      const auto engine = ref.read(app::searchEngineProvider);
      const browser::TabManagerPtr tabs = ref.read(browser::tabManagerProvider);
      const std::weak_ptr<app::PrivacySettingsNotifier> weakPrivacy = privacy;
      const std::weak_ptr<app::SearchEngineNotifier> weakEngine = engine;
      const std::weak_ptr<browser::TabManager> weakTabs = tabs;

      // The order is fixed by position: enabled, allowed, engine, country. When its source is
      // gone, each of the first two answers false, while the engine falls back to what the
      // registry resolves for no choice.
      SearchMeasurementService::Callbacks callbacks{
          [weakPrivacy] {
            const auto held = weakPrivacy.lock();
            return held && held->state().searchMeasurementEnabled;
          },
          [weakTabs] {
            const auto held = weakTabs.lock();
            return held && contextAllows(*held);
          },
          [weakEngine] {
            const auto held = weakEngine.lock();
            return browser::SearchEngineRegistry::resolve(held ? std::optional(held->state()) : std::nullopt)
                .id;
          },
          [weakPrivacy] {
            const auto held = weakPrivacy.lock();
            return measurementCountry(held ? held->state().region : QString());
          }};
      SearchMeasurementService::Dependencies dependencies{
          ref.read(app::preferenceSourceProvider),
          ref.read(app::secureStorageProvider),
          [privacy, engine] { return settled(privacy, engine); },
          {},
          {}};
      const auto service = SearchMeasurementService::create(ref.read(searchMeasurementSettingsProvider),
                                                            std::move(callbacks), std::move(dependencies));
      const std::weak_ptr<SearchMeasurementService> weak = service;

      // Shared with the dispose callback, so the list outlives this function and can be cleared
      // there.
      auto subscriptions = std::make_shared<std::vector<foundation::Subscription>>();
      subscriptions->push_back(privacy->listen([weak](const PrivacySettings&) { changed(weak); }));
      subscriptions->push_back(engine->listen([weak](const QString&) { changed(weak); }));
      // Kept between notifications and started from the present state, so a tab change that leaves
      // the active tab and its privacy as they were does not reach the service.
      auto context = std::make_shared<TabContext>(TabContext::of(tabs->state()));
      subscriptions->push_back(tabs->listen([weak, context](const browser::TabManagerState& state) {
        const TabContext next = TabContext::of(state);
        if (next == *context) {
          return;
        }
        *context = next;
        changed(weak);
      }));
      subscriptions->push_back(FamilyModeService::childActive().listen([weak](bool) { changed(weak); }));
      subscriptions->push_back(
          ref.read(app::appLifecycleProvider)->listen([weak](app::AppLifecycleState state) {
            if (const auto alive = weak.lock()) {
              alive->lifecycleChanged(state);
            }
          }));
      ref.onDispose([weak, subscriptions] {
        // Cleared first, so that these listeners no longer call the service when it is disposed.
        subscriptions->clear();
        if (const auto alive = weak.lock()) {
          alive->dispose();
        }
      });
      // Runs contextChanged once at creation, without waiting for a source to change.
      changed(weak);
      return service;
    });

}  // namespace varnel::services
