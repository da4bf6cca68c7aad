/*
 * Lays method calls over the messenger. An outgoing call is packed into a list and sent, and its
 * reply is read back into a MethodReply; the coroutine form awaits the callback form and turns a
 * failure into an exception. In the other direction, the installed handler unpacks the message,
 * runs the given handler with a MethodResult and turns an exception from it into a reply. Async
 * handlers take the same path, with the coroutine's value as the success.
 */
#include "engine/method_channel.h"

#include "engine/callback_awaiter.h"
#include "engine/channel_exceptions.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

#include <exception>
#include <optional>

namespace engine {

namespace {

// Calls travel as the standard method codec lays them out: a list of the method name and the argument.
EncodableValue encodeCall(QString method, EncodableValue arguments) {
  return EncodableList{std::move(method), std::move(arguments)};
}

// Accepts just the form encodeCall builds. A list of "cancel" and null gives the method cancel
// with a null argument; a list of three, or one that starts with a number, gives nullopt.
std::optional<MethodCall> decodeCall(const EncodableValue& message) {
  const EncodableList* parts = message.asList();
  if (parts == nullptr || parts->size() != 2 || !(*parts)[0].isString()) {
    return std::nullopt;
  }
  return MethodCall{*(*parts)[0].asString(), (*parts)[1]};
}

void answerWithFailure(const MethodResult& result, const std::exception_ptr& failure) {
  // Rethrowing lets the catch clauses sort the failure by type. The specific types come first,
  // since the std::exception clause would take any that derive from it.
  try {
    std::rethrow_exception(failure);
  } catch (const PlatformException& error) {
    result.error(error.code(), error.message(), error.details());
  } catch (const NotImplementedException&) {
    result.notImplemented();
  } catch (const std::exception& error) {
    qWarning() << "Method handler failed:" << error.what();
    result.error(QStringLiteral("error"), QString::fromUtf8(error.what()));
  }
}

QCoro::Task<EncodableValue> awaitReply(MethodChannel channel, QString method, EncodableValue arguments) {
  // Captured as copies, because channel and method are needed again below to build the exception.
  CallbackAwaiter<MethodReply> pending([channel, method, arguments](CallbackAwaiter<MethodReply>::Done done) {
    channel.invokeMethod(method, arguments, std::move(done));
  });
  const MethodReply outcome = co_await pending.result();
  co_return outcome.valueOrThrow(channel.name(), method);
}

// Takes its parameters by value, so the coroutine frame owns them while it is suspended. This
// matters most for handler: a coroutine lambda reads its captures from the lambda object, which
// has to stay alive even if the channel's handler is replaced meanwhile.
QCoro::Task<> answerAsync(MethodChannel::AsyncHandler handler, MethodCall call, MethodResult result) {
  try {
    QCoro::Task<EncodableValue> answer = handler(std::move(call));
    EncodableValue value = co_await answer;
    result.success(std::move(value));
  } catch (...) {
    answerWithFailure(result, std::current_exception());
  }
}
}  // namespace

MethodChannel::MethodChannel(QString name, Messenger* messenger)
    : name_(std::move(name)), messenger_(messenger) {}

QCoro::Task<EncodableValue> MethodChannel::invokeMethod(QString method, EncodableValue arguments) const {
  return awaitReply(*this, std::move(method), std::move(arguments));
}

void MethodChannel::invokeMethod(QString method, EncodableValue arguments, ReplyCallback onReply) const {
  if (!messenger_) {
    if (onReply) {
      // Without a messenger the callback is still posted, not run inside this call, so callers can
      // rely on the same order as with a real reply. The application object serves as the
      // receiver.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [onReply] { onReply(MethodReply::missingHandler()); },
          Qt::QueuedConnection);
    }
    return;
  }
  Messenger::Reply reply;
  if (onReply) {
    reply = [onReply](std::optional<EncodableValue> envelope) {
      onReply(MethodReply::fromEnvelope(envelope));
    };
  }
  messenger_->send(name_, encodeCall(std::move(method), std::move(arguments)), std::move(reply));
}

void MethodChannel::setMethodCallHandler(Handler handler) const {
  if (!messenger_) {
    return;
  }
  // Handled apart, because the wrapper below is never empty and the messenger would install it
  // instead of removing the handler.
  if (!handler) {
    messenger_->setMessageHandler(name_, {});
    return;
  }
  messenger_->setMessageHandler(name_, [name = name_, handler = std::move(handler)](
                                           const EncodableValue& message, const Messenger::Reply& reply) {
    const std::optional<MethodCall> call = decodeCall(message);
    if (!call) {
      reply(MethodReply::error(QStringLiteral("malformed_call"),
                               QStringLiteral("The message is not a method call."), {})
                .toEnvelope());
      return;
    }
    const MethodResult result(name, call->method, reply);
    try {
      handler(*call, result);
    } catch (...) {
      answerWithFailure(result, std::current_exception());
    }
  });
}

void MethodChannel::setAsyncMethodCallHandler(AsyncHandler handler) const {
  if (!handler) {
    setMethodCallHandler({});
    return;
  }
  setMethodCallHandler([handler = std::move(handler)](const MethodCall& call, MethodResult result) {
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle,
    // and answerAsync sends the reply itself.
    answerAsync(handler, call, std::move(result));
  });
}

}  // namespace engine
