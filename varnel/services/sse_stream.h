#pragma once

#include "varnel/services/server_sent_event.h"

#include <QByteArray>
#include <QCoroAsyncGenerator>

namespace varnel::services {

// The events of an event-stream body as they arrive. Nothing is read until the first event is asked for
// and no more than the consumer asks for; each event comes out as soon as its closing empty line has
// been read, and an event still collecting when the body ends comes out last. Failures (malformed
// UTF-8, an event or line over SseDecoder's limits, or the body's own error) end the stream after the
// events before them. Whatever ends it, the body is released before the stream closes; dropping the
// stream early releases it too.
QCoro::AsyncGenerator<ServerSentEvent> decodeSse(QCoro::AsyncGenerator<QByteArray> body);

}  // namespace varnel::services
