#pragma once

#include "foundation/provider_container.h"
#include "varnel/app/one_value_setting.h"
#include "varnel/app/theme_mode.h"

#include <QString>

#include <memory>

namespace varnel::app {

// The chosen search engine's id; the registry resolves it.
class SearchEngineNotifier : public OneValueSetting<QString> {
 public:
  explicit SearchEngineNotifier(LocalStorePtr store);
  QCoro::Task<void> setEngine(QString id) { return setValue(std::move(id)); }
  // Back to the build's default engine, which is worked out again on every read: only a choice the user
  // made is ever stored.
  QCoro::Task<void> resetEngine();
};

class ThemeModeNotifier : public OneValueSetting<ThemeMode> {
 public:
  explicit ThemeModeNotifier(LocalStorePtr store);
  QCoro::Task<void> setMode(ThemeMode mode) { return setValue(mode); }
};

class WallpaperIdNotifier : public OneValueSetting<QString> {
 public:
  explicit WallpaperIdNotifier(LocalStorePtr store);
  QCoro::Task<void> setWallpaper(QString id) { return setValue(std::move(id)); }
};

// The language pages are translated into.
class TranslateTargetNotifier : public OneValueSetting<QString> {
 public:
  explicit TranslateTargetNotifier(LocalStorePtr store);
  QCoro::Task<void> setTarget(QString code) { return setValue(std::move(code)); }
};

class DownloadLocationNotifier : public OneValueSetting<QString> {
 public:
  explicit DownloadLocationNotifier(LocalStorePtr store);
  QCoro::Task<void> setLocation(QString folder) { return setValue(std::move(folder)); }
};

class AskWhereToSaveNotifier : public OneValueSetting<bool> {
 public:
  explicit AskWhereToSaveNotifier(LocalStorePtr store);
  QCoro::Task<void> setAsk(bool ask) { return setValue(ask); }
};

// The optional backend's AI provider; only read, nothing in the app writes it.
class AiProviderIdNotifier : public OneValueSetting<QString> {
 public:
  explicit AiProviderIdNotifier(LocalStorePtr store);
};

extern const foundation::Provider<std::shared_ptr<SearchEngineNotifier>> searchEngineProvider;
extern const foundation::Provider<std::shared_ptr<ThemeModeNotifier>> themeModeProvider;
extern const foundation::Provider<std::shared_ptr<WallpaperIdNotifier>> wallpaperIdProvider;
extern const foundation::Provider<std::shared_ptr<TranslateTargetNotifier>> translateTargetProvider;
extern const foundation::Provider<std::shared_ptr<DownloadLocationNotifier>> downloadLocationProvider;
extern const foundation::Provider<std::shared_ptr<AskWhereToSaveNotifier>> askWhereToSaveProvider;
extern const foundation::Provider<std::shared_ptr<AiProviderIdNotifier>> aiProviderIdProvider;

// The stored origin of the optional backend (a loopback address when none is stored). Invalidate it
// after storing a new one.
extern const foundation::FutureProvider<QString> backendUrlProvider;

}  // namespace varnel::app
