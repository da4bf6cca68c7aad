#pragma once

#include <QObject>
#include <QString>
#include <QWebEngineScript>

namespace plugins::webview {

// The one object a page reaches over the web channel. Pages see it only through
// window.chrome.webview.postMessage; the shim hands it the message as JSON text.
class PageMessageBridge : public QObject {
  Q_OBJECT

 public:
  // Page bridge messages may carry a file of up to 16 MiB as base64; anything longer than this, in
  // UTF-16 code units of its JSON text, is refused before anyone parses it, as is text nested deeper
  // than foundation::kMaxJsonDepth.
  static constexpr qsizetype kMaxMessageLength = 32 * 1024 * 1024;

  using QObject::QObject;

  Q_INVOKABLE void postMessage(const QString& json);

  // The script that installs window.chrome.webview.postMessage at document creation, in the main world.
  static QWebEngineScript shimScript();

 signals:
  void messageReceived(const QString& json);
};

}  // namespace plugins::webview
