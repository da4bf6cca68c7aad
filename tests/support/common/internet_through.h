#pragma once

#include "fake_http_server.h"

#include <QNetworkProxy>

namespace test {

// Stands in for the internet while it lives: the web engine sends every request for an address off this
// machine to `proxy`, whose routes then see the whole address ("http://93.184.215.14/news"); addresses
// of this machine, such as a fake cloud's, are still reached directly.
class InternetThrough {
 public:
  explicit InternetThrough(const FakeHttpServer& proxy) {
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
  }
  ~InternetThrough() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
  InternetThrough(const InternetThrough&) = delete;
  InternetThrough& operator=(const InternetThrough&) = delete;
};

}  // namespace test
