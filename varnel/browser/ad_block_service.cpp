/*
 * Holds the user's ad-blocking settings, mirrors them to a native filter over a method channel and
 * turns the filter's status into text for display. Construction starts load(), which reads the
 * stored settings, pushes them with sync() and then reads the status; configure(), refresh() and
 * shouldBlockNavigation() wait for that, so they act on loaded settings. Coroutines here can
 * outlive the service, so they check a lifetime token and disposed_ before they use members again
 * after a wait. The provider at the end creates the service, feeds it lifecycle events and
 * disposes it.
 */
#include "varnel/browser/ad_block_service.h"

#include "engine/channel_exceptions.h"
#include "engine/method_channel.h"
#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "foundation/preferences/preference_store.h"

#include <QDebug>
#include <QSet>

#include <cmath>
#include <exception>
#include <utility>

namespace varnel::browser {

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// The limits of DNS names, for a whole host and for one part between dots.
constexpr int kMaxHostLength = 253;
constexpr int kMaxLabelLength = 63;

const QString kEnginePackage = QStringLiteral("varnel-filter-engine");
const QString kBindingsPackage = QStringLiteral("Varnel native filter bindings");

const QString kEnginePreamble = QStringLiteral(
    "Varnel filter engine with the Varnel native filter bindings\n"
    "Mozilla Public License 2.0 (MPL-2.0)\n"
    "https://mozilla.org/MPL/2.0/\n"
    "Engine source: bundled with this build in data/adblock/source\n"
    "Linux binding source: plugins/adblock");

const QString kListsNotice = QStringLiteral(
    "EasyList and EasyPrivacy are written and maintained by the EasyList authors (https://easylist.to/).\n"
    "Unmodified list snapshots are distributed under Creative Commons Attribution-ShareAlike 3.0 Unported or "
    "later.\n"
    "Licence: https://creativecommons.org/licenses/by-sa/3.0/\n"
    "Official licence page: https://easylist.to/pages/licence.html\n"
    "EasyList: https://easylist.to/easylist/easylist.txt\n"
    "EasyPrivacy: https://easylist.to/easylist/easyprivacy.txt");

// Accepts lower-case ASCII only, so callers must lower-case first: "ads-1" passes, "Ads" and
// "-ads" do not. The check for an empty label also protects front() and back() at the end.
bool isValidLabel(QStringView label) {
  if (label.isEmpty() || label.size() > kMaxLabelLength) {
    return false;
  }
  for (const QChar c : label) {
    const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    if (!letterOrDigit && c != u'-') {
      return false;
    }
  }
  return label.front() != u'-' && label.back() != u'-';
}

bool isTrue(const EncodableMap& map, const QString& key) {
  const EncodableValue* value = map.find(key);
  // Compares an optional with true, so a missing key, a value that is no bool and a plain false
  // all give false.
  return value && value->toBool() == true;
}

// The integer part of a number; none for anything else or for a value no integer can hold.
std::optional<qint64> integerPart(const EncodableValue* value) {
  if (!value) {
    return std::nullopt;
  }
  if (const auto integer = value->toInt()) {
    return *integer;
  }
  const auto number = value->toDouble();
  if (!number || !std::isfinite(*number)) {
    return std::nullopt;
  }
  const double whole = std::trunc(*number);
  // Casting a double outside the range of qint64 is undefined behaviour, so the bounds sit just
  // inside its limits of about 9.22e18. For example, 7.9 gives 7, -7.9 gives -7 and 1e19 gives
  // none.
  if (whole < -9.2e18 || whole > 9.2e18) {
    return std::nullopt;
  }
  return static_cast<qint64>(whole);
}

// Takes the messenger as a parameter so that the static licenseEntries() can use it without a
// service.
engine::MethodChannel channelOn(engine::Messenger* messenger) {
  return engine::MethodChannel(AdBlockService::kChannel, messenger);
}

}  // namespace

// ready_ is declared last, so the settings, the counter and life_ that load() uses are already
// built when it starts.
AdBlockService::AdBlockService(engine::Messenger* messenger) : messenger_(messenger), ready_(load()) {}

AdBlockService::~AdBlockService() { dispose(); }

foundation::Subscription AdBlockService::listen(std::function<void()> listener) {
  return revision_.listen([listener = std::move(listener)](const quint64&) { listener(); });
}

void AdBlockService::notify() { revision_.set(revision_.state() + 1); }

QCoro::Task<void> AdBlockService::load() {
  const auto life = life_.token();
  foundation::PreferenceStore* preferences = nullptr;
  try {
    preferences = co_await foundation::PreferenceStore::instance();
  } catch (const std::exception& error) {
    qWarning() << "Ad protection settings could not be read; the defaults apply:" << error.what();
  }
  // The token is tested first: once the service is destroyed, disposed_ is gone too and must not
  // be read. The same order holds in the checks further down.
  if (!life || disposed_) {
    co_return;
  }
  if (preferences) {
    // Nothing stored counts as on, the same as the field's initial value.
    enabled_ = preferences->getBool(kEnabledKey).value_or(true);
    // Cleaned as configure() cleans: one damaged entry would make the native side refuse the whole list.
    allowedHosts_ = normalizedHosts(preferences->getStringList(kAllowedHostsKey).value_or(QStringList{}));
  }
  bool pushed = false;
  try {
    co_await sync();
    pushed = true;
  } catch (const std::exception& error) {
    qWarning() << "Ad protection settings could not be pushed:" << error.what();
  }
  if (!life || disposed_) {
    co_return;
  }
  // Without the user's settings the native side may filter where the user turned it off, so protection
  // counts as unavailable rather than as working; browsing goes on either way.
  if (pushed) {
    co_await refreshStatus();
    if (!life || disposed_) {
      co_return;
    }
  } else {
    showUnavailable(kStatusFailedText);
  }
  // One notification covers both the loaded settings and the status.
  notify();
}

QCoro::Task<void> AdBlockService::sync() {
  if (disposed_) {
    co_return;
  }
  EncodableList hosts;
  for (const QString& host : std::as_const(allowedHosts_)) {
    hosts.emplace_back(host);
  }
  // Both settings are sent on each push, even when only one of them changed.
  const EncodableValue arguments(EncodableMap{{EncodableValue("enabled"), enabled_},
                                              {EncodableValue("allowedHosts"), std::move(hosts)}});
  // A missing handler counts as success here, so load() goes on to refreshStatus(), which chooses
  // the text for that case. Other errors reach the caller.
  try {
    co_await channelOn(messenger_).invokeMethod(QStringLiteral("configure"), arguments);
  } catch (const engine::MissingPluginException&) {
    // No native filtering in this build: nothing to tell.
  }
}

QCoro::Task<void> AdBlockService::refreshStatus() {
  if (disposed_) {
    co_return;
  }
  const auto life = life_.token();
  std::optional<EncodableValue> reply;
  // Each catch below stores a non-empty text, so an empty failure means that reply holds a value
  // and may be dereferenced.
  QString failure;
  try {
    reply = co_await channelOn(messenger_).invokeMethod(QStringLiteral("status"));
  } catch (const engine::MissingPluginException&) {
    failure = kUnavailableText;
  } catch (const std::exception& error) {
    qWarning() << "Ad protection status could not be read:" << error.what();
    failure = kStatusFailedText;
  }
  if (!life || disposed_) {
    co_return;
  }
  if (!failure.isEmpty()) {
    showUnavailable(failure);
  } else if (reply->isNull()) {
    // A null answer is read as a status with no entries: protection shows as unavailable, and the
    // version and update time are cleared.
    applyStatus(EncodableMap{});
  } else if (const EncodableMap* status = reply->asMap()) {
    applyStatus(*status);
  } else {
    qWarning() << "Ad protection status is not a map; protection shows as unavailable.";
    showUnavailable(kStatusFailedText);
  }
}

// Rebuilds all status fields from one reply, so a key that is absent this time resets its field
// instead of keeping the earlier value.
void AdBlockService::applyStatus(const EncodableMap& status) {
  available_ = isTrue(status, QStringLiteral("available"));
  updatesConfigured_ = isTrue(status, QStringLiteral("updatesConfigured"));
  version_ = integerPart(status.find(QStringLiteral("version")));
  const EncodableValue* updatedAt = status.find(QStringLiteral("updatedAt"));
  const QString* updatedAtText = updatedAt ? updatedAt->asString() : nullptr;
  updatedAt_ = updatedAtText ? foundation::Time::tryParse(*updatedAtText) : std::nullopt;

  const EncodableValue* updateError = status.find(QStringLiteral("lastUpdateError"));
  const QString* updateErrorText = updateError ? updateError->asString() : nullptr;
  const EncodableValue* state = status.find(QStringLiteral("state"));
  const bool lastKnownGood = state && state->asString() && *state->asString() == u"last_known_good";
  // The first match wins, so the order is a ranking. An available filter that reports both a
  // lastUpdateError and the state "last_known_good" shows the failed update, not the last known
  // good rules.
  if (!available_) {
    statusText_ = kUnavailableText;
  } else if (updateErrorText && !updateErrorText->isEmpty()) {
    statusText_ = kUpdateFailedText;
  } else if (lastKnownGood) {
    statusText_ = kLastKnownGoodText;
  } else if (updatesConfigured_) {
    statusText_ = kVerifiedText;
  } else {
    statusText_ = kBundledText;
  }
}

// Changes only the flag and the text; version_, updatedAt_ and updatesConfigured_ keep what the
// last status gave them.
void AdBlockService::showUnavailable(const QString& text) {
  available_ = false;
  statusText_ = text;
}

QCoro::Task<void> AdBlockService::configure(AdBlockSettingsChange change) {
  const auto life = life_.token();
  // load() assigns the same fields, so a change applied before it finished could be overwritten by
  // the stored values.
  co_await ready();
  if (!life || disposed_) {
    co_return;
  }
  if (change.enabled) {
    enabled_ = *change.enabled;
  }
  if (change.allowedHosts) {
    allowedHosts_ = normalizedHosts(*change.allowedHosts);
  }
  // The error is held back rather than thrown at once, so that listeners are notified before the
  // caller sees it.
  std::exception_ptr pushFailure;
  try {
    co_await sync();
  } catch (...) {
    pushFailure = std::current_exception();
  }
  if (!life || disposed_) {
    co_return;
  }
  // The new values are in memory whether or not the native side took them: listeners see them.
  notify();
  if (pushFailure) {
    // Leaves before store(), so the preferences keep the earlier values. If blocking is turned off
    // and the push fails, enabled_ is false in memory while the stored setting stays as it was.
    std::rethrow_exception(pushFailure);
  }
  co_await store();
}

QCoro::Task<void> AdBlockService::store() {
  const auto life = life_.token();
  foundation::PreferenceStore* preferences = co_await foundation::PreferenceStore::instance();
  if (!life || disposed_) {
    co_return;
  }
  // Copied before the first write is awaited, so the stored hosts belong to the same moment as the
  // enabled_ passed below, even if allowedHosts_ changes during the wait.
  const QStringList hosts = allowedHosts_;
  const bool storedEnabled = co_await preferences->setBool(kEnabledKey, enabled_);
  if (!life || disposed_) {
    co_return;
  }
  const bool storedHosts = co_await preferences->setStringList(kAllowedHostsKey, hosts);
  // The second write is tried even when the first reports failure; either one failing is an error
  // for the caller.
  if (!storedEnabled || !storedHosts) {
    throw foundation::StateError(QStringLiteral("Ad protection settings could not be saved."));
  }
}

QCoro::Task<void> AdBlockService::refresh() {
  const auto life = life_.token();
  co_await ready();
  if (!life || disposed_) {
    co_return;
  }
  co_await refreshStatus();
  if (!life || disposed_) {
    co_return;
  }
  // refreshStatus() changes the fields without telling listeners, so its callers have to notify.
  notify();
}

QCoro::Task<void> AdBlockService::updateFilters() { co_await ready(); }

QCoro::Task<bool> AdBlockService::shouldBlockNavigation(QString url, std::optional<QString> pageUrl) {
  const auto life = life_.token();
  co_await ready();
  // With blocking off the answer is false without asking the native side.
  if (!life || disposed_ || !enabled_) {
    co_return false;
  }
  // A missing page address is sent as an explicit null, so the key "pageUrl" is present in each
  // request.
  const EncodableValue arguments(
      EncodableMap{{EncodableValue("url"), std::move(url)},
                   {EncodableValue("pageUrl"), pageUrl ? EncodableValue(*pageUrl) : EncodableValue()}});
  try {
    const EncodableValue reply =
        co_await channelOn(messenger_).invokeMethod(QStringLiteral("shouldBlockNavigation"), arguments);
    // Only a reply that reads as true blocks; a null reply or one of another type lets the
    // navigation through.
    co_return reply.toBool() == true;
  } catch (const engine::MissingPluginException&) {
    co_return false;
  } catch (const std::exception& error) {
    // A popup is still decided when the native check fails: it is simply not treated as an ad.
    qWarning() << "The ad check of a navigation failed:" << error.what();
    co_return false;
  }
}

bool AdBlockService::isValidHost(const QString& host) {
  if (host.isEmpty() || host.size() > kMaxHostLength) {
    return false;
  }
  for (const QStringView label : QStringView(host).split(u'.')) {
    if (!isValidLabel(label)) {
      return false;
    }
  }
  return true;
}

// The list keeps the order and the set finds repeats. For " Example.com ", "example.com",
// "bad_host" and "a.org" the result is "example.com" and "a.org".
QStringList AdBlockService::normalizedHosts(const QStringList& hosts) {
  QStringList kept;
  QSet<QString> seen;
  for (const QString& entry : hosts) {
    const QString host = entry.trimmed().toLower();
    if (!isValidHost(host) || seen.contains(host)) {
      continue;
    }
    seen.insert(host);
    kept.append(host);
    // Counts the hosts kept, not the entries read, so invalid entries and repeats do not use up
    // the limit.
    if (kept.size() == kMaxAllowedHosts) {
      break;
    }
  }
  return kept;
}

void AdBlockService::didChangeAppLifecycleState(app::AppLifecycleState state) {
  if (state != app::AppLifecycleState::resumed || disposed_) {
    return;
  }
  // The background update has nothing to fetch here; it only waits for the start to finish.
  foundation::spawn(updateFilters(), QStringLiteral("ad-block background update"));
}

// Running coroutines are not cancelled; they see disposed_ when they resume and stop. This can run
// twice, from the provider's onDispose and again from the destructor.
void AdBlockService::dispose() {
  disposed_ = true;
  revision_.dispose();
}

QCoro::Task<std::vector<LicenseEntry>> AdBlockService::licenseEntries(engine::Messenger* messenger) {
  QString engineNotice;
  try {
    const EncodableValue reply = co_await channelOn(messenger).invokeMethod(QStringLiteral("licenseNotices"));
    const EncodableMap* notices = reply.asMap();
    // Without a readable notice engineNotice stays empty, and both entries are still returned with
    // their fixed texts.
    const EncodableValue* notice = notices ? notices->find(kFilterEngineNoticeKey) : nullptr;
    if (notice && notice->asString()) {
      engineNotice = *notice->asString();
    }
  } catch (const std::exception& error) {
    qDebug() << "The filter engine's licence notice could not be read:" << error.what();
  }
  std::vector<LicenseEntry> entries;
  entries.push_back(LicenseEntry{QStringList{kEnginePackage, kBindingsPackage},
                                 kEnginePreamble + QStringLiteral("\n\n") + engineNotice});
  entries.push_back(
      LicenseEntry{QStringList{QStringLiteral("EasyList"), QStringLiteral("EasyPrivacy")}, kListsNotice});
  co_return entries;
}

const foundation::Provider<engine::Messenger*> adBlockMessengerProvider(
    QStringLiteral("adBlockMessengerProvider"),
    [](foundation::Ref&) -> engine::Messenger* { return nullptr; });

const foundation::Provider<std::shared_ptr<AdBlockService>> adBlockProvider(
    QStringLiteral("adBlockProvider"), [](foundation::Ref& ref) {
      engine::Messenger* messenger = ref.read(adBlockMessengerProvider);
      auto service = std::make_shared<AdBlockService>(messenger);
      // The licence page lists the filter engine and the filter lists once, however often the service
      // is created: a new service's messenger replaces the earlier one.
      app::LicenseRegistry::instance().add(QStringLiteral("adblock"),
                                           [messenger] { return AdBlockService::licenseEntries(messenger); });
      // The lifecycle listener must not own the service, or the subscription would keep it alive.
      const std::weak_ptr<AdBlockService> weak(service);
      auto lifecycle = std::make_shared<foundation::Subscription>(
          ref.read(app::appLifecycleProvider)->listen([weak](app::AppLifecycleState state) {
            if (const auto alive = weak.lock()) {
              alive->didChangeAppLifecycleState(state);
            }
          }));
      // The subscription is cancelled first, so no lifecycle event arrives during disposal.
      // dispose() is called explicitly because others may still hold the shared pointer, which
      // would delay the destructor.
      ref.onDispose([weak, lifecycle] {
        lifecycle->cancel();
        if (const auto alive = weak.lock()) {
          alive->dispose();
        }
      });
      return service;
    });

}  // namespace varnel::browser
