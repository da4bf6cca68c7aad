#include "varnel/services/sse_stream.h"

#include "varnel/services/sse_decoder.h"

#include "foundation/async/sleep.h"
#include "foundation/async/timer_source.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace varnel::services {

namespace {

// A piece of the body is decoded this much at a time, with a turn of the event loop between: a server
// can send megabytes of small events in one piece, and handling all of them at once would hold the
// window for seconds.
constexpr qsizetype kSliceBytes = 64 * 1024;

}  // namespace

QCoro::AsyncGenerator<ServerSentEvent> decodeSse(QCoro::AsyncGenerator<QByteArray> body) {
  // Held in the function's own scope rather than as the parameter, so it is destroyed (and its
  // connection closed) as soon as decoding ends, not only when the caller drops this stream.
  std::optional<QCoro::AsyncGenerator<QByteArray>> input(std::move(body));
  SseDecoder decoder;
  // The turn is taken on the event loop's own timers, also where a test moves time by hand.
  foundation::async::SystemTimerSource eventLoop;
  std::unique_ptr<foundation::async::TimerHandle> turn;
  auto chunk = co_await input->begin();
  while (chunk != input->end()) {
    const QByteArray bytes = *chunk;
    for (qsizetype at = 0; at < bytes.size(); at += kSliceBytes) {
      if (at > 0) co_await foundation::async::TimerAwaiter{&eventLoop, std::chrono::milliseconds(0), &turn};
      const QByteArrayView slice = QByteArrayView(bytes).sliced(at, std::min(kSliceBytes, bytes.size() - at));
      for (ServerSentEvent& event : decoder.feed(slice)) {
        co_yield std::move(event);
      }
    }
    co_await ++chunk;
  }
  input.reset();
  if (std::optional<ServerSentEvent> last = decoder.finish()) {
    co_yield std::move(*last);
  }
}

}  // namespace varnel::services
