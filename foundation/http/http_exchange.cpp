/*
 * Bridges the signals of a QNetworkReply and the deadline timers to a waiting coroutine. Signal
 * handlers and deadlines record what happened and call notify; waitForHead and nextChunk loop over
 * that state and suspend on changed() while it gives them nothing to report. Each way of ending
 * leads to onFinished, which takes effect once, settles failure_ and drops the deadlines. waiter_
 * holds a single coroutine, so the head and the chunks must be awaited one after another.
 */
#include "foundation/http/http_exchange.h"

#include <QNetworkRequest>

#include <utility>

namespace foundation::http {

namespace {

// Enough for steady streaming, small enough that a paused reader holds little in memory.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// Qt reports 4xx and 5xx answers as errors; for us they are ordinary responses.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
  // A 404 arrives as ContentNotFoundError, 203, and a 500 as InternalServerError, 401. A 400
  // arrives as ProtocolInvalidOperationError, which lies outside both ranges and is therefore
  // named on its own.
  const int code = static_cast<int>(error);
  return (code >= 201 && code <= 299) || code == QNetworkReply::ProtocolInvalidOperationError ||
         (code >= 401 && code <= 499);
}

}  // namespace

HttpExchange::HttpExchange(QNetworkReply* reply, const HttpRequest& request)
    : reply_(reply),
      idleLimit_(request.idleTimeout),
      maxBodyBytes_(request.maxBodyBytes),
      headRequest_(request.method == "HEAD"),
      url_(request.url) {
  reply->setReadBufferSize(kReadBufferBytes);
  connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onHead);
  connect(reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
  connect(reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
  connect(reply, &QObject::destroyed, this, &HttpExchange::onReplyDestroyed);
  if (request.headerTimeout) {
    headerDeadline_ = deadline(*request.headerTimeout, FailureKind::TimeoutHeaders);
  }
  if (idleLimit_) {
    idleDeadline_ = deadline(*idleLimit_, FailureKind::TimeoutIdle);
  }
  if (request.totalTimeout) {
    totalDeadline_ = deadline(*request.totalTimeout, FailureKind::TimeoutTotal);
  }
}

HttpExchange::~HttpExchange() {
  if (reply_) {
    // Aborting can emit finished at once; without the disconnect that signal would reach an object
    // being torn down.
    disconnect(reply_, nullptr, this, nullptr);
    reply_->abort();
    reply_->deleteLater();
  }
}

void HttpExchange::abort(FailureKind kind) {
  if (finished_) {
    return;
  }
  // The kind must be stored before the reply is aborted, because the reply's finished signal can
  // run onFinished inside that call, and onFinished reads it.
  if (!abortKind_) {
    abortKind_ = kind;
  }
  if (reply_) {
    reply_->abort();
  }
  // An abort before the request went out may finish without a signal; end it here either way.
  onFinished();
}

void HttpExchange::restartTotalDeadline(std::chrono::milliseconds limit) {
  if (!finished_) {
    totalDeadline_ = deadline(limit, FailureKind::TimeoutTotal);
  }
}

QCoro::Task<void> HttpExchange::waitForHead() {
  while (!headReceived_ && !finished_) {
    co_await changed();
  }
  // Once the head is in, a broken body is left for nextChunk to report after the bytes that did
  // arrive. Only an abort is thrown here despite a received head.
  if (failure_ && (!headReceived_ || abortKind_)) {
    throwFailure();
  }
}

QCoro::Task<std::optional<QByteArray>> HttpExchange::nextChunk() {
  for (;;) {
    // An abort outranks bytes still buffered, whereas after any other failure the reader gets
    // those bytes first.
    if (abortKind_) {
      throwFailure();
    }
    if (reply_ && reply_->bytesAvailable() > 0) {
      QByteArray chunk = reply_->readAll();
      // Only bytes handed out are counted here; the checks of the cap and of the declared length
      // add those still waiting in the reply.
      received_ += chunk.size();
      co_return chunk;
    }
    if (finished_) {
      if (failure_) {
        throwFailure();
      }
      co_return std::nullopt;
    }
    co_await changed();
  }
}

void HttpExchange::notify() {
  // With no waiter nothing is lost, since the state is already recorded and the next reader looks
  // at it before suspending. One queued resume serves any number of changes before it runs.
  if (!waiter_ || resumeQueued_) {
    return;
  }
  // Resuming from inside a reply's signal would let the reader delete the reply mid-emission.
  resumeQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        resumeQueued_ = false;
        // The handle is cleared before resuming because the coroutine may suspend again and store
        // a new one. Nothing may follow the resume, as the coroutine may have destroyed this
        // exchange.
        if (auto waiter = std::exchange(waiter_, {})) {
          waiter.resume();
        }
      },
      Qt::QueuedConnection);
}

void HttpExchange::onHead() {
  if (reply_ && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    takeHead();
  }
  restartIdleDeadline();
  notify();
}

void HttpExchange::onReadyRead() {
  // Body bytes imply that the head is there, so the header deadline ends here if onHead has not
  // already ended it.
  takeHead();
  restartIdleDeadline();
  // With a cap of 1000, 900 bytes handed out and 100 waiting are accepted, while 900 and 101 end
  // the exchange.
  if (maxBodyBytes_ && reply_ && received_ + reply_->bytesAvailable() > *maxBodyBytes_) {
    abort(FailureKind::TooLarge);
    return;
  }
  notify();
}

void HttpExchange::onFinished() {
  if (finished_) {
    return;
  }
  finished_ = true;
  headerDeadline_.reset();
  idleDeadline_.reset();
  totalDeadline_.reset();
  // The recorded kind is looked at first because Qt reports an aborted reply as cancelled, which
  // would hide a timeout or a body over the cap.
  if (abortKind_) {
    failure_ = HttpError(*abortKind_);
  } else if (reply_) {
    // The head is taken before the error is judged, since failureOf and bodyCutShort both depend
    // on the status.
    if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
      takeHead();
    }
    failure_ = failureOf(reply_->error(), reply_->errorString());
    if (!failure_ && bodyCutShort()) {
      failure_ = HttpError(FailureKind::NetworkOther,
                           QStringLiteral("The connection closed before the whole answer arrived."));
    }
  } else {
    failure_ = HttpError(FailureKind::Cancelled);
  }
  notify();
}

// The network manager deletes its replies when it is destroyed. Without this handler a coroutine
// waiting on such a reply would never be resumed.
void HttpExchange::onReplyDestroyed() {
  if (!finished_) {
    abortKind_ = abortKind_.value_or(FailureKind::Cancelled);
    onFinished();
  }
}

std::unique_ptr<foundation::async::TimerHandle> HttpExchange::deadline(std::chrono::milliseconds limit,
                                                                       FailureKind kind) {
  return foundation::async::currentTimerSource().schedule(limit, [this, kind] { abort(kind); });
}

// Every arrival of bytes starts the silence over; once the exchange has ended there is none to count.
void HttpExchange::restartIdleDeadline() {
  if (idleDeadline_) {
    idleDeadline_ = deadline(*idleLimit_, FailureKind::TimeoutIdle);
  }
}

void HttpExchange::takeHead() {
  if (headReceived_ || !reply_) {
    return;
  }
  headReceived_ = true;
  headerDeadline_.reset();
  status_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  HeaderList entries;
  for (const auto& pair : reply_->rawHeaderPairs()) {
    entries.append({pair.first, pair.second});
  }
  headers_ = HttpHeaders(std::move(entries));
  url_ = reply_->url();
}

// Qt does not always report a connection closed before the length the server declared: the body then
// ends early as if it were whole.
bool HttpExchange::bodyCutShort() const {
  // These answers may declare a length although no body follows, so a shortfall means nothing for
  // them.
  if (!headReceived_ || headRequest_ || status_ == 204 || status_ == 304) {
    return false;
  }
  // Qt unpacks a compressed body, so its declared length is not the length the reader counts.
  if (headers_.value("Content-Encoding")) {
    return false;
  }
  const std::optional<qint64> declared = headers_.contentLength();
  // With 5000 declared, 4096 handed out and 500 waiting, 4596 bytes arrived and the body counts as
  // cut short. Without a usable declared length nothing is judged.
  const qint64 arrived = received_ + (reply_ ? reply_->bytesAvailable() : 0);
  return declared && arrived < *declared;
}

std::optional<HttpError> HttpExchange::failureOf(QNetworkReply::NetworkError error,
                                                 const QString& text) const {
  // A status-type error is waved through only when a head with a real status was taken; otherwise
  // it stays a failure.
  if (error == QNetworkReply::NoError || (headReceived_ && status_ > 0 && isHttpStatusError(error))) {
    return std::nullopt;
  }
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
      return HttpError(FailureKind::ConnectionRefused, text);
    case QNetworkReply::HostNotFoundError:
      return HttpError(FailureKind::HostNotFound, text);
    case QNetworkReply::SslHandshakeFailedError:
      return HttpError(FailureKind::Tls, text);
    case QNetworkReply::OperationCanceledError:
      return HttpError(FailureKind::Cancelled, text);
    case QNetworkReply::TimeoutError:
      return HttpError(FailureKind::TimeoutIdle, text);
    default:
      return HttpError(FailureKind::NetworkOther, text);
  }
}

void HttpExchange::throwFailure() const {
  // nextChunk comes here on an abort kind alone, so the kind serves when failure_ is not settled.
  if (failure_) {
    throw *failure_;
  }
  throw HttpError(abortKind_.value_or(FailureKind::Cancelled));
}

}  // namespace foundation::http
