#pragma once

#include "engine/encodable_value.h"
#include "engine/event_sink.h"
#include "engine/event_subscription.h"
#include "engine/messenger.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace engine {

// The native side's answer to the app listening and cancelling. onListen may throw PlatformException to
// refuse the stream; the app then gets that error.
struct StreamHandler {
  std::function<void(const EncodableValue& arguments, const EventSink& sink)> onListen;
  std::function<void(const EncodableValue& arguments)> onCancel;
};

// A named event channel over one end of the messenger. The native side installs a stream handler; the
// app side listens. Listening sends "listen" with the arguments, cancelling sends "cancel"; events flow
// from the native side to the app. A channel object is a light handle, like MethodChannel.
class EventChannel {
 public:
  EventChannel(QString name, Messenger* messenger);

  const QString& name() const { return name_; }

  // A listen while a stream is open closes that stream first (its sink goes quiet and onCancel runs), so
  // only the newest listener is fed. An empty handler removes it.
  void setStreamHandler(StreamHandler handler) const;

  EventSubscription listen(EventCallbacks callbacks, EncodableValue arguments = {}) const;

 private:
  QString name_;
  QPointer<Messenger> messenger_;
};

}  // namespace engine
