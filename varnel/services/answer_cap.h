#pragma once

#include <QCoroAsyncGenerator>
#include <QString>

#include <chrono>
#include <functional>

namespace varnel::services {

// The bounds of one AI answer, which is laid out and stored whole: a model or a server that writes
// without end would otherwise grow the answer, its layout and the stored conversation without limit,
// and keep the connection busy for as long as it likes.
class AnswerCap {
 public:
  static constexpr qsizetype kMaxLength = 100'000;
  static constexpr std::chrono::minutes kMaxDuration{5};
  static inline const QString kLengthReached =
      QStringLiteral("The answer stops here: it reached the limit of 100,000 characters.");
  static inline const QString kTimeReached =
      QStringLiteral("The answer stops here: it was still being written after 5 minutes.");

  // The pieces of `stream` until their text reaches kMaxLength or kMaxDuration has passed; then the
  // text ends where the limit fell, a last piece gives the reason, and nothing more is read. `stop`
  // ends the stream's request, so that the time limit also ends a stream that sends nothing more; the
  // failure that follows it is not passed on. Every other failure of the stream is.
  static QCoro::AsyncGenerator<QString> bounded(QCoro::AsyncGenerator<QString> stream,
                                                std::function<void()> stop);

  // An answer that arrived whole, cut at kMaxLength the same way.
  static QString fitted(const QString& answer);
};

}  // namespace varnel::services
