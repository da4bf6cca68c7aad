#pragma once

#include "foundation/preferences/preference_store.h"
#include "print_qstring.h"

#include <QCoroTask>
#include <QString>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace test {

// A preference-store source whose next fetch can be held back until the test lets it go, so a test
// can start a load, act while it is still waiting, and then let it finish.
class HeldStore {
 public:
  explicit HeldStore(foundation::PreferenceStore* store) : state_(std::make_shared<State>()) {
    state_->store = store;
  }

  foundation::PreferenceStore::Source source() const {
    return [state = state_] { return fetch(state); };
  }

  // Only the next fetch waits; fetches after it pass at once.
  void holdNext() { state_->holdNext = true; }
  bool isHolding() const { return !state_->held.empty(); }
  void release() {
    for (auto handle : std::exchange(state_->held, {})) handle.resume();
  }

 private:
  struct State {
    foundation::PreferenceStore* store = nullptr;
    bool holdNext = false;
    std::vector<std::coroutine_handle<>> held;
  };
  // A named awaiter with a constructor: g++ 12 destroys a braced temporary awaiter twice.
  class Hold {
   public:
    explicit Hold(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { state_->held.push_back(handle); }
    void await_resume() const noexcept {}

   private:
    std::shared_ptr<State> state_;
  };

  static QCoro::Task<foundation::PreferenceStore*> fetch(std::shared_ptr<State> state) {
    if (std::exchange(state->holdNext, false)) {
      Hold hold(state);
      co_await hold;
    }
    co_return state->store;
  }

  std::shared_ptr<State> state_;
};

}  // namespace test
