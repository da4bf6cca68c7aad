/*
 * Ties each single-value setting to the local store calls that read and write it, and publishes
 * each one through a provider. The constructors hand OneValueSetting the store, a built-in value
 * and those calls, so the classes here hold no loading or saving logic of their own. The backend
 * address stands apart: it has no holder and is read straight from the store by a future provider.
 */
#include "varnel/app/one_value_settings.h"

#include "varnel/browser/search_engine_registry.h"

namespace varnel::app {

using storage::LocalStore;

namespace {

// The store keeps the theme as a name, so the stored text is converted to a ThemeMode once the
// read has finished. The store comes in by reference and is not kept alive here; the caller must
// hold it until the task ends.
QCoro::Task<ThemeMode> loadThemeMode(LocalStore& store) {
  co_return themeModeFromName(co_await store.themeMode());
}

// Not a coroutine: the mode becomes its name at once, and the store's own task is handed back for
// the caller to await.
QCoro::Task<void> saveThemeMode(LocalStore& store, ThemeMode mode) {
  return store.setThemeMode(themeModeName(mode));
}

// Takes the shared pointer by value so that the coroutine itself keeps the store alive while the
// read is suspended.
QCoro::Task<QString> loadBackendUrl(LocalStorePtr store) { co_return co_await store->backendUrl(); }

// Works for a Holder that can be built from the store alone. The store is looked up inside the
// builder, not while the provider object is constructed at static initialisation, so it does not
// matter whether localStoreProvider, defined elsewhere, is initialised before or after these
// globals.
template <typename Holder>
foundation::Provider<std::shared_ptr<Holder>> holderProvider(const char* name) {
  return {QString::fromLatin1(name),
          [](foundation::Ref& ref) { return std::make_shared<Holder>(ref.read(localStoreProvider)); }};
}

}  // namespace

SearchEngineNotifier::SearchEngineNotifier(LocalStorePtr store)
    : OneValueSetting(std::move(store), browser::SearchEngineRegistry::defaultEngine().id,
                      &LocalStore::searchEngine, &LocalStore::setSearchEngine) {}

// Asks the registry for the default afresh and passes the store's clearing call, where setEngine
// goes through the setter.
QCoro::Task<void> SearchEngineNotifier::resetEngine() {
  return forgetValue(browser::SearchEngineRegistry::defaultEngine().id, &LocalStore::clearSearchEngine);
}

// Passes the two helper functions instead of LocalStore members because the held type, ThemeMode,
// differs from the stored name.
ThemeModeNotifier::ThemeModeNotifier(LocalStorePtr store)
    : OneValueSetting(std::move(store), ThemeMode::system, loadThemeMode, saveThemeMode) {}

WallpaperIdNotifier::WallpaperIdNotifier(LocalStorePtr store)
    : OneValueSetting(std::move(store), QStringLiteral("paper"), &LocalStore::wallpaperId,
                      &LocalStore::setWallpaperId) {}

TranslateTargetNotifier::TranslateTargetNotifier(LocalStorePtr store)
    : OneValueSetting(std::move(store), QStringLiteral("en"), &LocalStore::translateTarget,
                      &LocalStore::setTranslateTarget) {}

// The built-in value is a bare folder name, not an absolute path.
DownloadLocationNotifier::DownloadLocationNotifier(LocalStorePtr store)
    : OneValueSetting(std::move(store), QStringLiteral("Downloads"), &LocalStore::downloadLocation,
                      &LocalStore::setDownloadLocation) {}

AskWhereToSaveNotifier::AskWhereToSaveNotifier(LocalStorePtr store)
    : OneValueSetting(std::move(store), false, &LocalStore::askWhereToSave, &LocalStore::setAskWhereToSave) {}

AiProviderIdNotifier::AiProviderIdNotifier(LocalStorePtr store)
    : OneValueSetting(std::move(store), QStringLiteral("openai"), &LocalStore::aiProvider) {}

const foundation::Provider<std::shared_ptr<SearchEngineNotifier>> searchEngineProvider =
    holderProvider<SearchEngineNotifier>("searchEngineProvider");
const foundation::Provider<std::shared_ptr<ThemeModeNotifier>> themeModeProvider =
    holderProvider<ThemeModeNotifier>("themeModeProvider");
const foundation::Provider<std::shared_ptr<WallpaperIdNotifier>> wallpaperIdProvider =
    holderProvider<WallpaperIdNotifier>("wallpaperIdProvider");
const foundation::Provider<std::shared_ptr<TranslateTargetNotifier>> translateTargetProvider =
    holderProvider<TranslateTargetNotifier>("translateTargetProvider");
const foundation::Provider<std::shared_ptr<DownloadLocationNotifier>> downloadLocationProvider =
    holderProvider<DownloadLocationNotifier>("downloadLocationProvider");
const foundation::Provider<std::shared_ptr<AskWhereToSaveNotifier>> askWhereToSaveProvider =
    holderProvider<AskWhereToSaveNotifier>("askWhereToSaveProvider");
const foundation::Provider<std::shared_ptr<AiProviderIdNotifier>> aiProviderIdProvider =
    holderProvider<AiProviderIdNotifier>("aiProviderIdProvider");

// The lambda is not a coroutine: it finishes with ref before it returns the task, so nothing uses
// ref after a suspension.
const foundation::FutureProvider<QString> backendUrlProvider(QStringLiteral("backendUrlProvider"),
                                                             [](foundation::Ref& ref) {
                                                               return loadBackendUrl(
                                                                   ref.read(localStoreProvider));
                                                             });

}  // namespace varnel::app
