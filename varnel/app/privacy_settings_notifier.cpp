#include "varnel/app/privacy_settings_notifier.h"

#include <utility>

namespace varnel::app {

struct PrivacySettingsNotifier::Life {
  PrivacySettingsNotifier* owner = nullptr;
  // The value last loaded or stored; changes build on it even after the holder is gone.
  PrivacySettings committed;
  // The stored value could not be read: it must be copied aside before anything replaces it.
  bool backupPending = false;
};

PrivacySettingsNotifier::PrivacySettingsNotifier(LocalStorePtr store)
    : foundation::StateHolder<PrivacySettings>(PrivacySettings{}),
      store_(std::move(store)),
      life_(std::make_shared<Life>(Life{this, PrivacySettings{}, false})),
      loaded_(runLoad(life_, store_)) {}

PrivacySettingsNotifier::~PrivacySettingsNotifier() { life_->owner = nullptr; }

QCoro::Task<void> PrivacySettingsNotifier::update(PrivacySettings settings) {
  return commit([settings = std::move(settings)](const PrivacySettings&) { return settings; });
}

QCoro::Task<void> PrivacySettingsNotifier::update(PrivacySettingsChanges changes) {
  return commit(
      [changes = std::move(changes)](const PrivacySettings& latest) { return latest.copyWith(changes); });
}

QCoro::Task<void> PrivacySettingsNotifier::commit(Next next) {
  return writes_.enqueue([life = life_, store = store_, loaded = loaded_, next = std::move(next)]() {
    return runChange(life, store, loaded, next);
  });
}

QCoro::Task<void> PrivacySettingsNotifier::runLoad(std::shared_ptr<Life> life, LocalStorePtr store) {
  try {
    const PrivacySettings settings = PrivacySettings::fromMap(co_await store->loadPrivacySettings());
    life->committed = settings;
    if (life->owner) life->owner->set(settings);
  } catch (...) {
    life->backupPending = true;
    throw;
  }
}

QCoro::Task<void> PrivacySettingsNotifier::runChange(std::shared_ptr<Life> life, LocalStorePtr store,
                                                     foundation::async::SharedTask<> loaded, Next next) {
  // A change made while the first load runs waits for it, so the load can neither replace the change
  // nor be replaced by a record built from the defaults.
  try {
    co_await loaded.wait();
  } catch (...) {
    // The defaults stay; the unreadable value is backed up below before it is replaced.
  }
  if (life->backupPending) {
    co_await store->backupRawValue(QString::fromLatin1(storage::LocalStore::kPrivacySettingsKey));
    life->backupPending = false;
  }
  const PrivacySettings settings = next(life->committed);
  co_await store->savePrivacySettings(settings.toMap());
  life->committed = settings;
  if (life->owner) life->owner->set(settings);
}

const foundation::Provider<std::shared_ptr<PrivacySettingsNotifier>> privacySettingsProvider(
    QStringLiteral("privacySettingsProvider"), [](foundation::Ref& ref) {
      return std::make_shared<PrivacySettingsNotifier>(ref.read(localStoreProvider));
    });

}  // namespace varnel::app
