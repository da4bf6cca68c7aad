#pragma once

#include "foundation/async/shared_task.h"
#include "foundation/async/write_chain.h"
#include "foundation/state_holder.h"
#include "varnel/app/local_store_provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <utility>

namespace varnel::app {

// A setting of one value kept in the local store. It starts with its default and loads the stored
// value right after creation; nothing waits for that. A setter shows the new value at once and then
// writes it; writes run one after another in call order, so the value stored last is the value set
// last. Once a setter has run, the first load no longer replaces the value in memory.
template <typename T>
class OneValueSetting : public foundation::StateHolder<T> {
 public:
  using Load = std::function<QCoro::Task<T>(storage::LocalStore&)>;
  using Save = std::function<QCoro::Task<void>(storage::LocalStore&, T)>;
  using Forget = std::function<QCoro::Task<void>(storage::LocalStore&)>;

  OneValueSetting(LocalStorePtr store, T initial, Load load, Save save = {})
      : foundation::StateHolder<T>(std::move(initial)),
        store_(std::move(store)),
        save_(std::move(save)),
        life_(std::make_shared<Life>(this)),
        loaded_(runLoad(life_, store_, std::move(load))) {}
  ~OneValueSetting() override { life_->owner = nullptr; }

  // Completes when the first load has finished; raises its failure.
  QCoro::Task<void> ready() const { return loaded_.wait(); }

 protected:
  QCoro::Task<void> setValue(T value) {
    life_->userChanged = true;
    this->set(value);
    co_await enqueueSave(value);
  }

  // Drops the stored choice, in turn with the writes before it, and shows `fallback`, the default a
  // read works out while nothing is stored.
  QCoro::Task<void> forgetValue(T fallback, Forget forget) {
    life_->userChanged = true;
    this->set(std::move(fallback));
    co_await enqueueForget(std::move(forget));
  }

 private:
  // Not a coroutine: lambdas with captures are built outside coroutine frames.
  QCoro::Task<void> enqueueSave(const T& value) {
    return writes_.enqueue([store = store_, save = save_, value]() { return save(*store, value); });
  }
  QCoro::Task<void> enqueueForget(Forget forget) {
    return writes_.enqueue([store = store_, forget = std::move(forget)]() { return forget(*store); });
  }

  struct Life {
    explicit Life(OneValueSetting* holder) : owner(holder) {}
    OneValueSetting* owner;
    bool userChanged = false;
  };

  static QCoro::Task<void> runLoad(std::shared_ptr<Life> life, LocalStorePtr store, Load load) {
    T value = co_await load(*store);
    if (life->owner && !life->userChanged) life->owner->set(std::move(value));
  }

  LocalStorePtr store_;
  Save save_;
  std::shared_ptr<Life> life_;
  foundation::async::SharedTask<> loaded_;
  foundation::async::WriteChain writes_;
};

}  // namespace varnel::app
