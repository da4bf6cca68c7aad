/*
 * Builds provider values on first read, caches them by key, and drops them when something they
 * watched changes. Disposing a value raises its entry's generation, so links recorded under an
 * older generation are simply ignored. An invalidated entry is rebuilt at once only if it has
 * listeners; otherwise the next valueOf() builds it. Callbacks and resumed coroutines can re-enter
 * the container, so lists are copied or swapped out before they are walked.
 */
#include "foundation/provider_container.h"

#include <QDebug>

#include <algorithm>
#include <atomic>

namespace foundation {

namespace detail {

quint64 nextProviderId() {
  static std::atomic<quint64> next{0};
  return ++next;
}

}  // namespace detail

using detail::Entry;

ProviderContainer::~ProviderContainer() { dispose(); }

void ProviderContainer::dispose() {
  if (disposed_) {
    return;
  }
  // Set before any disposer runs, so one that looks up a provider gets a StateError and nothing is
  // rebuilt.
  disposed_ = true;
  std::vector<std::shared_ptr<Entry>> built;
  for (const auto& [key, entry] : entries_) {
    if (entry->built) {
      built.push_back(entry);
    }
  }
  // Order is given when a build finishes. If A's build first builds B, B gets 1 and A gets 2, so A
  // is disposed while B still stands.
  std::sort(built.begin(), built.end(), [](const auto& a, const auto& b) { return a->order > b->order; });
  for (const auto& entry : built) {
    disposeValue(*entry);
  }
  auto entries = std::exchange(entries_, {});
  for (const auto& [key, entry] : entries) {
    entry->container = nullptr;
    entry->listeners.clear();
    entry->dependents.clear();
    // Waiting readers wake up, see the container gone and raise.
    for (const auto waiter : std::exchange(entry->waiters, {})) {
      waiter.resume();
    }
  }
}

std::shared_ptr<Entry> ProviderContainer::findOrAdd(const detail::ProviderKey& key, const QString& name) {
  if (disposed_) {
    throw StateError(QStringLiteral("The provider %1 was read after its container was disposed.").arg(name));
  }
  auto& entry = entries_[key];
  if (!entry) {
    entry = std::make_shared<Entry>();
    entry->container = this;
    entry->key = key;
    entry->name = name;
  }
  return entry;
}

const std::any& ProviderContainer::valueOf(const std::shared_ptr<Entry>& entry) {
  if (!entry->built) {
    buildEntry(entry);
  }
  return entry->value;
}

void ProviderContainer::buildEntry(const std::shared_ptr<Entry>& entry) {
  // A read that leads back here during the build, as in A to B to A, throws instead of recursing
  // without end.
  if (entry->building) {
    throw StateError(QStringLiteral("The provider %1 depends on itself.").arg(entry->name));
  }
  entry->building = true;
  Ref ref(entry);
  try {
    std::any value = entry->build(ref);
    entry->building = false;
    entry->value = std::move(value);
  } catch (...) {
    entry->building = false;
    // Runs the disposers registered before the failure and makes the watches of this attempt
    // stale. The entry stays unbuilt, so the next read tries again.
    disposeValue(*entry);
    throw;
  }
  entry->built = true;
  entry->order = ++nextOrder_;
  // Runs once per build, and only after built is set, so start() can read this entry without
  // building it again.
  if (auto start = std::exchange(entry->start, nullptr)) {
    start();
  }
}

void ProviderContainer::watch(const std::shared_ptr<Entry>& watched, const std::shared_ptr<Entry>& watcher,
                              bool onValueChange) {
  watched->dependents.push_back(detail::Dependent{watcher, watcher->generation, onValueChange});
}

Subscription ProviderContainer::addListener(const std::shared_ptr<Entry>& entry,
                                            std::function<void()> listener) {
  // Building first means that a build that throws leaves no listener behind.
  valueOf(entry);
  const quint64 id = ++nextListenerId_;
  entry->listeners.emplace(id, std::move(listener));
  // The weak pointer lets a subscription outlive the entry; ending it then does nothing.
  return Subscription([weak = std::weak_ptr<Entry>(entry), id] {
    if (const auto alive = weak.lock()) {
      alive->listeners.erase(id);
    }
  });
}

void ProviderContainer::changeValue(const std::shared_ptr<Entry>& entry, std::any value) {
  entry->value = std::move(value);
  // Dependents go first, so a listener that reads one of them gets a value built from the new one.
  invalidateDependents(*entry, true);
  notify(entry);
}

void ProviderContainer::invalidateKey(const detail::ProviderKey& key) {
  const auto it = entries_.find(key);
  if (it != entries_.end()) {
    invalidateEntry(it->second);
  }
}

void ProviderContainer::invalidateEntry(const std::shared_ptr<Entry>& entry) {
  // This also ends the walk at an entry already invalidated by another path and not rebuilt.
  if (!entry->built || disposed_) {
    return;
  }
  disposeValue(*entry);
  invalidateDependents(*entry, false);
  if (!entry->listeners.empty()) {
    valueOf(entry);
    notify(entry);
  }
}

void ProviderContainer::disposeKey(const detail::ProviderKey& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) {
    return;
  }
  // Keeps the entry alive after the erase. As the key is already gone, a lookup made by a disposer
  // creates a fresh entry.
  const std::shared_ptr<Entry> entry = it->second;
  entries_.erase(it);
  disposeValue(*entry);
  entry->container = nullptr;
  entry->listeners.clear();
  invalidateDependents(*entry, false);
  for (const auto waiter : std::exchange(entry->waiters, {})) {
    waiter.resume();
  }
}

bool ProviderContainer::disposeKeyIfUnused(const detail::ProviderKey& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end() || !it->second->listeners.empty()) {
    return false;
  }
  const bool watched = std::any_of(
      it->second->dependents.begin(), it->second->dependents.end(), [](const detail::Dependent& dependent) {
        const auto watcher = dependent.entry.lock();
        // A link recorded at generation 3 does not count once its watcher is at 4.
        return watcher && watcher->built && watcher->generation == dependent.generation;
      });
  if (watched) {
    return false;
  }
  disposeKey(key);
  return true;
}

void ProviderContainer::disposeValue(Entry& entry) {
  ++entry.generation;
  entry.built = false;
  entry.start = nullptr;
  // With keepsPrevious the old value remains in the entry, but built is false, so valueOf() still
  // rebuilds before returning.
  if (!entry.keepsPrevious) {
    entry.value.reset();
  }
  // A failing dispose callback must not keep the others from running.
  auto disposers = std::exchange(entry.disposers, {});
  // Last registered runs first, so a resource goes before those it was set up on.
  for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
    try {
      (*it)();
    } catch (const std::exception& error) {
      qWarning() << "Disposing" << entry.name << "failed:" << error.what();
    }
  }
}

void ProviderContainer::invalidateDependents(Entry& entry, bool valueChanged) {
  std::vector<std::shared_ptr<Entry>> stale;
  std::vector<detail::Dependent> kept;
  for (const auto& dependent : std::exchange(entry.dependents, {})) {
    const auto watcher = dependent.entry.lock();
    if (!watcher || watcher->generation != dependent.generation) {
      continue;
    }
    if (valueChanged && !dependent.onValueChange) {
      // This watcher follows rebuilds only, so its link survives a mere change of value.
      kept.push_back(dependent);
    } else {
      stale.push_back(watcher);
    }
  }
  entry.dependents.insert(entry.dependents.end(), kept.begin(), kept.end());
  // Done after the sorting, because a rebuilt watcher may call watch() and append to
  // entry.dependents.
  for (const auto& watcher : stale) {
    invalidateEntry(watcher);
  }
}

void ProviderContainer::notify(const std::shared_ptr<Entry>& entry) {
  std::vector<quint64> ids;
  for (const auto& [id, listener] : entry->listeners) {
    ids.push_back(id);
  }
  // Looking each id up again skips listeners removed during this round; ones added meanwhile wait
  // for the next.
  for (const quint64 id : ids) {
    const auto it = entry->listeners.find(id);
    if (it != entry->listeners.end()) {
      // The copy keeps the function alive if the listener ends its own subscription.
      const auto listener = it->second;
      listener();
    }
  }
  for (const auto waiter : std::exchange(entry->waiters, {})) {
    waiter.resume();
  }
}

bool ProviderContainer::isBuilt(const detail::ProviderKey& key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second->built;
}

}  // namespace foundation
