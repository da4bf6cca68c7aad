#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <variant>

namespace plugins::webview {

// Runs app scripts in a page and reads their result back as JSON text.
//
// The script's completion value is taken; a promise is settled into a slot of the world and read back by
// polling, since runJavaScript neither awaits promises nor reports exceptions. Every evaluation has a
// deadline. In the isolated world the page can neither see the script's objects nor replace the JSON
// writer it uses, so what the app reads is what the script computed.
//
// The page's own world may forbid eval, so a script runs there as itself (see EvaluationScripts): one
// expression settles like any other script, while statements answer with the completion value the
// engine hands back, and their uncaught exception only reaches the page's console, from which the
// page tells it here. An expression's answer there is written with the JSON writer the document had
// before any of its scripts ran, kept by `originalsScript`: a page that replaces JSON.stringify cannot
// blank or bend what the console shows.
class ScriptEvaluator : public QObject {
  Q_OBJECT

 public:
  struct Failure {
    QString message;
  };
  // JSON text of the result ("null" for undefined), or why there is none.
  using Result = std::variant<QString, Failure>;
  using Callback = std::function<void(const Result&)>;

  static constexpr std::chrono::milliseconds kDefaultTimeout{20000};

  explicit ScriptEvaluator(QWebEnginePage* page, QObject* parent = nullptr);

  // Runs before every top-level document's own scripts and keeps the page world's JSON writer where
  // the page cannot replace it.
  static QWebEngineScript originalsScript();

  // The callback runs exactly once, unless the evaluator is destroyed first.
  void evaluate(const QString& script, quint32 worldId, Callback callback,
                std::chrono::milliseconds timeout = kDefaultTimeout);
  // An exception that no script of the page's world caught, as its console wrote it.
  void noteUncaughtError(const QString& consoleText);

 private:
  struct Pending;
  void run(const std::shared_ptr<Pending>& pending, const QString& script);
  void runInPageWorld(const std::shared_ptr<Pending>& pending, const QString& script, const QString& shape);
  void runStatements(const std::shared_ptr<Pending>& pending, const QString& script);
  void poll(const std::shared_ptr<Pending>& pending);
  void finish(const std::shared_ptr<Pending>& pending, const QString& answer);

  QPointer<QWebEnginePage> page_;
  quint64 nextId_ = 1;
  // Kept here so that the deadline fires even when the page never answers.
  std::map<quint64, std::shared_ptr<Pending>> pending_;
};

}  // namespace plugins::webview
