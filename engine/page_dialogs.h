#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace engine {

// Dialogs the host opens because a page asked for them, as a page's file picker: the host hands each to the
// app before it shows, so that the app's guard stands between it and the keys and clicks the user was making
// for the page. The engine is one library shared by the host and the app, so both reach the same instance.
class PageDialogs {
 public:
  using Guard = std::function<void(QWidget* dialog)>;

  static PageDialogs& instance();

  // The app guards each such dialog with `guard` for as long as `owner` lives.
  void setGuard(QObject* owner, Guard guard);
  // Hands `dialog` to the app's guard before it shows; a dialog already guarded stays as it is. False when
  // no app guards it: the dialog must not show then, as nothing would stand between it and what the user
  // was typing.
  bool guard(QWidget* dialog) const;

 private:
  QPointer<QObject> owner_;
  Guard guard_;
};

}  // namespace engine
