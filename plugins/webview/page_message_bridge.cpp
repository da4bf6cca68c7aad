#include "plugins/webview/page_message_bridge.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

#include <utility>

namespace plugins::webview {

namespace {

QString wholeNumber(double value) { return QString::number(value, 'f', 0); }

// qwebchannel.js is wrapped in a function so that the page's global scope gets no QWebChannel of ours,
// and the page sees a frozen postMessage that stringifies, checks the length and the page's budget
// (warning once in the page's console when it drops a message) and queues messages until the channel
// has connected (a document-start script may post before that); once connected it tells this end that a
// new document is there. A long message goes over in parts, so that no single delivery holds this
// process's UI thread for long; a part never ends between the two halves of a surrogate pair. What it uses of
// the page's globals is taken before any page script runs.
QString shimSource() {
  QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!channelJs.open(QIODevice::ReadOnly)) {
    qWarning() << "The web channel script is missing; pages cannot post messages.";
  }
  const QString channelSource = QString::fromUtf8(channelJs.readAll());
  const PageMessageBudget::Rates& rates = PageMessageBridge::kPageRates;
  return QStringLiteral(
             "(function () {\n"
             "  if (typeof qt === 'undefined' || !qt.webChannelTransport) { return; }\n"
             "  var transport = qt.webChannelTransport;\n"
             "  var maxLength = %1;\n"
             "  var pending = [];\n"
             "  var bridge = null;\n"
             "  var stringify = JSON.stringify;\n"
             "  var min = Math.min;\n"
             "  var now = performance.now.bind(performance);\n"
             "  var budget = {messages: %3, characters: %5, at: now()};\n"
             "  var warned = false;\n"
             "  var partLength = %6;\n"
             "  function deliver(text) {\n"
             "    var at = 0;\n"
             "    while (text.length - at > partLength) {\n"
             "      var end = at + partLength;\n"
             "      var last = text.charCodeAt(end - 1);\n"
             "      if (last >= 0xD800 && last <= 0xDBFF) { end -= 1; }\n"
             "      bridge.postPart(text.slice(at, end));\n"
             "      at = end;\n"
             "    }\n"
             "    bridge.postMessage(text.slice(at));\n"
             "  }\n"
             "  function withinBudget(length) {\n"
             "    var at = now();\n"
             "    var seconds = (at - budget.at) / 1000;\n"
             "    budget.at = at;\n"
             "    budget.messages = min(%3, budget.messages + seconds * %2);\n"
             "    budget.characters = min(%5, budget.characters + seconds * %4);\n"
             "    if (budget.messages >= 1 && budget.characters >= length) {\n"
             "      budget.messages -= 1;\n"
             "      budget.characters -= length;\n"
             "      return true;\n"
             "    }\n"
             "    if (!warned) {\n"
             "      warned = true;\n"
             "      console.warn('window.chrome.webview.postMessage dropped a message: a page may post ' +\n"
             "                   '%2 messages and %4 characters a second.');\n"
             "    }\n"
             "    return false;\n"
             "  }\n"
             "  var QWebChannel = (function () {\n%7\n    return QWebChannel;\n  })();\n"
             "  new QWebChannel(transport, function (channel) {\n"
             "    bridge = channel.objects.varnelPageBridge;\n"
             "    bridge.announceDocument();\n"
             "    pending.splice(0).forEach(deliver);\n"
             "  });\n"
             "  var webview = Object.freeze({\n"
             "    postMessage: function (message) {\n"
             "      var text = stringify(message);\n"
             "      if (typeof text !== 'string' || text.length > maxLength || !withinBudget(text.length)) "
             "{\n"
             "        return;\n"
             "      }\n"
             "      if (bridge) { deliver(text); } else { pending.push(text); }\n"
             "    }\n"
             "  });\n"
             "  var chrome = window.chrome || {};\n"
             "  Object.defineProperty(chrome, 'webview', { value: webview, enumerable: true });\n"
             "  if (window.chrome !== chrome) {\n"
             "    Object.defineProperty(window, 'chrome', { value: chrome, enumerable: true });\n"
             "  }\n"
             "})();\n")
      .arg(PageMessageBridge::kMaxMessageLength)
      .arg(wholeNumber(rates.messagesPerSecond), wholeNumber(rates.burstMessages),
           wholeNumber(rates.charactersPerSecond), wholeNumber(rates.burstCharacters))
      .arg(PageMessageBridge::kPartLength)
      .arg(channelSource);
}

}  // namespace

PageMessageBridge::PageMessageBridge(QObject* parent) : QObject(parent) { clock_.start(); }

// A page can reach these slots through the raw channel transport, past the shim's checks, so the
// limits are enforced here again, part by part, before anyone parses the text.
void PageMessageBridge::postPart(const QString& part) { parts_.add(part, clock_.elapsed()); }

void PageMessageBridge::postMessage(const QString& lastPart) {
  PageMessageParts::Result message = parts_.finish(lastPart, clock_.elapsed());
  if (message.outcome == PageMessageParts::Outcome::overBudget && !warned_) {
    warned_ = true;
    qWarning() << "A page posted more than its message budget past its own script; the rest is dropped.";
  }
  if (message.outcome == PageMessageParts::Outcome::whole) {
    const QStringList parts = std::move(message.parts);
    joined_.add([parts] { return parts.size() == 1 ? parts.front() : parts.join(QString()); },
                parts.size() > 1);
  }
}

void PageMessageBridge::announceDocument() { emit documentAnnounced(); }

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
