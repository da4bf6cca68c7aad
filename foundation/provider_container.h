#pragma once

#include "foundation/async_value.h"
#include "foundation/errors.h"
#include "foundation/subscription.h"

#include <QCoroTask>
#include <QString>

#include <any>
#include <concepts>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace foundation {

class ProviderContainer;
class Ref;

namespace detail {

quint64 nextProviderId();

// Identifies one provider instance: the provider (or family) and, for a family member, its argument.
struct ProviderKey {
  quint64 id = 0;
  QString arg;
  bool operator<(const ProviderKey& other) const { return id != other.id ? id < other.id : arg < other.arg; }
};

inline QString familyKey(const QString& arg) { return arg; }
template <std::integral I>
QString familyKey(I arg) {
  return QString::number(arg);
}

struct Entry;

// A watcher of an entry: rebuilt when the entry is invalidated and, unless it only waits for the
// entry's future, when the entry's value changes.
struct Dependent {
  std::weak_ptr<Entry> entry;
  quint64 generation = 0;
  bool onValueChange = true;
};

struct Entry {
  ProviderContainer* container = nullptr;
  ProviderKey key;
  QString name;
  std::function<std::any(Ref&)> build;
  std::any value;
  bool built = false;
  bool building = false;
  // Future providers keep their last result while they compute the next one.
  bool keepsPrevious = false;
  quint64 generation = 0;
  quint64 order = 0;
  std::vector<std::function<void()>> disposers;
  std::vector<Dependent> dependents;
  std::map<quint64, std::function<void()>> listeners;
  std::vector<std::coroutine_handle<>> waiters;
  std::function<void()> start;
};

}  // namespace detail

// A provider of a value of type T, declared once (usually as a global constant) and read from a
// container, which creates the value on first read and keeps it until it is invalidated or disposed.
template <typename T>
class Provider {
 public:
  using Create = std::function<T(Ref&)>;

  Provider(QString name, Create create)
      : key_{detail::nextProviderId(), {}}, name_(std::move(name)), create_(std::move(create)) {}

  const QString& name() const { return name_; }

 private:
  template <typename, typename>
  friend class ProviderFamily;
  friend class ProviderContainer;
  friend class Ref;

  Provider(detail::ProviderKey key, QString name, Create create)
      : key_(std::move(key)), name_(std::move(name)), create_(std::move(create)) {}

  detail::ProviderKey key_;
  QString name_;
  Create create_;
};

// A provider whose value is computed by a task; readers get an AsyncValue<T>.
template <typename T>
class FutureProvider {
 public:
  using Create = std::function<QCoro::Task<T>(Ref&)>;

  FutureProvider(QString name, Create create)
      : key_{detail::nextProviderId(), {}}, name_(std::move(name)), create_(std::move(create)) {}

  const QString& name() const { return name_; }

 private:
  template <typename, typename>
  friend class FutureProviderFamily;
  friend class ProviderContainer;
  friend class Ref;

  FutureProvider(detail::ProviderKey key, QString name, Create create)
      : key_(std::move(key)), name_(std::move(name)), create_(std::move(create)) {}

  detail::ProviderKey key_;
  QString name_;
  Create create_;
};

// Providers keyed by a value (a tab id, say): each argument has its own instance in a container.
template <typename T, typename Arg>
class ProviderFamily {
 public:
  using Create = std::function<T(Ref&, const Arg&)>;

  ProviderFamily(QString name, Create create)
      : id_(detail::nextProviderId()),
        name_(std::move(name)),
        create_(std::make_shared<Create>(std::move(create))) {}

  Provider<T> operator()(const Arg& arg) const {
    const QString key = detail::familyKey(arg);
    return Provider<T>(detail::ProviderKey{id_, key}, name_ + QLatin1Char('(') + key + QLatin1Char(')'),
                       [create = create_, arg](Ref& ref) { return (*create)(ref, arg); });
  }

 private:
  quint64 id_;
  QString name_;
  std::shared_ptr<Create> create_;
};

template <typename T, typename Arg>
class FutureProviderFamily {
 public:
  using Create = std::function<QCoro::Task<T>(Ref&, const Arg&)>;

  FutureProviderFamily(QString name, Create create)
      : id_(detail::nextProviderId()),
        name_(std::move(name)),
        create_(std::make_shared<Create>(std::move(create))) {}

  FutureProvider<T> operator()(const Arg& arg) const {
    const QString key = detail::familyKey(arg);
    return FutureProvider<T>(detail::ProviderKey{id_, key}, name_ + QLatin1Char('(') + key + QLatin1Char(')'),
                             [create = create_, arg](Ref& ref) { return (*create)(ref, arg); });
  }

 private:
  quint64 id_;
  QString name_;
  std::shared_ptr<Create> create_;
};

// Holds provider instances. The app has one; onboarding creates its own, independent one. Everything
// happens on the UI thread. Destroying the container disposes every instance, newest first.
class ProviderContainer {
 public:
  ProviderContainer() = default;
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  template <typename T>
  T read(const Provider<T>& provider) {
    return std::any_cast<T>(valueOf(entryFor(provider)));
  }

  template <typename T>
  AsyncValue<T> read(const FutureProvider<T>& provider) {
    return std::any_cast<AsyncValue<T>>(valueOf(entryFor(provider)));
  }

  // The result of a future provider: waits while it loads (or refreshes), then answers the value or
  // raises its error. Raises StateError when the instance is disposed meanwhile.
  template <typename T>
  QCoro::Task<T> future(FutureProvider<T> provider) {
    while (true) {
      const auto entry = entryFor(provider);
      const auto current = std::any_cast<AsyncValue<T>>(valueOf(entry));
      if (!current.isLoading()) {
        if (current.hasError()) {
          std::rethrow_exception(current.error());
        }
        co_return *current.value();
      }
      co_await ChangeAwaiter{entry.get()};
      if (!entry->container) {
        throw StateError(QStringLiteral("The provider %1 was disposed.").arg(provider.name()));
      }
    }
  }

  // Calls `listener` with every new value of the instance (creating it now if needed): after an
  // invalidation rebuilds it and, for a future provider, whenever its result arrives.
  template <typename T>
  [[nodiscard]] Subscription listen(const Provider<T>& provider,
                                    std::type_identity_t<std::function<void(const T&)>> listener) {
    return addListener(entryFor(provider),
                       [this, provider, listener = std::move(listener)] { listener(read(provider)); });
  }

  template <typename T>
  [[nodiscard]] Subscription listen(
      const FutureProvider<T>& provider,
      std::type_identity_t<std::function<void(const AsyncValue<T>&)>> listener) {
    return addListener(entryFor(provider),
                       [this, provider, listener = std::move(listener)] { listener(read(provider)); });
  }

  // Replaces how one provider (or one family member) is created in this container; must come before the
  // first read. Tests put fakes in this way.
  template <typename T>
  void overrideWith(const Provider<T>& provider, typename Provider<T>::Create create) {
    overrides_[provider.key_] = [create = std::move(create)](Ref& ref) { return std::any(create(ref)); };
  }

  template <typename T>
  void overrideWith(const FutureProvider<T>& provider, typename FutureProvider<T>::Create create) {
    futureOverrides_[provider.key_] = [create = std::move(create)](Ref& ref) {
      return std::any(std::make_shared<QCoro::Task<T>>(create(ref)));
    };
  }

  // Throws the instance away and runs its dispose callbacks; watchers are invalidated too. The next
  // read creates it again; an instance somebody listens to is rebuilt at once.
  template <typename T>
  void invalidate(const Provider<T>& provider) {
    invalidateKey(provider.key_);
  }
  template <typename T>
  void invalidate(const FutureProvider<T>& provider) {
    invalidateKey(provider.key_);
  }

  // Removes the instance completely, listeners included.
  template <typename T>
  void dispose(const Provider<T>& provider) {
    disposeKey(provider.key_);
  }
  template <typename T>
  void dispose(const FutureProvider<T>& provider) {
    disposeKey(provider.key_);
  }

  // Disposes the instance when nobody listens to it and no live instance watches it: screens call this
  // for the providers that should end, and abandon their work, once the last screen stops watching.
  // Answers whether it was disposed.
  template <typename T>
  bool disposeIfUnused(const Provider<T>& provider) {
    return disposeKeyIfUnused(provider.key_);
  }
  template <typename T>
  bool disposeIfUnused(const FutureProvider<T>& provider) {
    return disposeKeyIfUnused(provider.key_);
  }

  template <typename T>
  bool exists(const Provider<T>& provider) const {
    return isBuilt(provider.key_);
  }
  template <typename T>
  bool exists(const FutureProvider<T>& provider) const {
    return isBuilt(provider.key_);
  }

  // Disposes every instance, newest first; reads afterwards raise StateError.
  void dispose();
  bool isDisposed() const { return disposed_; }

 private:
  friend class Ref;

  // A plain pointer (the awaiting frame holds the entry): g++ 12 may destroy an awaiter temporary twice.
  struct ChangeAwaiter {
    detail::Entry* entry;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { entry->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };

  template <typename T>
  std::shared_ptr<detail::Entry> entryFor(const Provider<T>& provider) {
    auto entry = findOrAdd(provider.key_, provider.name_);
    if (!entry->build) {
      const auto override = overrides_.find(provider.key_);
      entry->build = override != overrides_.end()
                         ? override->second
                         : std::function<std::any(Ref&)>(
                               [create = provider.create_](Ref& ref) { return std::any(create(ref)); });
    }
    return entry;
  }

  template <typename T>
  std::shared_ptr<detail::Entry> entryFor(const FutureProvider<T>& provider) {
    auto entry = findOrAdd(provider.key_, provider.name_);
    if (!entry->build) {
      entry->keepsPrevious = true;
      const auto override = futureOverrides_.find(provider.key_);
      std::function<std::any(Ref&)> startTask =
          override != futureOverrides_.end() ? override->second : [create = provider.create_](Ref& ref) {
            return std::any(std::make_shared<QCoro::Task<T>>(create(ref)));
          };
      entry->build = [this, weak = std::weak_ptr<detail::Entry>(entry), startTask](Ref& ref) {
        const auto self = weak.lock();
        const auto task = std::any_cast<std::shared_ptr<QCoro::Task<T>>>(startTask(ref));
        const quint64 generation = self->generation;
        self->start = [this, weak, generation, task] { settle<T>(weak, generation, std::move(*task)); };
        return std::any(self->value.has_value() ? std::any_cast<AsyncValue<T>>(self->value).refreshing()
                                                : AsyncValue<T>::loading());
      };
    }
    return entry;
  }

  // Awaits a future provider's task and stores its result, unless the instance was rebuilt or
  // disposed meanwhile. Every failure is kept in the value, so nothing escapes this detached task.
  template <typename T>
  QCoro::Task<> settle(std::weak_ptr<detail::Entry> weak, quint64 generation, QCoro::Task<T> task) {
    std::optional<AsyncValue<T>> result;
    try {
      result = AsyncValue<T>::data(co_await std::move(task));
    } catch (...) {
      result.reset();
      const auto entry = weak.lock();
      if (entry && entry->generation == generation && entry->value.has_value()) {
        result = AsyncValue<T>::error(std::current_exception(),
                                      std::any_cast<const AsyncValue<T>&>(entry->value).value());
      } else {
        result = AsyncValue<T>::error(std::current_exception());
      }
    }
    const auto entry = weak.lock();
    if (entry && entry->generation == generation && entry->built) {
      changeValue(entry, std::any(std::move(*result)));
    }
  }

  std::shared_ptr<detail::Entry> findOrAdd(const detail::ProviderKey& key, const QString& name);
  const std::any& valueOf(const std::shared_ptr<detail::Entry>& entry);
  void buildEntry(const std::shared_ptr<detail::Entry>& entry);
  void watch(const std::shared_ptr<detail::Entry>& watched, const std::shared_ptr<detail::Entry>& watcher,
             bool onValueChange);
  Subscription addListener(const std::shared_ptr<detail::Entry>& entry, std::function<void()> listener);
  void changeValue(const std::shared_ptr<detail::Entry>& entry, std::any value);
  void invalidateKey(const detail::ProviderKey& key);
  void invalidateEntry(const std::shared_ptr<detail::Entry>& entry);
  void disposeKey(const detail::ProviderKey& key);
  bool disposeKeyIfUnused(const detail::ProviderKey& key);
  void disposeValue(detail::Entry& entry);
  void invalidateDependents(detail::Entry& entry, bool valueChanged);
  void notify(const std::shared_ptr<detail::Entry>& entry);
  bool isBuilt(const detail::ProviderKey& key) const;

  std::map<detail::ProviderKey, std::shared_ptr<detail::Entry>> entries_;
  std::map<detail::ProviderKey, std::function<std::any(Ref&)>> overrides_;
  std::map<detail::ProviderKey, std::function<std::any(Ref&)>> futureOverrides_;
  quint64 nextOrder_ = 0;
  quint64 nextListenerId_ = 0;
  bool disposed_ = false;
};

// What a provider's create function gets: access to other providers and to its own disposal.
class Ref {
 public:
  explicit Ref(std::shared_ptr<detail::Entry> entry) : entry_(std::move(entry)) {}

  // Reads another provider once, without depending on it.
  template <typename T>
  T read(const Provider<T>& provider) {
    return container().read(provider);
  }
  template <typename T>
  AsyncValue<T> read(const FutureProvider<T>& provider) {
    return container().read(provider);
  }

  // Reads another provider and rebuilds this one whenever that one changes or is invalidated.
  template <typename T>
  T watch(const Provider<T>& provider) {
    T value = container().read(provider);
    container().watch(container().entryFor(provider), entry_, true);
    return value;
  }
  template <typename T>
  AsyncValue<T> watch(const FutureProvider<T>& provider) {
    AsyncValue<T> value = container().read(provider);
    container().watch(container().entryFor(provider), entry_, true);
    return value;
  }

  // Awaits another future provider's result; this one is rebuilt when that one is invalidated.
  template <typename T>
  QCoro::Task<T> watchFuture(const FutureProvider<T>& provider) {
    container().watch(container().entryFor(provider), entry_, false);
    return container().future(provider);
  }

  // Runs when this instance is disposed or invalidated (callbacks run newest first).
  void onDispose(std::function<void()> callback) { entry_->disposers.push_back(std::move(callback)); }

  // The container, as long as it lives; a Ref kept by a task past the container's end raises StateError.
  ProviderContainer& container() {
    if (!entry_->container) {
      throw StateError(QStringLiteral("The provider %1 was disposed.").arg(entry_->name));
    }
    return *entry_->container;
  }

 private:
  std::shared_ptr<detail::Entry> entry_;
};

}  // namespace foundation
