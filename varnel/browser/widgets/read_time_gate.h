#pragma once

#include "foundation/time.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace varnel::browser {

// Holds the buttons of something the browser shows by itself, at a moment a page chose, until it has been
// on screen long enough to be read: a click or a Space the user meant for what was there before never
// presses them. A press refused moves no keys either: a button that took them from the press gives them
// back to where they were. A widget that acts on a click like a button is held the same way, and acts on
// a release only after it saw the press.
class ReadTimeGate : public QObject {
  Q_OBJECT

 public:
  // The clock starts each time `shown` comes into view.
  explicit ReadTimeGate(QWidget* shown);

  void guard(QWidget* button);
  // Counts afresh from now, for when what is shown changes in place without coming into view again.
  void restart();
  // Whether a press made at `pressedAt` may press a button or answer what is shown.
  bool open(foundation::Time pressedAt) const;
  foundation::Time shownAt() const { return shownAt_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool guarded(const QObject* object) const;

  QWidget* shown_;
  foundation::Time shownAt_;
  QList<QPointer<QWidget>> buttons_;
  // What had the keys before a button took them with a press, while that press is on its way.
  QPointer<QWidget> keysBeforePress_;
  bool takenByPress_ = false;
};

}  // namespace varnel::browser
