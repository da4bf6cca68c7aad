#include "engine/event_sink.h"

namespace engine {

// Event envelopes: a list of the value for an event, a list of code, message and details for an error,
// and a bare null for the end of the stream.

EventSink::EventSink(QString channel, Messenger* messenger) : state_(std::make_shared<State>()) {
  state_->channel = std::move(channel);
  state_->messenger = messenger;
}

void EventSink::success(EncodableValue event) const { send(EncodableList{std::move(event)}); }

void EventSink::error(QString code, QString message, EncodableValue details) const {
  send(EncodableList{std::move(code), std::move(message), std::move(details)});
}

void EventSink::endOfStream() const {
  send(EncodableValue{});
  close();
}

void EventSink::send(EncodableValue envelope) const {
  if (state_->active && state_->messenger) {
    state_->messenger->send(state_->channel, std::move(envelope));
  }
}

}  // namespace engine
