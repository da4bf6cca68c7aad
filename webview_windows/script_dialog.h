#pragma once

#include <QString>

namespace webview_windows {

// What a page asks with alert(), confirm() or prompt().
enum class ScriptDialogKind { alert, confirm, prompt };

// One such question as the native view reports it; every text is the page's own.
struct ScriptDialog {
  ScriptDialogKind kind = ScriptDialogKind::alert;
  QString message{};
  // The prompt's starting text; empty for the other kinds.
  QString defaultText{};
  // The origin of the page that asks.
  QString url{};
  // The page asked before since it was loaded: the user may stop it asking more.
  bool askedBefore = false;
};

// The user's answer: accepted by OK, else dismissed; a prompt's text when accepted; whether the page's
// further questions are answered at once as dismissed until it is loaded again.
struct ScriptDialogAnswer {
  bool accepted = false;
  QString text{};
  bool stopAsking = false;
};

}  // namespace webview_windows
