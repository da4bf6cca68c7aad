#pragma once

#include "engine/messenger.h"
#include "foundation/async/lifetime.h"
#include "foundation/async/shared_task.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "foundation/subscription.h"
#include "foundation/time.h"
#include "varnel/app/app_lifecycle.h"
#include "varnel/app/license_registry.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace varnel::browser {

using LicenseEntry = app::LicenseEntry;

// The settings configure() changes; an absent field stays as it is.
struct AdBlockSettingsChange {
  std::optional<bool> enabled = std::nullopt;
  std::optional<QStringList> allowedHosts = std::nullopt;
};

// The app's side of ad blocking. The filtering runs natively beside the web views, behind the channel
// "varnel/adblock"; this service keeps the user's two settings (blocking on or off, hosts where ads are
// allowed), pushes them there, reads the native status for the settings page and asks whether a popup
// leads to an advertisement.
//
// `ready` completes once the stored settings were loaded and pushed and the status was read. It never
// fails: a native side that is missing or fails shows protection as unavailable, and tabs and popups go
// on without it. Every operation waits for `ready` first; after dispose() nothing reaches the native side.
class AdBlockService {
 public:
  static inline const QString kChannel = QStringLiteral("varnel/adblock");
  static inline const QString kEnabledKey = QStringLiteral("adblock.enabled");
  static inline const QString kAllowedHostsKey = QStringLiteral("adblock.allowedHosts");
  static constexpr int kMaxAllowedHosts = 1000;

  static inline const QString kLoadingText = QStringLiteral("Loading ad protection");
  static inline const QString kUnavailableText =
      QStringLiteral("Native ad protection is unavailable in this build");
  static inline const QString kStatusFailedText = QStringLiteral("Unable to read ad protection status");
  static inline const QString kUpdateFailedText =
      QStringLiteral("Update unavailable. Existing local protection remains active.");
  static inline const QString kLastKnownGoodText =
      QStringLiteral("Using the last verified EasyList and EasyPrivacy rules");
  static inline const QString kVerifiedText =
      QStringLiteral("Varnel filter engine with verified EasyList and EasyPrivacy rules");
  static inline const QString kBundledText = QStringLiteral(
      "Varnel filter engine with bundled EasyList and EasyPrivacy rules. Rules update with app releases; "
      "online updates are not configured.");

  // The key under which the native side's licence notices hold the filter engine's notice.
  static inline const QString kFilterEngineNoticeKey = QStringLiteral("filterEngine");

  // A null messenger behaves as a native side without the handler.
  explicit AdBlockService(engine::Messenger* messenger);
  ~AdBlockService();
  AdBlockService(const AdBlockService&) = delete;
  AdBlockService& operator=(const AdBlockService&) = delete;

  QCoro::Task<void> ready() const { return ready_.wait(); }

  bool enabled() const { return enabled_; }
  QStringList allowedHosts() const { return allowedHosts_; }
  bool available() const { return available_; }
  bool updatesConfigured() const { return updatesConfigured_; }
  std::optional<qint64> version() const { return version_; }
  std::optional<foundation::Time> updatedAt() const { return updatedAt_; }
  const QString& statusText() const { return statusText_; }
  // No operation here runs a filter check; the settings card reads it to disable its buttons.
  bool isChecking() const { return false; }
  bool isDisposed() const { return disposed_; }

  // Called after every change of the fields above.
  [[nodiscard]] foundation::Subscription listen(std::function<void()> listener);

  // Changes the given settings, pushes them to the native side, then stores them. Hosts are trimmed and
  // lower-cased; invalid ones and repeats are dropped and at most kMaxAllowedHosts are kept. A native
  // error or a failed store reaches the caller (memory keeps the new values).
  QCoro::Task<void> configure(AdBlockSettingsChange change);
  // Reads the native status again.
  QCoro::Task<void> refresh();
  // The native side has no update command: waits for `ready` only.
  QCoro::Task<void> updateFilters();
  // Whether the navigation to url, opened from pageUrl, leads to an advertisement. False when blocking is
  // off, the handler is missing or the native side fails.
  QCoro::Task<bool> shouldBlockNavigation(QString url, std::optional<QString> pageUrl);

  static bool isValidHost(const QString& host);
  // Trims and lower-cases, drops invalid hosts and repeats (the first stays in place), keeps the first
  // kMaxAllowedHosts.
  static QStringList normalizedHosts(const QStringList& hosts);

  // Told by the app's lifecycle source (appLifecycleProvider) for as long as the provider holds the service.
  void didChangeAppLifecycleState(app::AppLifecycleState state);
  void dispose();

  // The licence entries of the filter engine and of the filter lists; the engine's notice comes from
  // the native side and is empty when it cannot be read.
  static QCoro::Task<std::vector<LicenseEntry>> licenseEntries(engine::Messenger* messenger);

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> sync();
  QCoro::Task<void> refreshStatus();
  void applyStatus(const engine::EncodableMap& status);
  void showUnavailable(const QString& text);
  QCoro::Task<void> store();
  void notify();

  engine::Messenger* messenger_;
  bool enabled_ = true;
  QStringList allowedHosts_;
  bool available_ = false;
  bool updatesConfigured_ = false;
  std::optional<qint64> version_;
  std::optional<foundation::Time> updatedAt_;
  QString statusText_ = kLoadingText;
  bool disposed_ = false;
  // Counts the changes; its listeners are the service's.
  foundation::StateHolder<quint64> revision_{0};
  foundation::async::LifetimeGuard life_;
  foundation::async::SharedTask<> ready_;
};

// The app's end of the messenger the service talks over. The app's start-up overrides it with the
// engine's messenger; left alone it is null and ad blocking shows itself unavailable.
extern const foundation::Provider<engine::Messenger*> adBlockMessengerProvider;
// The one service of the app; disposed with its container.
extern const foundation::Provider<std::shared_ptr<AdBlockService>> adBlockProvider;

}  // namespace varnel::browser
