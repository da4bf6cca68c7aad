#pragma once

#include "foundation/async/shared_task.h"
#include "foundation/async/write_chain.h"
#include "foundation/state_holder.h"
#include "varnel/app/local_store_provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace varnel::app {

// A list kept in the local store under one key, held in memory for the whole app. It starts empty and
// loads the stored list right after creation. A change is computed from the current list, published
// at once and then saved; saves run one after another in call order, so the last save carries every
// change.
//
// The stored list is never saved over before it has been read: a change made while the load runs
// waits for it, and when the load failed (a damaged value), the stored value is copied to a backup key
// before the first save replaces it.
template <typename T>
class StoredListHolder : public foundation::StateHolder<QList<T>> {
 public:
  using Load = std::function<QCoro::Task<QList<T>>(storage::LocalStore&)>;
  using Save = std::function<QCoro::Task<void>(storage::LocalStore&, QList<T>)>;
  // The new list, or nothing when the change has nothing to do (no save then).
  using Change = std::function<std::optional<QList<T>>(const QList<T>&)>;

  StoredListHolder(LocalStorePtr store, const char* key, Load load, Save save)
      : foundation::StateHolder<QList<T>>(QList<T>{}),
        life_(std::make_shared<Life>(
            Life{this, std::move(store), QString::fromLatin1(key), std::move(save), false})),
        loaded_(runLoad(life_, std::move(load))) {}
  ~StoredListHolder() override { life_->owner = nullptr; }

  // Completes when the first load has finished; raises its failure.
  QCoro::Task<void> ready() const { return loaded_.wait(); }

 protected:
  QCoro::Task<void> change(Change compute) {
    const auto life = life_;
    if (!loaded_.isDone()) {
      try {
        co_await loaded_.wait();
      } catch (...) {
        // A failed load leaves the empty list; the first save backs the stored value up.
      }
    }
    if (!life->owner) co_return;
    std::optional<QList<T>> next = compute(life->owner->state());
    if (!next) co_return;
    life->owner->set(*next);
    co_await enqueueSave(life, *next);
  }

 private:
  struct Life;

  // Not a coroutine: lambdas with captures are built outside coroutine frames.
  QCoro::Task<void> enqueueSave(const std::shared_ptr<Life>& life, const QList<T>& list) {
    return writes_.enqueue([life, list]() { return runSave(life, list); });
  }

  struct Life {
    StoredListHolder* owner = nullptr;
    LocalStorePtr store;
    QString key;
    Save save;
    bool backupPending = false;
  };

  static QCoro::Task<void> runLoad(std::shared_ptr<Life> life, Load load) {
    try {
      QList<T> list = co_await load(*life->store);
      if (life->owner) life->owner->set(std::move(list));
    } catch (...) {
      life->backupPending = true;
      throw;
    }
  }

  static QCoro::Task<void> runSave(std::shared_ptr<Life> life, QList<T> list) {
    if (life->backupPending) {
      // Raises when the copy fails: the damaged value then stays, and the next change tries again.
      co_await life->store->backupRawValue(life->key);
      life->backupPending = false;
    }
    co_await life->save(*life->store, std::move(list));
  }

  std::shared_ptr<Life> life_;
  foundation::async::SharedTask<> loaded_;
  foundation::async::WriteChain writes_;
};

}  // namespace varnel::app
