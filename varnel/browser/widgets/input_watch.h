#pragma once

#include "foundation/time.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QKeyEvent;

namespace varnel::browser {

class SurfaceGuard;

// Follows the user's key presses and clicks anywhere in the program, also those a shortcut takes, so that
// what a page shows at a moment of its own choosing can tell a run of typing or of clicks from a key pressed
// or a click made for it. It hands every event to the guards of what is on screen before the widget it is
// for sees it.
class InputWatch : public QObject {
  Q_OBJECT

 public:
  // One press of a key: its number among all presses in the program, counted from 1, and when it came.
  struct KeyPress {
    quint64 number = 0;
    foundation::Time at;
  };

  // The program's one watch, following the user from its first use on.
  static InputWatch& instance();

  // The latest key press, the one on its way while a guard looks at its events, and the one before it.
  std::optional<KeyPress> latestKey() const { return latest_; }
  std::optional<KeyPress> keyBefore() const { return before_; }
  // When a key was last pressed or repeated, on the process clock.
  std::optional<foundation::Time> lastKeyPress() const;
  // When the run of clicks the latest press belongs to began; the time of the first press of all before
  // any.
  foundation::Time clickRunStart() const { return runStart_; }

  // The guard sees each event after the watch noted it, the latest guard first, for as long as it lives;
  // one that takes an event ends its way there.
  void add(SurfaceGuard* guard);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit InputWatch(QObject* application);

  void noteKey(const QKeyEvent* event);
  void noteRelease(const QKeyEvent* event);
  void noteClick(const QEvent* event);
  bool guarded(QObject* watched, QEvent* event);

  std::optional<KeyPress> latest_;
  std::optional<KeyPress> before_;
  // The key held down since the latest press: the check for a shortcut and the press itself, and each
  // widget either climbs to, are all that one press until the key is released.
  struct HeldKey {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat = false;
    quint64 stamp = 0;
  };
  std::optional<HeldKey> held_;
  std::optional<foundation::Time> lastClick_;
  foundation::Time runStart_;
  // The press an event carries, as the same press reaches the widget under the pointer and then its
  // parents.
  std::optional<quint64> lastClickStamp_;
  QList<QPointer<SurfaceGuard>> guards_;
};

}  // namespace varnel::browser
