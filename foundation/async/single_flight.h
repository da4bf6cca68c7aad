#pragma once

#include "foundation/async/shared_task.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace foundation::async {

// Callers that ask for the same key while its task runs share that one task and its outcome (value or
// exception); once it has finished, the next caller starts a new one.
template <typename T, typename Key = QString>
class SingleFlight {
 public:
  // `start` is called only when no task for `key` is running.
  template <typename Start>
  QCoro::Task<T> run(Key key, Start start) {
    const auto flights = flights_;
    auto found = flights->find(key);
    if (found == flights->end()) {
      found = flights->emplace(key, std::make_shared<SharedTask<T>>(start())).first;
    }
    const std::shared_ptr<SharedTask<T>> flight = found->second;
    if (flight->isDone()) {
      flights->erase(key);
      co_return co_await flight->wait();
    }
    co_return co_await finish(flights, std::move(key), flight);
  }

  bool isRunning(const Key& key) const { return flights_->contains(key); }

 private:
  using Flights = std::map<Key, std::shared_ptr<SharedTask<T>>>;

  // Waits for the shared outcome; the first caller to wake takes the finished flight off the map.
  static QCoro::Task<T> finish(std::shared_ptr<Flights> flights, Key key,
                               std::shared_ptr<SharedTask<T>> flight) {
    struct Forget {
      std::shared_ptr<Flights> flights;
      Key key;
      std::shared_ptr<SharedTask<T>> flight;
      ~Forget() {
        const auto it = flights->find(key);
        if (it != flights->end() && it->second == flight) {
          flights->erase(it);
        }
      }
    };
    const Forget forget{flights, key, flight};
    co_return co_await flight->wait();
  }

  std::shared_ptr<Flights> flights_ = std::make_shared<Flights>();
};

}  // namespace foundation::async
