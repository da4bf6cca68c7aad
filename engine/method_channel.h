#pragma once

#include "engine/encodable_value.h"
#include "engine/messenger.h"
#include "engine/method_call.h"
#include "engine/method_reply.h"
#include "engine/method_result.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

namespace engine {

// A named method channel over one end of the messenger. Calls go to the handler at the other end;
// the handler here serves the calls that come from there. The channel object is a light handle: copies
// talk on the same channel, and destroying it leaves the installed handler in place.
class MethodChannel {
 public:
  using Handler = std::function<void(const MethodCall& call, MethodResult result)>;
  // A coroutine handler: its value is the success; PlatformException becomes an error reply,
  // NotImplementedException the not-implemented reply, and any other exception the error "error" with
  // the exception's text.
  using AsyncHandler = std::function<QCoro::Task<EncodableValue>(MethodCall call)>;
  using ReplyCallback = std::function<void(MethodReply reply)>;

  MethodChannel(QString name, Messenger* messenger);

  const QString& name() const { return name_; }

  // The success value; throws PlatformException for an error reply, NotImplementedException when the
  // other side does not know the method and MissingPluginException when nobody serves the channel.
  // With GCC 12, build a braced argument (EncodableMap{{...}}) in a statement of its own before the
  // co_await: a braced initializer list inside a co_await expression does not compile there.
  QCoro::Task<EncodableValue> invokeMethod(QString method, EncodableValue arguments = {}) const;
  // The same call with its outcome handed to a callback (empty: no answer wanted), for code that is not
  // a coroutine.
  void invokeMethod(QString method, EncodableValue arguments, ReplyCallback onReply) const;

  // An empty handler removes the channel's handler.
  void setMethodCallHandler(Handler handler) const;
  void setAsyncMethodCallHandler(AsyncHandler handler) const;

 private:
  QString name_;
  QPointer<Messenger> messenger_;
};

}  // namespace engine
