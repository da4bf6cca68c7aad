#pragma once

#include "foundation/async/timer_source.h"
#include "foundation/http/http_error.h"
#include "foundation/http/http_headers.h"
#include "foundation/http/http_request.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

namespace foundation::http {

// One request in flight: owns its reply and the three deadlines, and hands the body out chunk by
// chunk only when asked, so a slow reader leaves the bytes in the socket rather than in memory. The
// deadlines run on the process's timer source, so a test decides when they pass.
class HttpExchange : public QObject {
  Q_OBJECT

 public:
  HttpExchange(QNetworkReply* reply, const HttpRequest& request);
  ~HttpExchange() override;

  // Ends the exchange; the first reason given is the one reported.
  void abort(FailureKind kind);
  // The exchange must end within `limit` from now; replaces the request's total deadline.
  void restartTotalDeadline(std::chrono::milliseconds limit);

  QCoro::Task<void> waitForHead();
  // The next piece of the body, or nothing once it is complete.
  QCoro::Task<std::optional<QByteArray>> nextChunk();

  int status() const { return status_; }
  const HttpHeaders& headers() const { return headers_; }
  QUrl url() const { return url_; }
  bool complete() const { return finished_ && !failure_; }

 private:
  struct ChangeAwaiter {
    HttpExchange* exchange;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { exchange->waiter_ = handle; }
    void await_resume() const noexcept {}
  };

  ChangeAwaiter changed() { return ChangeAwaiter{this}; }
  void notify();
  void onHead();
  void onReadyRead();
  void onFinished();
  void onReplyDestroyed();
  std::unique_ptr<foundation::async::TimerHandle> deadline(std::chrono::milliseconds limit, FailureKind kind);
  void restartIdleDeadline();
  void takeHead();
  bool bodyCutShort() const;
  std::optional<HttpError> failureOf(QNetworkReply::NetworkError error, const QString& text) const;
  [[noreturn]] void throwFailure() const;

  QPointer<QNetworkReply> reply_;
  std::optional<std::chrono::milliseconds> idleLimit_;
  std::unique_ptr<foundation::async::TimerHandle> headerDeadline_;
  std::unique_ptr<foundation::async::TimerHandle> idleDeadline_;
  std::unique_ptr<foundation::async::TimerHandle> totalDeadline_;
  std::optional<qint64> maxBodyBytes_;
  bool headRequest_ = false;
  qint64 received_ = 0;
  bool headReceived_ = false;
  bool finished_ = false;
  std::optional<FailureKind> abortKind_;
  std::optional<HttpError> failure_;
  int status_ = 0;
  HttpHeaders headers_;
  QUrl url_;
  std::coroutine_handle<> waiter_;
  bool resumeQueued_ = false;
};

}  // namespace foundation::http
