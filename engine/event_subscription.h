#pragma once

#include "engine/channel_exceptions.h"
#include "engine/encodable_value.h"
#include "engine/messenger.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace engine {

// What the app does with the events of a stream. Any of the three may be empty.
struct EventCallbacks {
  std::function<void(const EncodableValue& event)> onEvent;
  // An error event; the stream goes on. Also called once, with the stream ended, when the native side
  // refuses to start it: its error reply as it is, or "channel_unavailable" when nobody serves it.
  std::function<void(const PlatformException& error)> onError;
  std::function<void()> onDone;
};

// The app's handle on one listening of an event channel. Events are handed to the callbacks one at a
// time, in order, from the event loop. Cancelling stops delivery at once and tells the native side;
// destroying an active subscription cancels it without waiting. One channel name carries one
// subscription at a time: listening again replaces the earlier one.
class EventSubscription {
 public:
  EventSubscription() = default;
  EventSubscription(EventSubscription&& other) noexcept = default;
  EventSubscription& operator=(EventSubscription&& other) noexcept;
  ~EventSubscription();

  static EventSubscription start(const QString& channel, Messenger* messenger, EncodableValue arguments,
                                 EventCallbacks callbacks);

  bool active() const;
  // Completes when the native side has acknowledged; a failed acknowledgement is only logged.
  QCoro::Task<> cancel();

 private:
  struct State;
  explicit EventSubscription(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static void dispatch(State& state, const EncodableValue& envelope);
  static void stop(State& state);

  std::shared_ptr<State> state_;
};

}  // namespace engine
