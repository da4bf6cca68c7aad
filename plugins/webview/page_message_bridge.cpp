#include "plugins/webview/page_message_bridge.h"

#include "foundation/json.h"

#include <QDebug>
#include <QFile>

namespace plugins::webview {

namespace {

// qwebchannel.js is wrapped in a function so that the page's global scope gets no QWebChannel of ours,
// and the page sees a frozen postMessage that stringifies, checks the length and queues messages until
// the channel has connected (a document-start script may post before that).
QString shimSource() {
  QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!channelJs.open(QIODevice::ReadOnly)) {
    qWarning() << "The web channel script is missing; pages cannot post messages.";
  }
  const QString channelSource = QString::fromUtf8(channelJs.readAll());
  return QStringLiteral(
             "(function () {\n"
             "  if (typeof qt === 'undefined' || !qt.webChannelTransport) { return; }\n"
             "  var transport = qt.webChannelTransport;\n"
             "  var maxLength = %1;\n"
             "  var pending = [];\n"
             "  var bridge = null;\n"
             "  var stringify = JSON.stringify;\n"
             "  var QWebChannel = (function () {\n%2\n    return QWebChannel;\n  })();\n"
             "  new QWebChannel(transport, function (channel) {\n"
             "    bridge = channel.objects.varnelPageBridge;\n"
             "    pending.splice(0).forEach(function (text) { bridge.postMessage(text); });\n"
             "  });\n"
             "  var webview = Object.freeze({\n"
             "    postMessage: function (message) {\n"
             "      var text = stringify(message);\n"
             "      if (typeof text !== 'string' || text.length > maxLength) { return; }\n"
             "      if (bridge) { bridge.postMessage(text); } else { pending.push(text); }\n"
             "    }\n"
             "  });\n"
             "  var chrome = window.chrome || {};\n"
             "  Object.defineProperty(chrome, 'webview', { value: webview, enumerable: true });\n"
             "  if (window.chrome !== chrome) {\n"
             "    Object.defineProperty(window, 'chrome', { value: chrome, enumerable: true });\n"
             "  }\n"
             "})();\n")
      .arg(PageMessageBridge::kMaxMessageLength)
      .arg(channelSource);
}

}  // namespace

// A page can reach this slot through the raw channel transport, past the shim's checks, so the
// limits are enforced here again before anyone parses the text.
void PageMessageBridge::postMessage(const QString& json) {
  if (json.size() > kMaxMessageLength || foundation::jsonNestedDeeperThan(json)) {
    return;
  }
  emit messageReceived(json);
}

QWebEngineScript PageMessageBridge::shimScript() {
  QWebEngineScript script;
  script.setName(QStringLiteral("varnel-webview-shim"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(shimSource());
  return script;
}

}  // namespace plugins::webview
