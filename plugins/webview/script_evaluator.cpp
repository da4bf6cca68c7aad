#include "plugins/webview/script_evaluator.h"

#include "plugins/webview/evaluation_scripts.h"
#include "plugins/webview/script_value_json.h"

#include <QTimer>
#include <QWebEngineScript>

namespace plugins::webview {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

const QString kUncaughtPrefix = QStringLiteral("Uncaught ");

}  // namespace

struct ScriptEvaluator::Pending {
  quint64 id = 0;
  quint32 worldId = 0;
  Callback callback;
  QTimer deadline;
  bool done = false;
  // Statements of the page's world: between handing them over and their completion value coming back,
  // an uncaught exception is theirs. The engine reports it to the console before it answers.
  bool statementsRunning = false;
  QString uncaught;
  QString completion;
};

ScriptEvaluator::ScriptEvaluator(QWebEnginePage* page, QObject* parent) : QObject(parent), page_(page) {}

QWebEngineScript ScriptEvaluator::originalsScript() {
  QWebEngineScript script;
  script.setName(QStringLiteral("varnel-script-originals"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  // A property defined with a value alone can be neither written, deleted nor redefined.
  script.setSourceCode(QStringLiteral(
      "Object.defineProperty(window, '__varnelWriteJson', { value: JSON.stringify, enumerable: false });"));
  return script;
}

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
      page_->runJavaScript(EvaluationScripts::forget(expired->id), expired->worldId);
    }
    finish(expired, QStringLiteral("EThe page script timed out."));
  });
  pending->deadline.start(timeout);
  if (!page_) {
    finish(pending, QStringLiteral("EThe page has been closed."));
    return;
  }
  if (worldId != QWebEngineScript::MainWorld) {
    run(pending, EvaluationScripts::evaluated(script, pending->id));
    return;
  }
  // Only the isolated world may parse the text without running it.
  page_->runJavaScript(EvaluationScripts::shapeCheck(script), QWebEngineScript::ApplicationWorld,
                       [this, self = QPointer(this), pending, script](const QVariant& shape) {
                         if (self) {
                           runInPageWorld(pending, script, shape.toString());
                         }
                       });
}

void ScriptEvaluator::noteUncaughtError(const QString& consoleText) {
  if (!consoleText.startsWith(kUncaughtPrefix)) {
    return;
  }
  // Scripts of a world run in the order they were handed over: the oldest one not yet answered is the
  // one running now.
  for (const auto& [id, pending] : pending_) {
    if (pending->statementsRunning) {
      pending->uncaught = consoleText.mid(kUncaughtPrefix.size());
      return;
    }
  }
}

void ScriptEvaluator::run(const std::shared_ptr<Pending>& pending, const QString& script) {
  page_->runJavaScript(script, pending->worldId,
                       [this, self = QPointer(this), pending](const QVariant& outcome) {
                         if (self) {
                           finish(pending, outcome.toString());
                         }
                       });
}

void ScriptEvaluator::runInPageWorld(const std::shared_ptr<Pending>& pending, const QString& script,
                                     const QString& shape) {
  if (pending->done) {
    return;
  }
  if (!page_) {
    finish(pending, QStringLiteral("EThe page has been closed."));
  } else if (shape == u"X") {
    run(pending, EvaluationScripts::expression(script, pending->id));
  } else if (shape == u"S") {
    runStatements(pending, script);
  } else {
    finish(pending, shape);
  }
}

void ScriptEvaluator::runStatements(const std::shared_ptr<Pending>& pending, const QString& script) {
  pending->statementsRunning = true;
  page_->runJavaScript(
      EvaluationScripts::statements(script, pending->id), pending->worldId,
      [this, self = QPointer(this), pending](const QVariant& completion) {
        if (!self || pending->done) {
          return;
        }
        pending->statementsRunning = false;
        pending->completion = scriptValueJson(completion);
        if (!page_) {
          finish(pending, QStringLiteral("EThe page has been closed."));
          return;
        }
        // The value alone cannot tell statements that ended without one from statements that threw.
        page_->runJavaScript(
            EvaluationScripts::poll(pending->id), pending->worldId,
            [this, self, pending](const QVariant& mark) {
              if (!self) {
                return;
              }
              if (mark.toString() == u"D") {
                finish(pending, u'R' + pending->completion);
              } else {
                finish(pending, u'E' + (pending->uncaught.isEmpty() ? QStringLiteral("The script failed.")
                                                                    : pending->uncaught));
              }
            });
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
  run(pending, EvaluationScripts::poll(pending->id));
}

void ScriptEvaluator::finish(const std::shared_ptr<Pending>& pending, const QString& answer) {
  if (pending->done) {
    return;
  }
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
