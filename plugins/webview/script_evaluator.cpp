#include "plugins/webview/script_evaluator.h"

#include <QTimer>

#include <nlohmann/json.hpp>

namespace plugins::webview {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// A JavaScript string literal holding text: JSON's string syntax is a subset of JavaScript's.
QString jsStringLiteral(const QString& text) {
  const nlohmann::json literal = text.toStdString();
  return QString::fromStdString(literal.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Answers start with one letter: R and the JSON text of a result, E and an error text, P while a promise
// is pending, G when the document that held the slot is gone.
QString wrapScript(const QString& script, quint64 id) {
  return QStringLiteral(
             "(function () {\n"
             "  var slots = window.__varnelScriptSlots || (window.__varnelScriptSlots = {});\n"
             "  var id = '%1';\n"
             "  function encode(value) {\n"
             "    var text = JSON.stringify(value);\n"
             "    return 'R' + (text === undefined ? 'null' : text);\n"
             "  }\n"
             "  function describe(error) {\n"
             "    try {\n"
             "      return 'E' + String(error && error.message !== undefined ? error.message : error);\n"
             "    } catch (e) {\n"
             "      return 'EThe script failed.';\n"
             "    }\n"
             "  }\n"
             "  try {\n"
             "    var value = (0, eval)(%2);\n"
             "    if (value !== null && (typeof value === 'object' || typeof value === 'function') &&\n"
             "        typeof value.then === 'function') {\n"
             "      slots[id] = 'P';\n"
             "      value.then(function (settled) {\n"
             "        try { slots[id] = encode(settled); } catch (e) { slots[id] = describe(e); }\n"
             "      }, function (error) { slots[id] = describe(error); });\n"
             "      return 'P';\n"
             "    }\n"
             "    return encode(value);\n"
             "  } catch (e) {\n"
             "    return describe(e);\n"
             "  }\n"
             "})()")
      .arg(id)
      .arg(jsStringLiteral(script));
}

QString pollScript(quint64 id) {
  return QStringLiteral(
             "(function () {\n"
             "  var slots = window.__varnelScriptSlots;\n"
             "  if (!slots || !('%1' in slots)) { return 'G'; }\n"
             "  var answer = slots['%1'];\n"
             "  if (answer !== 'P') { delete slots['%1']; }\n"
             "  return answer;\n"
             "})()")
      .arg(id);
}

QString forgetScript(quint64 id) {
  return QStringLiteral("(function () { var s = window.__varnelScriptSlots; if (s) { delete s['%1']; } })()")
      .arg(id);
}

}  // namespace

struct ScriptEvaluator::Pending {
  quint64 id = 0;
  quint32 worldId = 0;
  Callback callback;
  QTimer deadline;
  bool done = false;
};

ScriptEvaluator::ScriptEvaluator(QWebEnginePage* page, QObject* parent) : QObject(parent), page_(page) {}

void ScriptEvaluator::evaluate(const QString& script, quint32 worldId, Callback callback,
                               std::chrono::milliseconds timeout) {
  auto pending = std::make_shared<Pending>();
  pending->id = nextId_++;
  pending->worldId = worldId;
  pending->callback = std::move(callback);
  pending_.emplace(pending->id, pending);
  pending->deadline.setSingleShot(true);
  QObject::connect(&pending->deadline, &QTimer::timeout, this, [this, weak = std::weak_ptr(pending)] {
    const auto expired = weak.lock();
    if (!expired) {
      return;
    }
    if (page_) {
      page_->runJavaScript(forgetScript(expired->id), expired->worldId);
    }
    finish(expired, QStringLiteral("EThe page script timed out."));
  });
  pending->deadline.start(timeout);
  if (!page_) {
    finish(pending, QStringLiteral("EThe page has been closed."));
    return;
  }
  page_->runJavaScript(wrapScript(script, pending->id), worldId,
                       [this, self = QPointer(this), pending](const QVariant& outcome) {
                         if (self) {
                           finish(pending, outcome);
                         }
                       });
}

void ScriptEvaluator::poll(const std::shared_ptr<Pending>& pending) {
  if (pending->done) {
    return;
  }
  if (!page_) {
    finish(pending, QStringLiteral("EThe page has been closed."));
    return;
  }
  page_->runJavaScript(pollScript(pending->id), pending->worldId,
                       [this, self = QPointer(this), pending](const QVariant& outcome) {
                         if (self) {
                           finish(pending, outcome);
                         }
                       });
}

void ScriptEvaluator::finish(const std::shared_ptr<Pending>& pending, const QVariant& outcome) {
  if (pending->done) {
    return;
  }
  const QString answer = outcome.toString();
  if (answer.startsWith(u'P')) {
    QTimer::singleShot(kPollInterval, this, [this, pending] { poll(pending); });
    return;
  }
  pending->done = true;
  pending->deadline.stop();
  pending_.erase(pending->id);
  Result result;
  if (answer.startsWith(u'R')) {
    result = answer.mid(1);
  } else if (answer.startsWith(u'E')) {
    result = Failure{answer.mid(1)};
  } else if (answer.startsWith(u'G')) {
    result = Failure{QStringLiteral("The page changed before the script finished.")};
  } else {
    // runJavaScript answers an empty value when the script could not run at all, e.g. mid-navigation.
    result = Failure{QStringLiteral("The page script could not run.")};
  }
  const Callback callback = std::move(pending->callback);
  callback(result);
}

}  // namespace plugins::webview
