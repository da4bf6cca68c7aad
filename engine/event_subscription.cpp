/*
 * Runs the app's end of an event stream: start installs a message handler and sends listen,
 * dispatch sorts incoming envelopes into the callbacks, and stop ends delivery. The handle owns
 * the state, while the message handler and the listen reply hold it weakly, so late messages find
 * nothing once the handle is gone. The active flag is the gate: once cleared it is not set again,
 * and dispatch ignores whatever comes after.
 */
#include "engine/event_subscription.h"

#include "engine/method_channel.h"

#include <QDebug>

namespace engine {

struct EventSubscription::State {
  QString channel;
  QPointer<Messenger> messenger;
  Messenger::HandlerId handlerId = 0;
  EncodableValue arguments;
  EventCallbacks callbacks;
  bool active = true;
};

namespace {

QCoro::Task<> finished() { co_return; }

// Takes the channel and arguments by value, because the coroutine can outlive the subscription
// that started it, as when the destructor drops the task.
QCoro::Task<> sendCancel(MethodChannel channel, EncodableValue arguments) {
  try {
    QCoro::Task<EncodableValue> acknowledged =
        channel.invokeMethod(QStringLiteral("cancel"), std::move(arguments));
    co_await acknowledged;
  } catch (const std::exception& error) {
    qWarning() << "Cancelling the events of" << channel.name() << "failed:" << error.what();
  }
}

// An error reply keeps its code, message and details; not implemented and a missing handler both
// become channel_unavailable.
PlatformException refusal(const MethodReply& reply, const QString& channel) {
  if (reply.kind == MethodReply::Kind::Error) {
    return PlatformException(reply.code, reply.message, reply.details);
  }
  return PlatformException(QStringLiteral("channel_unavailable"),
                           QStringLiteral("Nobody serves the event channel %1.").arg(channel));
}

}  // namespace

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
  if (this != &other) {
    // The old stream has to be cancelled while state_ still refers to it, before the move replaces
    // it.
    if (active()) {
      cancel();
    }
    state_ = std::move(other.state_);
  }
  return *this;
}

EventSubscription::~EventSubscription() {
  if (active()) {
    cancel();
  }
}

EventSubscription EventSubscription::start(const QString& channel, Messenger* messenger,
                                           EncodableValue arguments, EventCallbacks callbacks) {
  auto state = std::make_shared<State>();
  state->channel = channel;
  state->messenger = messenger;
  // Copied, because the listen call below consumes the original and cancel sends the same value
  // again.
  state->arguments = arguments;
  state->callbacks = std::move(callbacks);
  if (messenger == nullptr) {
    state->active = false;
    return EventSubscription(state);
  }
  std::weak_ptr<State> weak = state;
  // When a later listen replaces this handler, the guard goes with it and this subscription ends, so
  // that cancelling it later cannot close the stream the newer subscription opened.
  std::shared_ptr<void> guard(nullptr, [weak](void*) {
    if (std::shared_ptr<State> alive = weak.lock()) {
      alive->active = false;
    }
  });
  // Installed before listen is sent, so events that onListen sends at once already find a handler.
  state->handlerId = messenger->setMessageHandler(
      channel, [weak, guard](const EncodableValue& envelope, const Messenger::Reply&) {
        if (std::shared_ptr<State> alive = weak.lock()) {
          dispatch(*alive, envelope);
        }
      });
  MethodChannel(channel, messenger)
      .invokeMethod(QStringLiteral("listen"), std::move(arguments),
                    [weak, channel](const MethodReply& reply) {
                      std::shared_ptr<State> alive = weak.lock();
                      // The stream may have ended, been cancelled or been replaced before the
                      // reply arrives; a failure is then no longer reported.
                      if (!alive || !alive->active || reply.kind == MethodReply::Kind::Success) {
                        return;
                      }
                      stop(*alive);
                      if (alive->callbacks.onError) {
                        alive->callbacks.onError(refusal(reply, channel));
                      }
                    });
  return EventSubscription(state);
}

bool EventSubscription::active() const { return state_ && state_->active; }

QCoro::Task<> EventSubscription::cancel() {
  if (!active()) {
    return finished();
  }
  // Delivery stops here, before the cancel call goes out, so no event slips through while the
  // acknowledgement is pending.
  stop(*state_);
  return sendCancel(MethodChannel(state_->channel, state_->messenger), state_->arguments);
}

void EventSubscription::dispatch(State& state, const EncodableValue& envelope) {
  if (!state.active) {
    return;
  }
  if (envelope.isNull()) {
    // Stopped before onDone, so the callback already finds the subscription inactive.
    stop(state);
    if (state.callbacks.onDone) {
      state.callbacks.onDone();
    }
    return;
  }
  const EncodableList* parts = envelope.asList();
  // An event whose value is null arrives as a list of one null, which keeps it apart from the bare
  // null that ends the stream.
  if (parts != nullptr && parts->size() == 1) {
    if (state.callbacks.onEvent) {
      state.callbacks.onEvent(parts->front());
    }
    return;
  }
  if (parts != nullptr && parts->size() == 3 && (*parts)[0].isString()) {
    if (state.callbacks.onError) {
      const QString* message = (*parts)[1].asString();
      state.callbacks.onError(
          PlatformException(*(*parts)[0].asString(), message != nullptr ? *message : QString(), (*parts)[2]));
    }
    return;
  }
  qWarning() << "Dropped an event of unknown form on" << state.channel;
}

void EventSubscription::stop(State& state) {
  state.active = false;
  if (state.messenger) {
    // The id limits the removal to this subscription's own handler; one installed by a later
    // listen stays.
    state.messenger->removeMessageHandler(state.channel, state.handlerId);
  }
}

}  // namespace engine
