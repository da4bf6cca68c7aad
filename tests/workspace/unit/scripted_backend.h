/*
 * Stands in for the workspace backend in tests. Each override goes through wait(), which records a
 * Call under a short name and suspends until the test completes it with answer() or fail(). The
 * helpers value(), text() and done() then pass on the part of the Answer that fits the override's
 * return type, or let its exception through. Answered calls stay in the list, so tests can look at
 * the arguments and the number of past calls.
 */
#pragma once

#include "foundation/async/completion.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "varnel/services/workspace_backend.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace test {

// A backend client whose every call waits until the test answers it, in any order.
class ScriptedBackend : public varnel::services::WorkspaceBackend {
 public:
  struct Answer {
    Answer() = default;
    // Not explicit, so a test can hand over just the JSON, or a braced list in the order value,
    // text, failure.
    Answer(foundation::Json json, QString content = {}, std::optional<QString> error = std::nullopt)
        : value(std::move(json)), text(std::move(content)), failure(std::move(error)) {}

    foundation::Json value;
    QString text;
    std::optional<QString> failure;
  };
  struct Call {
    QString name;
    QStringList args;
    foundation::async::Completion<Answer> done;
  };

  // The arguments are gathered outside the coroutines: g++ 12 cannot keep a braced list in a coroutine.
  QCoro::Task<foundation::Json> connectWorkspace() override {
    return value(wait(QStringLiteral("connect"), {}));
  }
  QCoro::Task<foundation::Json> listWorkspaceFiles(QString sessionId, QString path) override {
    return value(wait(QStringLiteral("list"), {sessionId, path}));
  }
  QCoro::Task<QString> readWorkspaceFile(QString sessionId, QString path) override {
    return text(wait(QStringLiteral("read"), {sessionId, path}));
  }
  QCoro::Task<void> writeWorkspaceFile(QString sessionId, QString path, QString content) override {
    return done(wait(QStringLiteral("write"), {sessionId, path, content}));
  }
  QCoro::Task<QString> workspaceTerminalUri(QString sessionId) override {
    return text(wait(QStringLiteral("ticket"), {sessionId}));
  }
  QCoro::Task<void> closeWorkspace(QString sessionId) override {
    return done(wait(QStringLiteral("close"), {sessionId}));
  }

  // The oldest unanswered call of that name, or null.
  std::shared_ptr<Call> pending(const QString& name) const {
    for (const auto& call : calls) {
      if (call->name == name && !call->done.isDone()) return call;
    }
    return nullptr;
  }
  // Answers the oldest unanswered call of that name; false when there is none.
  bool answer(const QString& name, Answer answer) {
    // The shared pointer keeps the record alive even if the resumed code makes new calls and the
    // list grows.
    const auto call = pending(name);
    if (!call) return false;
    call->done.complete(std::move(answer));
    // Runs work that the answer has put into the event loop, so a test can check the outcome right
    // after this returns.
    QCoreApplication::processEvents();
    return true;
  }
  // Leaves value and text empty; the sentence becomes the message of the StateError thrown in
  // wait().
  bool fail(const QString& name, const QString& sentence) { return answer(name, {{}, {}, sentence}); }
  // Counts answered calls as well as waiting ones.
  int count(const QString& name) const {
    int n = 0;
    for (const auto& call : calls) n += call->name == name ? 1 : 0;
    return n;
  }

  QList<std::shared_ptr<Call>> calls;

 private:
  static QCoro::Task<foundation::Json> value(QCoro::Task<Answer> answer) {
    co_return (co_await std::move(answer)).value;
  }
  static QCoro::Task<QString> text(QCoro::Task<Answer> answer) {
    co_return (co_await std::move(answer)).text;
  }
  static QCoro::Task<void> done(QCoro::Task<Answer> answer) { co_await std::move(answer); }

  // A QCoro task starts running at once, so the call is already listed when the override returns.
  // Name and arguments are taken by value because the coroutine outlives the caller's temporaries.
  QCoro::Task<Answer> wait(QString name, QStringList args) {
    auto call = std::make_shared<Call>();
    call->name = std::move(name);
    call->args = std::move(args);
    calls.append(call);
    Answer answer = co_await call->done.wait();
    // Thrown after the wait, so the failure reaches the code that awaits the override, as an
    // asynchronous error would.
    if (answer.failure) throw foundation::StateError(*answer.failure);
    co_return answer;
  }
};

}  // namespace test
