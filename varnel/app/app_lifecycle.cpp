/*
 * Turns the visibility of one followed window into app states: watching a window connects to it
 * and reports its current visibility at once, and a report equal to the held state goes no
 * further.
 */
#include "varnel/app/app_lifecycle.h"

namespace varnel::app {

AppLifecycle::AppLifecycle() : foundation::StateHolder<AppLifecycleState>(AppLifecycleState::resumed) {}

// The connection's context is the window, which may outlive this holder; left connected, the
// lambda would call through a dangling this.
AppLifecycle::~AppLifecycle() { QObject::disconnect(visibility_); }

void AppLifecycle::watch(QWindow* window) {
  QObject::disconnect(visibility_);
  if (!window) return;
  visibility_ = QObject::connect(window, &QWindow::visibilityChanged, window,
                                 [this](QWindow::Visibility visibility) { report(stateOf(visibility)); });
  report(stateOf(window->visibility()));
}

void AppLifecycle::report(AppLifecycleState next) {
  if (next != state()) set(next);
}

AppLifecycleState AppLifecycle::stateOf(QWindow::Visibility visibility) {
  return visibility == QWindow::Minimized || visibility == QWindow::Hidden ? AppLifecycleState::hidden
                                                                           : AppLifecycleState::resumed;
}

const foundation::Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider(
    QStringLiteral("appLifecycleProvider"),
    [](foundation::Ref&) { return std::make_shared<AppLifecycle>(); });

}  // namespace varnel::app
