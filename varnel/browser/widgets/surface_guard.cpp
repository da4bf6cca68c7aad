#include "varnel/browser/widgets/surface_guard.h"

#include "foundation/clock.h"
#include "varnel/browser/widgets/input_watch.h"
#include "varnel_design/kit/enter_presses_buttons.h"
#include "varnel_design/kit/message_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <utility>

namespace varnel::browser {

namespace {

using foundation::Time;

Time now() { return foundation::currentClock().now(); }

bool isEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A key that only changes what the next one types.
bool isModifier(int key) {
  return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_Super_L ||
         key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R || key == Qt::Key_AltGr ||
         key == Qt::Key_unknown;
}

// Where the user is told of keys that were held back: the message bar of the browser the surface shows
// in, or the one a dialog opens from.
design::MessageBar* tellerFor(QWidget* surface) {
  QWidget* window =
      surface->isWindow() && surface->parentWidget() ? surface->parentWidget()->window() : surface->window();
  for (design::MessageBar* bar : window->findChildren<design::MessageBar*>()) {
    if (bar->parentWidget() && bar->parentWidget()->isVisible()) return bar;
  }
  return nullptr;
}

}  // namespace

SurfaceGuard::SurfaceGuard(QWidget* surface) : QObject(surface), surface_(surface), pointer_(QCursor::pos()) {
  // The guard decides what Enter presses, before the application's own way of pressing buttons with it.
  surface->setProperty(design::EnterPressesButtons::kOwnEnter, true);
  InputWatch::instance().add(this);
  // A button takes the keys from a click before any filter sees the press: what had them is noted here.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (guardedHolding(now)) keysBeforePress_ = old;
  });
  if (surface->isVisible()) shown();
}

SurfaceGuard::~SurfaceGuard() {
  if (held_ > 0 && teller_)
    teller_->queue().show(SurfaceGuardRules::notSent(held_), design::MessageQueue::kLong);
}

void SurfaceGuard::guard(QWidget* button, Choice choice) {
  for (Guarded& guarded : guarded_) {
    if (guarded.widget == button) {
      guarded.choice = choice;
      return;
    }
  }
  guarded_.append({button, choice, std::nullopt});
  // Moves over a button come to it only while it follows the pointer.
  button->setMouseTracking(true);
  auto* push = qobject_cast<QPushButton*>(button);
  if (!push) return;
  if (choice == Choice::lasting) {
    push->setAutoDefault(false);
    push->setDefault(false);
  } else if (choice == Choice::keeps && qobject_cast<QDialog*>(surface_)) {
    push->setDefault(true);
  }
}

void SurfaceGuard::submits(QLineEdit* field, QAbstractButton* button) {
  field_ = field;
  submit_ = button;
  connect(field, &QLineEdit::textEdited, this, [this] { edited_ = true; });
}

void SurfaceGuard::holdKeysOf(QWidget* area) { heldArea_ = area; }

void SurfaceGuard::restart() {
  if (surface_->isVisible()) shown();
}

bool SurfaceGuard::keysOpen() {
  if (!open_ && since_ &&
      SurfaceGuardRules::keysOpenAt(*since_, InputWatch::instance().lastKeyPress()) <= now()) {
    open_ = true;
    lookAgain_.reset();
    emit keysOpened();
  }
  return open_;
}

bool SurfaceGuard::filter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (watched == surface_) shown();
      return false;
    case QEvent::Hide:
      if (watched == surface_) hidden();
      return false;
    case QEvent::WindowActivate:
      if (watched == surface_->window() && surface_->isVisible()) shown();
      return false;
    case QEvent::WindowDeactivate:
      if (watched == surface_->window()) hidden();
      return false;
    case QEvent::FocusIn:
      if (guardedHolding(watched))
        takenByPress_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
      return false;
    case QEvent::ShortcutOverride:
      // Escape typed at the area is the surface's, not a shortcut of the window's.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && typedIntoArea(watched)) {
        event->accept();
        return true;
      }
      return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return key(watched, static_cast<QKeyEvent*>(event));
    case QEvent::MouseMove:
      moved(static_cast<QMouseEvent*>(event));
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return refused(watched);
    default:
      return false;
  }
}

// Whenever it comes into view the user may be typing or clicking at something else: it counts from now.
void SurfaceGuard::shown() {
  since_ = surface_->window()->isActiveWindow() ? std::optional(now()) : std::nullopt;
  open_ = false;
  lookAgain_.reset();
  pointer_ = QCursor::pos();
  for (Guarded& guarded : guarded_) guarded.movedOntoAt.reset();
  teller_ = tellerFor(surface_);
  if (since_) lookAgainAt(SurfaceGuardRules::keysOpenAt(*since_, InputWatch::instance().lastKeyPress()));
}

void SurfaceGuard::hidden() {
  since_.reset();
  open_ = false;
  lookAgain_.reset();
  for (Guarded& guarded : guarded_) guarded.movedOntoAt.reset();
}

void SurfaceGuard::lookAgainAt(Time at) {
  const Time current = now();
  if (at <= current) {
    keysOpen();
    return;
  }
  lookAgain_ = foundation::async::currentTimerSource().schedule(
      std::chrono::ceil<std::chrono::milliseconds>(at - current), [this] {
        if (!since_ || open_) return;
        lookAgainAt(SurfaceGuardRules::keysOpenAt(*since_, InputWatch::instance().lastKeyPress()));
      });
}

bool SurfaceGuard::inside(const QObject* watched, const QWidget* area) const {
  if (!area || !watched || !watched->isWidgetType()) return false;
  const auto* widget = static_cast<const QWidget*>(watched);
  return widget == area || area->isAncestorOf(widget);
}

// The guarded widget nearest to `watched` among it and its parents.
SurfaceGuard::Guarded* SurfaceGuard::guardedHolding(const QObject* watched) {
  if (!watched || !watched->isWidgetType()) return nullptr;
  for (auto* widget = static_cast<const QWidget*>(watched); widget; widget = widget->parentWidget()) {
    for (Guarded& guarded : guarded_) {
      if (guarded.widget == widget) return &guarded;
    }
    if (widget == surface_) return nullptr;
  }
  return nullptr;
}

// Keys the window has on nothing, or on what only holds the area, are typed at it as well: they would reach
// nothing the user sees.
bool SurfaceGuard::typedIntoArea(const QObject* watched) const {
  if (!heldArea_ || !surface_->isVisible() || inside(watched, surface_)) return false;
  if (inside(watched, heldArea_)) return true;
  QWidget* focused = QApplication::focusWidget();
  const QWidget* keysAt = focused ? focused : heldArea_->window();
  return watched == keysAt && keysAt->isAncestorOf(heldArea_);
}

bool SurfaceGuard::key(QObject* watched, QKeyEvent* event) {
  const bool inSurface = inside(watched, surface_);
  const bool inArea = typedIntoArea(watched);
  if (!inSurface && !inArea) return false;
  if (event->key() == Qt::Key_Escape) {
    // It keeps things as they are, so it reaches the surface at once, wherever the keys are.
    if (inArea && event->type() == QEvent::KeyPress) QApplication::sendEvent(surface_, event);
    return inArea;
  }
  if (inArea || !keysOpen()) {
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat() && !isModifier(event->key())) ++held_;
    return true;
  }
  return isEnter(event) && enter(event);
}

bool SurfaceGuard::enter(QKeyEvent* event) {
  QAbstractButton* target = nullptr;
  QWidget* focused = QApplication::focusWidget();
  const auto choiceOf = [this](const QWidget* widget) {
    for (const Guarded& guarded : guarded_) {
      if (guarded.widget == widget) return std::optional(guarded.choice);
    }
    return std::optional<Choice>();
  };
  const std::optional<Choice> focusedChoice = choiceOf(focused);
  auto* focusedButton = qobject_cast<QAbstractButton*>(focused);
  // A tick box keeps what the user chose: Enter answers with it as it is.
  if (focusedChoice && focusedButton && !focusedButton->isCheckable()) {
    if (SurfaceGuardRules::enterPressesFocused(*focusedChoice)) target = focusedButton;
  } else if (focused && focused == field_ && edited_ && submit_) {
    const std::optional<Choice> submitChoice = choiceOf(submit_);
    if (!submitChoice || SurfaceGuardRules::enterPressesFocused(*submitChoice)) target = submit_;
  }
  if (!target) {
    for (const Guarded& guarded : guarded_) {
      auto* button = qobject_cast<QAbstractButton*>(guarded.widget);
      if (guarded.choice == Choice::keeps && button && button->isVisible() && button->isEnabled()) {
        target = button;
        break;
      }
    }
  }
  if (!target) return false;
  if (event->type() == QEvent::KeyPress && !event->isAutoRepeat()) target->click();
  return true;
}

void SurfaceGuard::moved(const QMouseEvent* event) {
  const QPoint at = event->globalPosition().toPoint();
  const Time current = now();
  for (Guarded& guarded : guarded_) {
    if (guarded.movedOntoAt || !guarded.widget || !guarded.widget->isVisible()) continue;
    // Judged by where the button is now: one that moved under a resting pointer was not gone to either.
    const auto over = [&guarded](QPoint point) {
      return guarded.widget->rect().contains(guarded.widget->mapFromGlobal(point));
    };
    if (SurfaceGuardRules::movesOnto(since_, current, over(pointer_), over(at)))
      guarded.movedOntoAt = current;
  }
  pointer_ = at;
}

// A button presses on the release only after it saw the press: a press taken here presses nothing.
bool SurfaceGuard::refused(QObject* watched) {
  Guarded* guarded = guardedHolding(watched);
  if (!guarded) return false;
  if (SurfaceGuardRules::takesPress(since_, guarded->movedOntoAt, InputWatch::instance().clickRunStart())) {
    takenByPress_ = false;
    return false;
  }
  QWidget* focused = QApplication::focusWidget();
  if (std::exchange(takenByPress_, false) && focused && guardedHolding(focused) == guarded) {
    if (keysBeforePress_ && keysBeforePress_->isVisible()) {
      keysBeforePress_->setFocus(Qt::OtherFocusReason);
    } else {
      focused->clearFocus();
    }
  }
  return true;
}

}  // namespace varnel::browser
