#pragma once

#include "foundation/async/in_order_results.h"
#include "foundation/json.h"
#include "plugins/webview/page_message_budget.h"
#include "plugins/webview/page_message_parts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QWebEngineScript>

namespace plugins::webview {

// The one object a page reaches over the web channel. Pages see it only through
// window.chrome.webview.postMessage; the shim hands it the message as JSON text.
class PageMessageBridge : public QObject {
  Q_OBJECT

 public:
  // The longest message the app reads: a save-file message carries a file of up to 16 MiB as base64.
  // Anything longer, in UTF-16 code units of its JSON text, is refused before anyone parses it, as is
  // text nested deeper than foundation::kMaxJsonDepth.
  static constexpr qsizetype kMaxMessageLength = 25'169'920;
  // What window.chrome.webview.postMessage lets a page post: 100 messages and 8 Mi characters a
  // second, with a full budget of 100 messages and one longest message. Beyond that it drops messages
  // and writes one warning to the page's console, so a page posting without pause can neither fill
  // this process's memory nor keep its thread busy.
  static constexpr PageMessageBudget::Rates kPageRates{100, 8 * 1024 * 1024, 100, kMaxMessageLength};
  // What this end lets through: twice the page's budget, so that messages the page's script let
  // through are never dropped for arriving bunched together, while a page that posts around that
  // script over the raw channel transport is held to a budget all the same.
  static constexpr PageMessageBudget::Rates kHostRates{200, 16 * 1024 * 1024, 200, 2 * kMaxMessageLength};

  // The longest part the page's postMessage hands over in one delivery. Each delivery is decoded on
  // this process's UI thread, so a message of many megabytes in one piece would stall the window.
  static constexpr qsizetype kPartLength = 256 * 1024;

  explicit PageMessageBridge(QObject* parent = nullptr);

  // A message arrives as any number of parts followed by its last part. Each part is held to the
  // budget as it comes; a message that outruns the budget, grows past kMaxMessageLength or nests deeper
  // than foundation::kMaxJsonDepth is dropped whole.
  Q_INVOKABLE void postPart(const QString& part);
  Q_INVOKABLE void postMessage(const QString& lastPart);
  // Called by the shim of each new document in the main frame once its channel is up, whatever the
  // document's address; the page can call it too, so what it sets off must be harmless.
  Q_INVOKABLE void announceDocument();

  // The script that installs window.chrome.webview.postMessage at document creation, in the main world.
  static QWebEngineScript shimScript();

 signals:
  void messageReceived(const QString& json);
  void documentAnnounced();

 private:
  PageMessageParts parts_{kHostRates, kMaxMessageLength, foundation::kMaxJsonDepth};
  QElapsedTimer clock_;
  bool warned_ = false;
  // A message of many parts is joined on a worker thread: writing megabytes into a new string would
  // hold the UI thread. Messages leave in the order they came.
  foundation::async::InOrderResults<QString> joined_{[this](QString json) { emit messageReceived(json); },
                                                     QStringLiteral("Joining a page's message")};
};

}  // namespace plugins::webview
