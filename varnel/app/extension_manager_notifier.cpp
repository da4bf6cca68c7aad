/*
 * Keeps built-in and user extensions in one list in memory and splits them again for storage. The
 * constructor starts load(), and the three operations go through change(), which waits for that
 * read, computes the next list, publishes it and queues persist(). Coroutines that may outlast the
 * notifier share a Life, whose owner turns null on destruction. Its backupPending flag carries a
 * failed read over to the first write.
 */
#include "varnel/app/extension_manager_notifier.h"

#include "varnel/app/built_in_extensions.h"

#include <QtDebug>

#include <algorithm>
#include <utility>

namespace varnel::app {

namespace {

using storage::ExtensionStateMap;
using storage::LocalStore;

QList<VarnelExtension> builtInsWith(const ExtensionStateMap& switches) {
  QList<VarnelExtension> list;
  for (const ExtensionManifest& manifest : BuiltInExtensions::manifests()) {
    list.append(VarnelExtension{
        .manifest = manifest,
        .enabled = switches.value(manifest.id, false),
        .installedAt = BuiltInExtensions::epoch(),
    });
  }
  return list;
}

// The operations build their changes outside any coroutine frame: g++ 12 destroys a lambda made inside a
// co_await expression twice.
QCoro::Task<void> withoutAnswer(QCoro::Task<bool> change) { co_await std::move(change); }

}  // namespace

// life_ must be declared before loaded_, since load() takes it while the members are still being
// initialised.
ExtensionManagerNotifier::ExtensionManagerNotifier(LocalStorePtr store)
    : StateHolder(QList<VarnelExtension>{}),
      life_(std::make_shared<Life>(Life{this, std::move(store), false})),
      loaded_(load(life_)) {}

ExtensionManagerNotifier::~ExtensionManagerNotifier() { life_->owner = nullptr; }

QCoro::Task<bool> ExtensionManagerNotifier::addCustom(ExtensionManifest manifest) {
  return change([manifest = std::move(manifest)](
                    const QList<VarnelExtension>& current) -> std::optional<QList<VarnelExtension>> {
    for (const VarnelExtension& extension : current) {
      // The list holds the built-ins too, so a user manifest with the id "varnel.night-tint" is
      // refused.
      if (extension.manifest.id == manifest.id) return std::nullopt;
    }
    QList<VarnelExtension> next = current;
    next.append(
        VarnelExtension{.manifest = manifest, .enabled = true, .installedAt = foundation::Time::now()});
    return next;
  });
}

QCoro::Task<void> ExtensionManagerNotifier::setEnabled(QString id, bool enabled) {
  return withoutAnswer(
      change([id = std::move(id),
              enabled](const QList<VarnelExtension>& current) -> std::optional<QList<VarnelExtension>> {
        QList<VarnelExtension> next = current;
        for (VarnelExtension& extension : next) {
          if (extension.manifest.id == id) extension = extension.copyWith({.enabled = enabled});
        }
        return next;
      }));
}

QCoro::Task<void> ExtensionManagerNotifier::remove(QString id) {
  return withoutAnswer(change(
      [id = std::move(id)](const QList<VarnelExtension>& current) -> std::optional<QList<VarnelExtension>> {
        const auto first = std::find_if(current.begin(), current.end(),
                                        [&id](const VarnelExtension& e) { return e.manifest.id == id; });
        // Looking at the first match is enough to protect a built-in, because built-ins stand
        // ahead of user extensions in the list.
        if (first == current.end() || first->manifest.builtIn) return std::nullopt;
        QList<VarnelExtension> next = current;
        next.removeIf([&id](const VarnelExtension& e) { return e.manifest.id == id; });
        return next;
      }));
}

QCoro::Task<bool> ExtensionManagerNotifier::change(Change compute) {
  // This copy keeps Life alive across the wait. After it, the notifier may be gone, so members are
  // reached through life->owner and not through this.
  const auto life = life_;
  co_await loaded_.wait();
  if (!life->owner) co_return false;
  std::optional<QList<VarnelExtension>> next = compute(life->owner->state());
  if (!next) co_return false;
  // No co_await lies between reading the state and setting it, so when two changes wait for the
  // load, the second computes from the first one's result.
  life->owner->set(*next);
  co_await life->owner->enqueuePersist(life, *next);
  co_return true;
}

// Not a coroutine: lambdas with captures are built outside coroutine frames.
QCoro::Task<void> ExtensionManagerNotifier::enqueuePersist(const std::shared_ptr<Life>& life,
                                                           const QList<VarnelExtension>& list) {
  return writes_.enqueue([life, list]() { return persist(life, list); });
}

QCoro::Task<void> ExtensionManagerNotifier::load(std::shared_ptr<Life> life) {
  QList<VarnelExtension> list;
  try {
    const ExtensionStateMap switches = co_await life->store->loadExtensionState();
    const QList<VarnelExtension> custom = co_await life->store->loadCustomExtensions();
    // Assigned once both reads have succeeded. If the second fails, the switches already read are
    // dropped as well, and the fallback below shows the built-ins switched off with no user
    // extensions.
    list = builtInsWith(switches) + custom;
  } catch (const std::exception& error) {
    qWarning().noquote() << "The installed extensions could not be read:" << error.what();
    life->backupPending = true;
    list = builtInsWith({});
  }
  if (life->owner) life->owner->set(std::move(list));
}

QCoro::Task<void> ExtensionManagerNotifier::persist(std::shared_ptr<Life> life, QList<VarnelExtension> list) {
  // Works from its own list and Life, never from the owner, so it writes the state as it was when
  // the change was queued, even if later changes have followed.
  ExtensionStateMap switches;
  QList<VarnelExtension> custom;
  for (const VarnelExtension& extension : list) {
    if (extension.manifest.builtIn) {
      switches.insert(extension.manifest.id, extension.enabled);
    } else {
      custom.append(extension);
    }
  }
  if (life->backupPending) {
    // Raises when a copy fails: the stored values then stay, and the next change tries again.
    co_await life->store->backupRawValue(QString::fromLatin1(LocalStore::kExtensionStateKey));
    co_await life->store->backupRawValue(QString::fromLatin1(LocalStore::kCustomExtensionsKey));
    // Cleared after both copies succeed; if the second one fails, the next write copies both
    // again.
    life->backupPending = false;
  }
  // The saves are separate: if the first raises, the user extensions are not written.
  co_await life->store->saveExtensionState(switches);
  co_await life->store->saveCustomExtensions(custom);
}

const foundation::Provider<std::shared_ptr<ExtensionManagerNotifier>> extensionManagerProvider(
    QStringLiteral("extensionManagerProvider"), [](foundation::Ref& ref) {
      return std::make_shared<ExtensionManagerNotifier>(ref.read(localStoreProvider));
    });

}  // namespace varnel::app
