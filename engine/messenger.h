#pragma once

#include "engine/encodable_value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace engine {

// One end of the in-process pipe between the host and the app. A message sent at one end reaches the
// handler installed under the same channel name at the other end; both ends live on the UI thread.
//
// Every delivery and every reply is posted to the event loop, never run inside the call that caused it,
// so a sender never sees its own handler re-entered, even when host and app share the thread. Messages
// arrive in the order they were sent. A channel without a handler at the other end answers with an
// empty reply (std::nullopt), which the channels turn into a missing-plugin failure. A reply that comes
// back after the sending end was destroyed is dropped.
class Messenger : public QObject {
 public:
  // std::nullopt: nobody handles the channel at the other end.
  using Reply = std::function<void(std::optional<EncodableValue> reply)>;
  // The handler answers through reply at most once, now or later.
  using Handler = std::function<void(const EncodableValue& message, const Reply& reply)>;
  using HandlerId = std::uint64_t;

  // Two connected ends: the first for the app, the second for the host.
  static std::pair<std::unique_ptr<Messenger>, std::unique_ptr<Messenger>> createPair();

  void send(const QString& channel, EncodableValue message, Reply onReply = {});

  // Replaces the channel's handler; an empty handler removes it. The id lets a caller later remove only
  // the handler it installed (see removeMessageHandler).
  HandlerId setMessageHandler(const QString& channel, Handler handler);
  void removeMessageHandler(const QString& channel, HandlerId id);
  bool hasMessageHandler(const QString& channel) const { return handlers_.contains(channel); }

 private:
  struct Installed {
    HandlerId id = 0;
    Handler handler;
  };

  Messenger() = default;
  void deliver(const QString& channel, const EncodableValue& message, const Reply& onReply);
  Reply replyTo(const Reply& onReply);

  QPointer<Messenger> peer_;
  QHash<QString, Installed> handlers_;
  HandlerId nextHandlerId_ = 1;
};

}  // namespace engine
