#pragma once

#include "foundation/async/completion.h"
#include "varnel/devtools/panel_services.h"
#include "varnel/workspace/workspace_notifier.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace test {

// The page the panels read, under the test's control: every script waits until the test answers it,
// in any order, and what the panels handed the assistant, the clipboard and the message bar is kept.
class FakePage {
 public:
  struct Call {
    QString script;
    foundation::async::Completion<std::optional<QString>> answer;
  };

  varnel::devtools::PanelServices services() {
    varnel::devtools::PanelServices s;
    s.evaluateJs = [this](QString script) { return wait(std::move(script), false); };
    s.evaluateInPage = [this](QString script) { return wait(std::move(script), true); };
    s.askAi = [this](const QString& prompt) { drafts.append(prompt); };
    s.copyText = [this](const QString& text) { copied.append(text); };
    s.showMessage = [this](const QString& text) { messages.append(text); };
    s.workspace = [this] { return workspace; };
    s.toggleAi = [this] { ++aiToggles; };
    return s;
  }

  // Scripts still waiting for their answer, oldest first.
  QList<std::shared_ptr<Call>> pending() const {
    QList<std::shared_ptr<Call>> waiting;
    for (const auto& call : calls) {
      if (!call->answer.isDone()) waiting.append(call);
    }
    return waiting;
  }
  // The oldest waiting script whose text contains `marker`, answered; false when there is none.
  bool answer(const QString& marker, std::optional<QString> text) {
    for (const auto& call : pending()) {
      if (!call->script.contains(marker)) continue;
      call->answer.complete(std::move(text));
      settle();
      return true;
    }
    return false;
  }

  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  QList<std::shared_ptr<Call>> calls;
  QStringList pageWorldScripts;
  QStringList drafts;
  QStringList copied;
  QStringList messages;
  // A workspace without a backend client: connecting does nothing.
  std::shared_ptr<varnel::workspace::WorkspaceNotifier> workspace =
      std::make_shared<varnel::workspace::WorkspaceNotifier>(nullptr);
  int aiToggles = 0;

 private:
  QCoro::Task<std::optional<QString>> wait(QString script, bool pageWorld) {
    auto call = std::make_shared<Call>();
    call->script = script;
    calls.append(call);
    if (pageWorld) pageWorldScripts.append(script);
    co_return co_await call->answer.wait();
  }
};

}  // namespace test
