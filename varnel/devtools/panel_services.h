#pragma once

#include "varnel/devtools/js_result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace varnel::workspace {
class WorkspaceNotifier;
}

namespace varnel::devtools {

// Runs a script in the active tab and gives its answer (see JsAnswer).
using EvaluateJs = std::function<QCoro::Task<JsAnswer>(QString script)>;
// Places a prompt in the assistant's composer for the user to review; it never sends.
using AskAi = std::function<void(const QString& prompt)>;
using TextAction = std::function<void(const QString& text)>;

// What the browser page lends the developer tools' panels.
struct PanelServices {
  // The panels' fixed scripts: they run where the page cannot see or change what they read.
  EvaluateJs evaluateJs;
  // The console's typed code, which must see the page's own globals.
  EvaluateJs evaluateInPage;
  AskAi askAi;
  // Puts plain text on the clipboard.
  TextAction copyText;
  // A short message at the bottom of the window.
  TextAction showMessage;
  // The remote code workspace, read when its tab is first shown.
  std::function<std::shared_ptr<workspace::WorkspaceNotifier>()> workspace;
  // Opens or closes the assistant panel.
  std::function<void()> toggleAi;
};

// The answer to a fixed panel script; a failure raised on the way counts as a failure answer.
QCoro::Task<JsAnswer> answerOf(EvaluateJs evaluate, QString script);

}  // namespace varnel::devtools
