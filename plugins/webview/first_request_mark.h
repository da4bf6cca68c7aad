#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace plugins::webview {

// Marks the start-up timeline at the first request a page of the profile makes; installed only while
// the timeline is written. It changes no request.
class FirstRequestMark : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace plugins::webview
