#include "varnel/browser/widgets/surface_guard.h"

#include "foundation/clock.h"
#include "varnel/browser/widgets/input_watch.h"
#include "varnel/browser/widgets/surface_guard_notice.h"
#include "varnel_design/kit/enter_presses_buttons.h"
#include "varnel_design/kit/message_bar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <utility>

namespace varnel::browser {

namespace {

using foundation::Time;
using Refusal = SurfaceGuardRules::Refusal;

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

// As Space presses it: a button with a menu opens the menu.
void press(QAbstractButton* button) {
  auto* tool = qobject_cast<QToolButton*>(button);
  if (tool && tool->menu() && tool->popupMode() != QToolButton::DelayedPopup) {
    QMetaObject::invokeMethod(tool, &QToolButton::showMenu, Qt::QueuedConnection);
    return;
  }
  button->click();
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
  tellHeld();
  delete notice_;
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
  if (push && choice == Choice::keeps && qobject_cast<QDialog*>(surface_)) push->setDefault(true);
}

void SurfaceGuard::submits(QLineEdit* field, QAbstractButton* button, Submit when) {
  field_ = field;
  submit_ = button;
  submitWhen_ = when;
  connect(field, &QLineEdit::textEdited, this, [this] { edited_ = true; });
}

void SurfaceGuard::holdKeysOf(QWidget* area) { heldArea_ = area; }

void SurfaceGuard::restart() {
  if (surface_->isVisible()) shown();
}

bool SurfaceGuard::keysOpen() {
  const std::optional<InputWatch::KeyPress> last = InputWatch::instance().latestKey();
  const bool open = SurfaceGuardRules::takesKey(since_, now(), last ? std::optional(last->at) : std::nullopt,
                                                last && last->number == takenKey_);
  if (open && !open_) {
    open_ = true;
    lookAgain_.reset();
    emit keysOpened();
  }
  if (!open) open_ = false;
  return open;
}

bool SurfaceGuard::filter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (watched == surface_) shown();
      return false;
    case QEvent::Hide:
      if (watched == surface_) {
        hidden();
        tellHeld();
      }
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
      return refused(watched, static_cast<QMouseEvent*>(event));
    default:
      return false;
  }
}

// Whenever it comes into view the user may be typing or clicking at something else: it counts from now.
void SurfaceGuard::shown() {
  since_ = surface_->window()->isActiveWindow() ? std::optional(now()) : std::nullopt;
  open_ = false;
  lookAgain_.reset();
  judged_.reset();
  takenKey_.reset();
  told_.reset();
  pointer_ = QCursor::pos();
  for (Guarded& guarded : guarded_) guarded.movedOntoAt.reset();
  teller_ = tellerFor(surface_);
  if (notice_) notice_->hide();
  lookAgain();
}

void SurfaceGuard::hidden() {
  since_.reset();
  open_ = false;
  lookAgain_.reset();
  told_.reset();
  for (Guarded& guarded : guarded_) guarded.movedOntoAt.reset();
  if (notice_) notice_->hide();
}

// Tells `keysOpened` when the keys may come, should the user type nothing more by then.
void SurfaceGuard::lookAgain() {
  if (!since_ || keysOpen()) return;
  const std::optional<InputWatch::KeyPress> last = InputWatch::instance().latestKey();
  const bool lastTaken = last && last->number == takenKey_;
  const Time at =
      SurfaceGuardRules::keysOpenAt(*since_, last && !lastTaken ? std::optional(last->at) : std::nullopt);
  lookAgain_ = foundation::async::currentTimerSource().schedule(
      std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(at - now())),
      [this] { lookAgain(); });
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
  const bool press = event->type() == QEvent::KeyPress;
  // Typing anywhere puts off the moment the keys may come.
  if (press && open_) lookAgain();
  // A press goes where it first reached a widget: one that reached another and climbs from there is not
  // typed at the surface or the area, though nothing has the keys any more once it did its work there.
  const std::optional<InputWatch::KeyPress> latest = InputWatch::instance().latestKey();
  if (press && latest && passedKey_ == latest->number) return false;
  const bool inSurface = inside(watched, surface_);
  const bool inArea = typedIntoArea(watched);
  if (!inSurface && !inArea) {
    if (press && latest && watched->isWidgetType()) passedKey_ = latest->number;
    return false;
  }
  if (event->key() == Qt::Key_Escape) {
    // It keeps things as they are, so it reaches the surface at once, wherever the keys are.
    if (inArea && press) QApplication::sendEvent(surface_, event);
    return inArea;
  }
  // A key's release goes where its press went.
  if (!press) return heldDown_.removeOne(event->key());
  if (inArea || !takesLatestKey()) {
    if (!event->isAutoRepeat() && !isModifier(event->key())) {
      ++held_;
      QWidget* focused = QApplication::focusWidget();
      tell(Refusal::wait, inside(focused, surface_) ? focused : defaultButton());
    }
    heldDown_.append(event->key());
    return true;
  }
  if (isEnter(event) || reachesNothing(event)) {
    if (!isEnter(event) || !enter(event)) ++held_;
    heldDown_.append(event->key());
    return true;
  }
  return false;
}

// Each press is judged once, as it first reaches the surface, by the key pressed before it.
bool SurfaceGuard::takesLatestKey() {
  const InputWatch& watch = InputWatch::instance();
  const std::optional<InputWatch::KeyPress> latest = watch.latestKey();
  if (!latest) return false;
  if (judged_ && judged_->first == latest->number) return judged_->second;
  const std::optional<InputWatch::KeyPress> before = watch.keyBefore();
  const bool taken =
      SurfaceGuardRules::takesKey(since_, latest->at, before ? std::optional(before->at) : std::nullopt,
                                  before && before->number == takenKey_);
  judged_ = std::pair(latest->number, taken);
  if (taken) takenKey_ = latest->number;
  return taken;
}

// A letter or a sign typed where the keys are on a button or on what takes no typing: nothing on the surface
// answers it. Shortcuts of the window are no typing.
bool SurfaceGuard::reachesNothing(const QKeyEvent* event) const {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = event->text();
  if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) return false;
  const QWidget* focused = QApplication::focusWidget();
  if (!focused || qobject_cast<const QAbstractButton*>(focused)) return true;
  const bool takesTyping = focused->testAttribute(Qt::WA_InputMethodEnabled) ||
                           qobject_cast<const QAbstractItemView*>(focused) ||
                           qobject_cast<const QComboBox*>(focused);
  return !takesTyping;
}

// Enter presses the focused button, and in the field the surface answers from, what is in it; anywhere else
// it presses the default, the button that keeps things as they are. False when there is none to press.
bool SurfaceGuard::enter(QKeyEvent* event) {
  QWidget* focused = QApplication::focusWidget();
  auto* focusedButton = qobject_cast<QAbstractButton*>(focused);
  QAbstractButton* target = nullptr;
  // A tick box keeps what the user chose: Enter answers with it as it is.
  if (focusedButton && inside(focusedButton, surface_) && !focusedButton->isCheckable()) {
    target = focusedButton;
  } else if (focused && focused == field_ && submit_ && (submitWhen_ == Submit::always || edited_)) {
    target = submit_;
  } else {
    target = defaultButton();
  }
  if (!target) return false;
  if (!event->isAutoRepeat()) press(target);
  return true;
}

QAbstractButton* SurfaceGuard::defaultButton() const {
  for (const Guarded& guarded : guarded_) {
    auto* button = qobject_cast<QAbstractButton*>(guarded.widget);
    if (guarded.choice == Choice::keeps && button && button->isVisible() && button->isEnabled())
      return button;
  }
  return nullptr;
}

void SurfaceGuard::moved(const QMouseEvent* event) {
  const QPoint at = event->globalPosition().toPoint();
  const Time current = now();
  // Judged by where the button is now: one that moved under a resting pointer was not gone to either.
  const auto over = [](const QWidget* widget, QPoint point) {
    return widget && widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(point));
  };
  if (told_ && !over(told_->widget, at)) told_.reset();
  for (Guarded& guarded : guarded_) {
    if (guarded.movedOntoAt || !guarded.widget || !guarded.widget->isVisible()) continue;
    if (SurfaceGuardRules::movesOnto(since_, current, over(guarded.widget, pointer_),
                                     over(guarded.widget, at)))
      guarded.movedOntoAt = current;
  }
  pointer_ = at;
}

// A button presses on the release only after it saw the press: a press taken here presses nothing.
bool SurfaceGuard::refused(QObject* watched, const QMouseEvent* event) {
  Guarded* guarded = guardedHolding(watched);
  if (!guarded) return false;
  const Time current = now();
  const bool toldHere = told_ && told_->widget == guarded->widget;
  const std::optional<Refusal> refusal = SurfaceGuardRules::refusesPress(
      {since_, guarded->movedOntoAt, toldHere ? std::optional(told_->at) : std::nullopt,
       InputWatch::instance().clickRunStart(), current});
  if (!refusal) {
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
  // The line counts from when it was first told by this button, for as long as the pointer stays on it.
  if (!toldHere && since_) told_ = Told{guarded->widget, current};
  pointer_ = event->globalPosition().toPoint();
  tell(*refusal, guarded->widget);
  return true;
}

void SurfaceGuard::tell(Refusal refusal, QWidget* near) {
  if (!surface_->isVisible()) return;
  if (!notice_) notice_ = new SurfaceGuardNotice(surface_->window());
  notice_->tell(SurfaceGuardRules::told(refusal), near ? near : surface_);
}

void SurfaceGuard::tellHeld() {
  if (held_ > 0 && teller_)
    teller_->queue().show(SurfaceGuardRules::notSent(held_), design::MessageQueue::kLong);
  held_ = 0;
}

}  // namespace varnel::browser
