/*
 * Limits an answer, streamed or whole, by cutting it with answerPrefix() and closing it with
 * answerEnding(). In bounded() a timer and the read loop share a flag: the timer sets it and stops
 * the request, the loop counts code units, and the reason is yielded once reading has ended.
 */
#include "varnel/services/answer_cap.h"

#include "foundation/async/timer_source.h"

#include <exception>
#include <memory>

namespace varnel::services {

namespace {

// The first `length` code units of the text, one fewer where the cut would split a surrogate pair.
QString answerPrefix(const QString& text, qsizetype length) {
  // With room for one unit and an emoji next, the cut would keep half a pair, so nothing is kept.
  if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate()) --length;
  return text.left(length);
}

// What follows the text kept: the reason, as a paragraph of its own.
QString answerEnding(qsizetype keptLength, const QString& reason) {
  return keptLength > 0 ? QStringLiteral("\n\n") + reason : reason;
}

}  // namespace

QCoro::AsyncGenerator<QString> AnswerCap::bounded(QCoro::AsyncGenerator<QString> stream,
                                                  std::function<void()> stop) {
  const auto timedOut = std::make_shared<bool>(false);
  const std::unique_ptr<foundation::async::TimerHandle> deadline =
      foundation::async::currentTimerSource().schedule(kMaxDuration, [timedOut, stop] {
        *timedOut = true;
        // The flag is already set here, so the failure that stopping may cause is recognised and
        // dropped in the catch block.
        if (stop) stop();
      });
  qsizetype length = 0;
  bool full = false;
  std::exception_ptr failure;
  try {
    auto piece = co_await stream.begin();
    while (piece != stream.end() && !*timedOut) {
      QString text = *piece;
      // Exactly kMaxLength still passes without a notice. With 99,990 units sent and 20 arriving,
      // 10 are kept.
      if (length + text.size() > kMaxLength) {
        QString kept = answerPrefix(text, kMaxLength - length);
        length += kept.size();
        full = true;
        if (!kept.isEmpty()) co_yield kept;
        break;
      }
      length += text.size();
      co_yield text;
      co_await ++piece;
    }
  } catch (...) {
    if (!*timedOut) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  if (full) {
    co_yield answerEnding(length, kLengthReached);
  } else if (*timedOut) {
    co_yield answerEnding(length, kTimeReached);
  }
}

QString AnswerCap::fitted(const QString& answer) {
  if (answer.size() <= kMaxLength) return answer;
  const QString kept = answerPrefix(answer, kMaxLength);
  // The reason comes on top of the limit, so the result can be longer than kMaxLength.
  return kept + answerEnding(kept.size(), kLengthReached);
}

}  // namespace varnel::services
