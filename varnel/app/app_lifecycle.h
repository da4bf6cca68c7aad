#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"

#include <QMetaObject>
#include <QWindow>

#include <memory>

namespace varnel::app {

// Where the app stands towards the user. Services pause background work and save what they hold when
// it leaves the foreground.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// The app's lifecycle as the desktop shows it. Linux reports no suspension: a minimised or hidden main
// window counts as hidden, anything else as resumed. Listeners hear changes only.
class AppLifecycle : public foundation::StateHolder<AppLifecycleState> {
 public:
  AppLifecycle();
  ~AppLifecycle() override;
  AppLifecycle(const AppLifecycle&) = delete;
  AppLifecycle& operator=(const AppLifecycle&) = delete;

  // Follows this window from now on, in place of any window followed before.
  void watch(QWindow* window);
  // Tests report states themselves.
  void report(AppLifecycleState state);

  static AppLifecycleState stateOf(QWindow::Visibility visibility);

 private:
  QMetaObject::Connection visibility_;
};

extern const foundation::Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider;

}  // namespace varnel::app
