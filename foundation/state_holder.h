#pragma once

#include "foundation/subscription.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace foundation {

// Keeps one immutable value, replaces it whole and tells its listeners. Holders of app state derive from
// it; after dispose() the value can still be read but nobody is told of changes any more.
template <typename T>
class StateHolder {
 public:
  using Listener = std::function<void(const T&)>;

  explicit StateHolder(T initial) : state_(std::move(initial)) {}
  virtual ~StateHolder() { dispose(); }
  StateHolder(const StateHolder&) = delete;
  StateHolder& operator=(const StateHolder&) = delete;

  const T& state() const { return state_; }

  void set(T value) {
    state_ = std::move(value);
    if (listeners_->disposed) {
      return;
    }
    // Listeners may unsubscribe others or add new ones while being told: walk a snapshot of ids and
    // skip any that left meanwhile. A copy of the value keeps it valid if a listener sets a new one.
    const T current = state_;
    const auto list = listeners_;
    std::vector<quint64> ids;
    ids.reserve(list->byId.size());
    for (const auto& [id, listener] : list->byId) {
      ids.push_back(id);
    }
    for (const quint64 id : ids) {
      if (list->disposed) {
        return;
      }
      const auto it = list->byId.find(id);
      if (it != list->byId.end()) {
        const Listener listener = it->second;
        listener(current);
      }
    }
  }

  [[nodiscard]] Subscription listen(Listener listener) {
    if (listeners_->disposed) {
      return {};
    }
    const quint64 id = ++listeners_->nextId;
    listeners_->byId.emplace(id, std::move(listener));
    return Subscription([weak = std::weak_ptr<Listeners>(listeners_), id] {
      if (const auto list = weak.lock()) {
        list->byId.erase(id);
      }
    });
  }

  void dispose() {
    listeners_->disposed = true;
    listeners_->byId.clear();
  }

  bool isDisposed() const { return listeners_->disposed; }
  bool hasListeners() const { return !listeners_->byId.empty(); }

 private:
  struct Listeners {
    std::map<quint64, Listener> byId;
    quint64 nextId = 0;
    bool disposed = false;
  };

  T state_;
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

}  // namespace foundation
