/*
 * Loads the accent and text scale from the preference store and applies changes to them. The load
 * starts in the constructor. A setter checks its argument and queues a change, which waits for the
 * load, merges with the current state, writes the changed keys and then publishes the result. The
 * coroutines hold a shared Life block instead of the notifier, so they can finish after it is
 * gone.
 */
#include "varnel/app/appearance_settings_notifier.h"

#include "foundation/errors.h"
#include "varnel/app/preference_source_provider.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnel::app {

// The notifier's destructor sets owner to null, so a coroutine must test it again after a wait
// before using it.
struct AppearanceSettingsNotifier::Life {
  AppearanceSettingsNotifier* owner = nullptr;
  foundation::PreferenceStore::Source source;

  QCoro::Task<foundation::PreferenceStore*> store() const {
    return source ? source() : foundation::PreferenceStore::instance();
  }
};

namespace {

// Values of a wrong type or out of range never fail the load: they read as the default or the
// nearest allowed value.
AppearanceSettings readStored(const foundation::PreferenceStore& store) {
  AppearanceSettings settings;
  const auto accent = store.getInt(QString::fromLatin1(AppearanceSettingsNotifier::kAccentKey));
  // The check runs on the wide value before the cast; a number beyond 32 bits is dropped instead
  // of wrapping into an accent.
  if (accent && AppearanceSettings::isAvailableAccent(*accent)) settings.accent = quint32(*accent);
  const auto scale = store.getDouble(QString::fromLatin1(AppearanceSettingsNotifier::kTextScaleKey));
  // NaN would pass through clamp unchanged, so non-finite values keep the default, while a stored
  // 2.0 becomes 1.3.
  if (scale && std::isfinite(*scale)) {
    settings.textScale =
        std::clamp(*scale, AppearanceSettings::kMinTextScale, AppearanceSettings::kMaxTextScale);
  }
  return settings;
}

}  // namespace

AppearanceSettingsNotifier::AppearanceSettingsNotifier(foundation::PreferenceStore::Source source)
    : foundation::StateHolder<AppearanceSettings>(AppearanceSettings{}),
      life_(std::make_shared<Life>(Life{this, std::move(source)})),
      loaded_(runLoad(life_)) {}

AppearanceSettingsNotifier::~AppearanceSettingsNotifier() { life_->owner = nullptr; }

QCoro::Task<void> AppearanceSettingsNotifier::setAccent(quint32 accent) {
  if (!AppearanceSettings::isAvailableAccent(accent)) {
    throw foundation::FormatError(QStringLiteral("Choose an available accent."));
  }
  co_await queue({.accent = accent});
}

QCoro::Task<void> AppearanceSettingsNotifier::setTextScale(double scale) {
  if (!std::isfinite(scale)) {
    throw foundation::FormatError(QStringLiteral("The text size %1 is not a number.").arg(scale));
  }
  co_await queue(
      {.textScale = std::clamp(scale, AppearanceSettings::kMinTextScale, AppearanceSettings::kMaxTextScale)});
}

QCoro::Task<void> AppearanceSettingsNotifier::reset() {
  // These are two separate changes: if saving the accent throws, the text scale stays as it was.
  co_await setAccent(AppearanceSettings::kDefaultAccent);
  co_await setTextScale(AppearanceSettings::kDefaultTextScale);
}

QCoro::Task<void> AppearanceSettingsNotifier::queue(AppearanceSettings::Changes changes) {
  return writes_.enqueue(
      [life = life_, loaded = loaded_, changes]() { return runChange(life, loaded, changes); });
}

QCoro::Task<void> AppearanceSettingsNotifier::runLoad(std::shared_ptr<Life> life) {
  const foundation::PreferenceStore* store = co_await life->store();
  const AppearanceSettings settings = readStored(*store);
  if (life->owner) life->owner->set(settings);
}

QCoro::Task<void> AppearanceSettingsNotifier::runChange(std::shared_ptr<Life> life,
                                                        foundation::async::SharedTask<> loaded,
                                                        AppearanceSettings::Changes changes) {
  // A failed load raises its failure here, so nothing is written over settings that could not be
  // read.
  co_await loaded.wait();
  if (!life->owner) co_return;
  // Merging waits until now: if the change before set the scale to 1.2, an accent change carries
  // 1.2 along, not the older 1.0.
  const AppearanceSettings next = life->owner->state().copyWith(changes);
  foundation::PreferenceStore* store = co_await life->store();
  if (changes.accent) {
    const bool stored = co_await store->setInt(QString::fromLatin1(kAccentKey), qint64(next.accent));
    if (!stored) throw foundation::StateError(QStringLiteral("Accent color could not be saved."));
  }
  if (changes.textScale) {
    const bool stored = co_await store->setDouble(QString::fromLatin1(kTextScaleKey), next.textScale);
    if (!stored) throw foundation::StateError(QStringLiteral("Text size could not be saved."));
  }
  // If the notifier went away during the write, the stored value stays and only the publishing is
  // skipped.
  if (life->owner) life->owner->set(next);
}

const foundation::Provider<std::shared_ptr<AppearanceSettingsNotifier>> appearanceSettingsProvider(
    QStringLiteral("appearanceSettingsProvider"), [](foundation::Ref& ref) {
      return std::make_shared<AppearanceSettingsNotifier>(ref.read(preferenceSourceProvider));
    });

}  // namespace varnel::app
