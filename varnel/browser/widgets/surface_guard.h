#pragma once

#include "foundation/async/timer_source.h"
#include "foundation/time.h"
#include "varnel/browser/widgets/surface_guard_rules.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <optional>

class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QWidget;

namespace varnel::design {
class MessageBar;
}

namespace varnel::browser {

// Stands between the user and something the browser shows because a page did something: a page's
// question, a warning before a download, a permission request, a bar, a card, a sheet. The page chose the
// moment and may have timed it to a key or a click the user was making anyway, so only the user's own act
// on what is shown reaches it:
// - it takes keys only once it has been on screen half a second while its window is active and the user's
//   typing has paused; a window that becomes active again shows it anew. Keys that come before are held
//   back, and the user is told of them once it goes. Escape, which keeps things as they are, always passes.
// - a button takes a click only from a press after the user moved the pointer onto it from off it once it
//   could be read, never from a run of clicks begun before that. A pointer that was over it already, as it
//   came or as what it offers changed, leaves it and comes back first. A press refused moves no keys either.
// - Enter presses the focused button unless that makes a lasting choice, and else the surface's default,
//   the button that keeps things as they are; in a field the user typed into it gives what they typed.
class SurfaceGuard : public QObject {
  Q_OBJECT

 public:
  using Choice = SurfaceGuardRules::Choice;

  // The clock starts each time `surface` comes into view or its window becomes active.
  explicit SurfaceGuard(QWidget* surface);
  ~SurfaceGuard() override;

  // A button of the surface, or a widget that acts on a click like one. Given again, its choice changes.
  void guard(QWidget* button, Choice choice);
  // Enter in `field` presses `button` once the user has typed into the field since the surface took the
  // keys.
  void submits(QLineEdit* field, QAbstractButton* button);
  // The surface lies over `area`: keys typed into it while the surface shows reach neither, and are held
  // back as well; Escape typed into it goes to the surface.
  void holdKeysOf(QWidget* area);
  // Counts afresh from now, for when what is shown changes in place without coming into view again.
  void restart();
  // Whether the surface may have the keys now.
  bool keysOpen();

  // Called by the input watch with every event of the program before it reaches its widget; true takes it.
  bool filter(QObject* watched, QEvent* event);

 signals:
  // The surface may have the keys from now on.
  void keysOpened();

 private:
  struct Guarded {
    QPointer<QWidget> widget;
    Choice choice;
    std::optional<foundation::Time> movedOntoAt;
  };

  void shown();
  void hidden();
  void lookAgainAt(foundation::Time at);
  bool inside(const QObject* watched, const QWidget* area) const;
  bool typedIntoArea(const QObject* watched) const;
  Guarded* guardedHolding(const QObject* watched);
  bool key(QObject* watched, QKeyEvent* event);
  bool enter(QKeyEvent* event);
  bool pressDefault();
  void moved(const QMouseEvent* event);
  bool refused(QObject* watched);

  QWidget* surface_;
  // When the surface came into view in its active window; nothing while it is hidden or its window is not
  // active.
  std::optional<foundation::Time> since_;
  bool open_ = false;
  std::unique_ptr<foundation::async::TimerHandle> lookAgain_;
  QList<Guarded> guarded_;
  // Where the pointer was last seen.
  QPoint pointer_;
  QPointer<QLineEdit> field_;
  QPointer<QAbstractButton> submit_;
  bool edited_ = false;
  QPointer<QWidget> heldArea_;
  int held_ = 0;
  QPointer<design::MessageBar> teller_;
  // What had the keys before a button took them with a press, while that press is on its way.
  QPointer<QWidget> keysBeforePress_;
  bool takenByPress_ = false;
};

}  // namespace varnel::browser
