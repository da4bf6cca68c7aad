#include "plugins/webview/page_key_input.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace plugins::webview {

namespace {

bool isEditingCommand(const QKeyEvent& key) {
  for (const QKeySequence::StandardKey command :
       {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll,
        QKeySequence::Undo, QKeySequence::Redo}) {
    if (key.matches(command)) return true;
  }
  return false;
}

}  // namespace

bool isPageKeyInput(const QKeyEvent& key) {
  const int code = key.key();
  const bool modifier = code >= Qt::Key_Shift && code <= Qt::Key_ScrollLock;
  const bool functionKey = code >= Qt::Key_F1 && code <= Qt::Key_F35;
  if (key.isAutoRepeat() || modifier || functionKey || code == Qt::Key_Escape || code == Qt::Key_Tab ||
      code == Qt::Key_Backtab) {
    return false;
  }
  const bool browserCombination =
      (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::NoModifier;
  return !browserCombination || isEditingCommand(key);
}

}  // namespace plugins::webview
