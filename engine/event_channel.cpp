/*
 * Runs the native side of an event stream over an ordinary method channel, and passes the app side
 * on to EventSubscription. The installed handler turns listen and cancel calls into onListen and
 * onCancel, and keeps at most one open sink from call to call. A sink that has ended or been
 * closed counts as no stream, so a cancel that comes after it is answered with an error.
 */
#include "engine/event_channel.h"

#include "engine/method_channel.h"

#include <memory>
#include <optional>

namespace engine {

namespace {

struct StreamState {
  StreamHandler handler;
  std::optional<EventSink> sink;

  bool streaming() const { return sink && sink->active(); }
};

}  // namespace

EventChannel::EventChannel(QString name, Messenger* messenger)
    : name_(std::move(name)), messenger_(messenger) {}

void EventChannel::setStreamHandler(StreamHandler handler) const {
  const MethodChannel methods(name_, messenger_);
  if (!handler.onListen && !handler.onCancel) {
    methods.setMethodCallHandler({});
    return;
  }
  // The messenger copies the handler for each delivery, so the sink is kept in shared state that
  // all the copies see.
  auto state = std::make_shared<StreamState>();
  state->handler = std::move(handler);
  methods.setMethodCallHandler(
      [state, name = name_, messenger = messenger_](const MethodCall& call, const MethodResult& result) {
        if (call.method == QLatin1String("listen")) {
          if (state->streaming()) {
            // Closed before onCancel runs, so whatever that callback still sends through the old
            // sink is dropped.
            state->sink->close();
            if (state->handler.onCancel) {
              state->handler.onCancel(EncodableValue{});
            }
          }
          state->sink.emplace(name, messenger.data());
          const EventSink sink = *state->sink;
          try {
            if (state->handler.onListen) {
              state->handler.onListen(call.arguments, sink);
            }
          } catch (...) {
            // Closing makes streaming() false, so the next listen runs no onCancel for a refused
            // stream. The rethrown exception becomes the error reply in MethodChannel.
            sink.close();
            throw;
          }
          result.success();
        } else if (call.method == QLatin1String("cancel")) {
          if (!state->streaming()) {
            result.error(QStringLiteral("error"), QStringLiteral("No active stream to cancel."));
            return;
          }
          state->sink->close();
          if (state->handler.onCancel) {
            state->handler.onCancel(call.arguments);
          }
          result.success();
        } else {
          result.notImplemented();
        }
      });
}

EventSubscription EventChannel::listen(EventCallbacks callbacks, EncodableValue arguments) const {
  return EventSubscription::start(name_, messenger_.data(), std::move(arguments), std::move(callbacks));
}

}  // namespace engine
