#include "varnel/browser/widgets/omnibox_field.h"

#include "varnel_design/kit/themed_menu.h"

#include <QKeyEvent>

namespace varnel::browser {

OmniboxField::OmniboxField(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("browser-address-field"));
  setFrame(false);
  design::useKitTextMenu(this);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

bool OmniboxField::event(QEvent* event) {
  // Tab and Escape would otherwise go to focus navigation or the window before keyPressEvent.
  if (event->type() == QEvent::KeyPress && keyHook_ && keyHook_(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

void OmniboxField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  emit focusChanged(true, event->reason());
}

void OmniboxField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The field's own context menu borrows the focus for a moment; the edit goes on.
  if (event->reason() != Qt::PopupFocusReason) emit focusChanged(false, event->reason());
}

}  // namespace varnel::browser
