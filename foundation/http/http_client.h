#pragma once

#include "foundation/http/http_request.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_stream.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <memory>

namespace foundation::http {

class HttpExchange;

// HTTP over QNetworkAccessManager as the rest of the program wants it: redirects are never followed
// (a 3xx comes back as it is), no cookies are stored or sent behind the caller's back, every status
// is a response, and only failures of the exchange itself throw HttpError. Cheap: make one per task
// and drop it afterwards. Lives on the thread that uses it.
class HttpClient : public QObject {
  Q_OBJECT

 public:
  explicit HttpClient(QObject* parent = nullptr);
  ~HttpClient() override;

  // The whole response; the deadlines and the byte cap of the request apply to all of it.
  QCoro::Task<HttpResponse> send(HttpRequest request);
  // The response once its head has arrived; the body follows through the stream.
  QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request);

  // Aborts every exchange in flight (they fail as cancelled); later requests run normally.
  void abortAll();
  // Aborts everything and refuses every later request as cancelled.
  void close();

 private:
  std::unique_ptr<HttpExchange> start(const HttpRequest& request);

  QNetworkAccessManager network_;
  QList<QPointer<HttpExchange>> inFlight_;
  bool closed_ = false;
};

}  // namespace foundation::http
