#pragma once

#include "engine/encodable_value.h"
#include "engine/messenger.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace engine {

// The native side's end of an event stream, handed out when the app listens. Events reach the app in the
// order they were sent. After endOfStream, or once the app cancelled, the sink is closed and whatever is
// sent through it is dropped, so a producer that lags behind a cancel cannot reach a new listener.
class EventSink {
 public:
  EventSink(QString channel, Messenger* messenger);

  void success(EncodableValue event) const;
  void error(QString code, QString message, EncodableValue details = {}) const;
  void endOfStream() const;
  bool active() const { return state_->active; }

 private:
  friend class EventChannel;
  void close() const { state_->active = false; }
  void send(EncodableValue envelope) const;

  struct State {
    QString channel;
    QPointer<Messenger> messenger;
    bool active = true;
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine
