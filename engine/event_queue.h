#pragma once

#include "engine/encodable_value.h"
#include "engine/event_channel.h"
#include "engine/event_subscription.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace engine {

// The events of one listening, for a coroutine that takes them one at a time. Events that arrive while
// nobody waits are kept in order. Destroying the queue cancels the subscription.
class EventQueue {
 public:
  explicit EventQueue(const EventChannel& channel, EncodableValue arguments = {});

  // The next event; std::nullopt once the stream has ended or was cancelled; an error event (or a refused
  // listen) throws its PlatformException, and the stream goes on after an error event.
  QCoro::Task<std::optional<EncodableValue>> next();

  EventSubscription& subscription() { return subscription_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
  EventSubscription subscription_;
};

}  // namespace engine
