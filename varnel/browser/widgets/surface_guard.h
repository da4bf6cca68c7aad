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

class SurfaceGuardNotice;

// Stands between the user and something the browser shows because a page did something: a page's
// question, a warning before a download, a permission request, a bar, a card, a sheet. The page chose the
// moment and may have timed it to a key or a click the user was making anyway, so only the user's own act
// on what is shown reaches it:
// - a key reaches it only once it has been on screen half a second while its window is active, and only
//   after a pause in any typing elsewhere: each key is judged by the one before it. A window that becomes
//   active again shows it anew. Keys refused are held back, and so are keys that reach nothing on it; the
//   user is told of them once it goes. Escape, which keeps things as they are, always passes.
// - a button takes a click only from a press after the user moved the pointer onto it from off it once it
//   could be read, never from a run of clicks begun before that. A pointer that was over it already, as it
//   came or as what it offers changed, leaves it and comes back first, or rests on it for half a second
//   once the surface told why a click there did nothing. A press refused moves no keys either.
// - a key or a click refused is answered on the surface with a short line that says what to do.
// - Enter and Space press the focused button; where the keys are in a field the user typed into, Enter gives
//   what they typed, and elsewhere it presses the surface's default, the button that keeps things as they
//   are.
class SurfaceGuard : public QObject {
  Q_OBJECT

 public:
  using Choice = SurfaceGuardRules::Choice;

  // When Enter in a field gives what is in it.
  enum class Submit {
    // Only once the user typed into it since the surface took the keys.
    typed,
    // Always: what it holds is the surface's answer as offered, a prompt's starting text.
    always,
  };

  // The clock starts each time `surface` comes into view or its window becomes active.
  explicit SurfaceGuard(QWidget* surface);
  ~SurfaceGuard() override;

  // A button of the surface, or a widget that acts on a click like one. Given again, its choice changes.
  void guard(QWidget* button, Choice choice);
  // Enter in `field` presses `button`, as `when` says.
  void submits(QLineEdit* field, QAbstractButton* button, Submit when = Submit::typed);
  // The surface lies over `area`: keys typed into it while the surface shows reach neither, and are held
  // back as well; Escape typed into it goes to the surface.
  void holdKeysOf(QWidget* area);
  // Counts afresh from now, for when what is shown changes in place without coming into view again.
  void restart();
  // Whether a key pressed now would reach the surface.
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
  // The line told by a button after a press on it was refused, while the pointer stays on it.
  struct Told {
    QPointer<QWidget> widget;
    foundation::Time at;
  };

  void shown();
  void hidden();
  void lookAgain();
  bool inside(const QObject* watched, const QWidget* area) const;
  bool typedIntoArea(const QObject* watched) const;
  Guarded* guardedHolding(const QObject* watched);
  bool key(QObject* watched, QKeyEvent* event);
  bool takesLatestKey();
  bool reachesNothing(const QKeyEvent* event) const;
  bool enter(QKeyEvent* event);
  QAbstractButton* defaultButton() const;
  void moved(const QMouseEvent* event);
  bool refused(QObject* watched, const QMouseEvent* event);
  void tell(SurfaceGuardRules::Refusal refusal, QWidget* near);
  void tellHeld();

  QWidget* surface_;
  // When the surface came into view in its active window; nothing while it is hidden or its window is not
  // active.
  std::optional<foundation::Time> since_;
  bool open_ = false;
  std::unique_ptr<foundation::async::TimerHandle> lookAgain_;
  QList<Guarded> guarded_;
  std::optional<Told> told_;
  // Where the pointer was last seen.
  QPoint pointer_;
  QPointer<QLineEdit> field_;
  QPointer<QAbstractButton> submit_;
  Submit submitWhen_ = Submit::typed;
  bool edited_ = false;
  QPointer<QWidget> heldArea_;
  // The key press last judged, and whether the surface took it; the number of the last press it took.
  std::optional<std::pair<quint64, bool>> judged_;
  std::optional<quint64> takenKey_;
  // The key press last seen first at a widget neither of the surface nor of the area.
  std::optional<quint64> passedKey_;
  // Keys held down after a press held back: their release is held back too.
  QList<int> heldDown_;
  int held_ = 0;
  QPointer<design::MessageBar> teller_;
  QPointer<SurfaceGuardNotice> notice_;
  // What had the keys before a button took them with a press, while that press is on its way.
  QPointer<QWidget> keysBeforePress_;
  bool takenByPress_ = false;
};

}  // namespace varnel::browser
