#include "engine/page_dialogs.h"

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
  if (!owner_ || !guard_) return false;
  guard_(dialog);
  return true;
}

}  // namespace engine
