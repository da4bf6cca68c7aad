/*
 * Carries messages between two linked ends by posting them to the event loop. send queues deliver
 * on the sending end, which looks up the peer's handler only then, so a handler installed after
 * the send but before the delivery still gets the message. Destroying an end drops what is queued
 * on it; the other end then finds no peer and answers as if no handler were installed.
 */
#include "engine/messenger.h"

#include <QDebug>
#include <QMetaObject>

#include <exception>

namespace engine {

std::pair<std::unique_ptr<Messenger>, std::unique_ptr<Messenger>> Messenger::createPair() {
  // Plain new, because the constructor is private and std::make_unique cannot reach it.
  std::unique_ptr<Messenger> app(new Messenger);
  std::unique_ptr<Messenger> host(new Messenger);
  app->peer_ = host.get();
  host->peer_ = app.get();
  return {std::move(app), std::move(host)};
}

void Messenger::send(const QString& channel, EncodableValue message, Reply onReply) {
  QMetaObject::invokeMethod(
      this,
      [this, channel, message = std::move(message), onReply = std::move(onReply)] {
        deliver(channel, message, onReply);
      },
      Qt::QueuedConnection);
}

Messenger::HandlerId Messenger::setMessageHandler(const QString& channel, Handler handler) {
  if (!handler) {
    handlers_.remove(channel);
    // Ids of installed handlers start at 1, so 0 matches none of them.
    return 0;
  }
  const HandlerId id = nextHandlerId_++;
  handlers_.insert(channel, Installed{id, std::move(handler)});
  return id;
}

void Messenger::removeMessageHandler(const QString& channel, HandlerId id) {
  auto found = handlers_.find(channel);
  // If handler 1 was replaced by handler 2, a late removal with id 1 leaves handler 2 in place.
  if (found != handlers_.end() && found->id == id) {
    handlers_.erase(found);
  }
}

void Messenger::deliver(const QString& channel, const EncodableValue& message, const Reply& onReply) {
  const Reply reply = replyTo(onReply);
  // A copy, so that a handler that replaces itself keeps running on a live object.
  Handler handler;
  if (peer_) {
    auto found = peer_->handlers_.constFind(channel);
    if (found != peer_->handlers_.constEnd()) {
      handler = found->handler;
    }
  }
  if (!handler) {
    reply(std::nullopt);
    return;
  }
  try {
    handler(message, reply);
  } catch (const std::exception& error) {
    qWarning() << "Handler of channel" << channel << "failed:" << error.what();
  }
}

Messenger::Reply Messenger::replyTo(const Reply& onReply) {
  // A handler may keep this reply and call it much later, so the sender is checked at that moment.
  return [sender = QPointer<Messenger>(this), onReply](std::optional<EncodableValue> reply) {
    if (!sender || !onReply) {
      return;
    }
    QMetaObject::invokeMethod(
        sender.data(),
        [onReply, reply = std::move(reply)] {
          try {
            onReply(reply);
          } catch (const std::exception& error) {
            qWarning() << "Reply handler failed:" << error.what();
          }
        },
        Qt::QueuedConnection);
  };
}

}  // namespace engine
