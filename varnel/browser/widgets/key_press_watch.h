#pragma once

#include "foundation/time.h"

#include <QObject>

#include <optional>

namespace varnel::browser {

// Follows the user's key presses anywhere in the program, also those a shortcut takes, so that what a page
// shows at a moment of its own choosing can tell a run of typing from a key pressed for it.
class KeyPressWatch : public QObject {
  Q_OBJECT

 public:
  // The program's one watch, following the keys from its first use on.
  static KeyPressWatch& instance();

  // When a key was last pressed or repeated, on the process clock.
  std::optional<foundation::Time> lastPress() const { return lastPress_; }

 signals:
  // A key press on its way to the widget that has the keys, before that widget handles it.
  void pressed(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit KeyPressWatch(QObject* application);

  std::optional<foundation::Time> lastPress_;
};

}  // namespace varnel::browser
