/*
 * Filters the events of a shown widget and of its guarded buttons, and swallows a press for as
 * long as `PageQuestionKeys::answers` refuses its time. Showing the widget restarts the count.
 * Beside this, `focusChanged` notes what had the keys and a FocusIn tells whether the mouse moved
 * them, so that a refused press can undo the move.
 */
#include "varnel/browser/widgets/read_time_gate.h"

#include "foundation/clock.h"
#include "varnel/browser/widgets/page_question_keys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace varnel::browser {

ReadTimeGate::ReadTimeGate(QWidget* shown)
    : QObject(shown), shown_(shown), shownAt_(foundation::currentClock().now()) {
  shown->installEventFilter(this);
  // A button takes the keys from a click before any filter sees the press: what had them is noted here.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (guarded(now)) keysBeforePress_ = old;
  });
}

void ReadTimeGate::guard(QWidget* button) {
  buttons_.append(button);
  button->installEventFilter(this);
}

void ReadTimeGate::restart() { shownAt_ = foundation::currentClock().now(); }

bool ReadTimeGate::open(foundation::Time pressedAt) const {
  return PageQuestionKeys::answers(shownAt_, pressedAt);
}

bool ReadTimeGate::guarded(const QObject* object) const {
  // A button deleted since leaves a null pointer in the list, which never matches because `object`
  // is not null here.
  return object && std::any_of(buttons_.cbegin(), buttons_.cend(),
                               [object](const QPointer<QWidget>& button) { return button == object; });
}

bool ReadTimeGate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == shown_) {
    if (event->type() == QEvent::Show) restart();
    return false;
  }
  if (!guarded(watched)) return false;
  const auto type = event->type();
  if (type == QEvent::FocusIn) {
    takenByPress_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
    return false;
  }
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  // Repeats of a held Space pass, as a Qt button ignores them.
  const bool space = type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
                     !static_cast<QKeyEvent*>(event)->isAutoRepeat();
  // A button presses on the release only after it saw the press.
  if ((!press && !space) || open(foundation::currentClock().now())) {
    if (press) takenByPress_ = false;
    return false;
  }
  auto* button = static_cast<QWidget*>(watched);
  // The mark is spent by this press even if the button has lost the keys since; a later press must
  // not move them again on its account.
  if (press && std::exchange(takenByPress_, false) && button->hasFocus()) {
    if (keysBeforePress_ && keysBeforePress_->isVisible()) {
      keysBeforePress_->setFocus(Qt::OtherFocusReason);
    } else {
      button->clearFocus();
    }
  }
  return true;
}

}  // namespace varnel::browser
