/*
 * Keeps one guard callback for the process and marks each guarded dialog with a property on it.
 */
#include "engine/page_dialogs.h"

#include <QVariant>

namespace engine {

PageDialogs& PageDialogs::instance() {
  static PageDialogs dialogs;
  return dialogs;
}

void PageDialogs::setGuard(QObject* owner, Guard guard) {
  owner_ = owner;
  guard_ = std::move(guard);
}

bool PageDialogs::guard(QWidget* dialog) const {
  static const char* const kGuarded = "pageDialogGuarded";
  if (dialog->property(kGuarded).toBool()) return true;
  // The QPointer turns null when the owner is destroyed, so its leftover callback is not run.
  if (!owner_ || !guard_) return false;
  dialog->setProperty(kGuarded, true);
  guard_(dialog);
  return true;
}

}  // namespace engine
