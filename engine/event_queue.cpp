/*
 * Turns the callbacks of one subscription into values that a coroutine can await. An event, error
 * or end becomes an Item, which goes straight to a waiting next() or, when nobody waits, to the
 * back of a queue; unpack then makes it a value, an exception or nullopt. There is room for one
 * waiter, so one next() has to finish before another starts.
 */
#include "engine/event_queue.h"

#include "engine/callback_awaiter.h"
#include "engine/channel_exceptions.h"

#include <deque>
#include <variant>

namespace engine {

namespace {

struct EndOfStream {};
using Item = std::variant<EncodableValue, PlatformException, EndOfStream>;

std::optional<EncodableValue> unpack(Item item) {
  if (auto* error = std::get_if<PlatformException>(&item)) {
    throw *error;
  }
  if (auto* event = std::get_if<EncodableValue>(&item)) {
    return std::move(*event);
  }
  return std::nullopt;
}

}  // namespace

struct EventQueue::State {
  std::deque<Item> items;
  CallbackAwaiter<Item>::Done waiting;

  void push(Item item) {
    if (waiting) {
      // The slot is emptied before the call, so a next() started from within it can store its own
      // waiter.
      std::exchange(waiting, nullptr)(std::move(item));
      return;
    }
    items.push_back(std::move(item));
  }
};

EventQueue::EventQueue(const EventChannel& channel, EncodableValue arguments)
    : state_(std::make_shared<State>()) {
  // Held weakly, so the callbacks do not keep the state alive and an item that comes too late is
  // dropped.
  std::weak_ptr<State> weak = state_;
  const auto push = [weak](Item item) {
    if (std::shared_ptr<State> state = weak.lock()) {
      state->push(std::move(item));
    }
  };
  subscription_ = channel.listen(EventCallbacks{[push](const EncodableValue& event) { push(event); },
                                                [push](const PlatformException& error) { push(error); },
                                                [push] { push(EndOfStream{}); }},
                                 std::move(arguments));
}

QCoro::Task<std::optional<EncodableValue>> EventQueue::next() {
  // Kept items go before the check of the subscription. After a refused listen, the first next()
  // throws the stored error and the second returns nullopt.
  if (!state_->items.empty()) {
    Item item = std::move(state_->items.front());
    state_->items.pop_front();
    co_return unpack(std::move(item));
  }
  if (!subscription_.active()) {
    co_return std::nullopt;
  }
  CallbackAwaiter<Item> pending(
      [state = state_](CallbackAwaiter<Item>::Done done) { state->waiting = std::move(done); });
  Item item = co_await pending.result();
  co_return unpack(std::move(item));
}

}  // namespace engine
