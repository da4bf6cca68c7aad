#include "varnel/services/sse_stream.h"

#include "varnel/services/sse_decoder.h"

#include <optional>
#include <utility>

namespace varnel::services {

QCoro::AsyncGenerator<ServerSentEvent> decodeSse(QCoro::AsyncGenerator<QByteArray> body) {
  // Held in the function's own scope rather than as the parameter, so it is destroyed (and its
  // connection closed) as soon as decoding ends, not only when the caller drops this stream.
  std::optional<QCoro::AsyncGenerator<QByteArray>> input(std::move(body));
  SseDecoder decoder;
  auto chunk = co_await input->begin();
  while (chunk != input->end()) {
    for (ServerSentEvent& event : decoder.feed(*chunk)) {
      co_yield std::move(event);
    }
    co_await ++chunk;
  }
  input.reset();
  if (std::optional<ServerSentEvent> last = decoder.finish()) {
    co_yield std::move(*last);
  }
}

}  // namespace varnel::services
