/*
 * Walks Qt's focus chain, a ring through the window, to the next visible Tab stop inside the
 * scope.
 */
#include "varnel_design/kit/focus_cycle.h"

#include <QWidget>

namespace varnel::design {

bool cycleFocusWithin(QWidget* scope, bool next) {
  QWidget* focused = scope->focusWidget();
  QWidget* candidate =
      focused ? (next ? focused->nextInFocusChain() : focused->previousInFocusChain()) : nullptr;
  // Coming back to the start ends the walk; with no other stop, focus stays put.
  while (candidate && candidate != focused) {
    if (scope->isAncestorOf(candidate) && candidate->focusPolicy() & Qt::TabFocus && candidate->isVisible()) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
  }
  return true;
}

}  // namespace varnel::design
