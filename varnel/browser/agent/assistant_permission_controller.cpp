/*
 * Keeps one permission question in the holder's state and settles it with a no whenever a new
 * request, a cancellation or disposal pushes it out, so nobody is left waiting on a question that
 * is gone.
 */
#include "varnel/browser/agent/assistant_permission_controller.h"

namespace varnel::browser {

AssistantPermissionController::~AssistantPermissionController() { dispose(); }

QCoro::Task<bool> AssistantPermissionController::request(PermissionRequestPtr request) {
  cancel();
  if (request->isCurrent() && !isDisposed()) {
    set(request);
  } else {
    // Answered at once, so the caller's wait on the returned task ends although the question was
    // never shown.
    request->complete(false);
  }
  return request->answer();
}

void AssistantPermissionController::resolve(const PermissionRequestPtr& request, bool allowed) {
  // A copy: the caller may pass the held value itself, which the reset below replaces.
  const PermissionRequestPtr held = request;
  if (isDisposed() || !held || state() != held) return;
  const bool answer = allowed && held->isCurrent();
  set(nullptr);
  // The state is cleared before this, so whatever the answer wakes already finds no question on
  // show.
  held->complete(answer);
}

void AssistantPermissionController::cancel() {
  if (!isDisposed() && state()) resolve(state(), false);
}

void AssistantPermissionController::cancelIfInvalid() {
  if (!isDisposed() && state() && !state()->isCurrent()) resolve(state(), false);
}

void AssistantPermissionController::dispose() {
  if (const PermissionRequestPtr held = state()) held->complete(false);
  StateHolder::dispose();
}

const foundation::Provider<std::shared_ptr<AssistantPermissionController>> assistantPermissionProvider(
    QStringLiteral("assistantPermissionProvider"), [](foundation::Ref& ref) {
      auto controller = std::make_shared<AssistantPermissionController>();
      ref.onDispose([controller] { controller->dispose(); });
      return controller;
    });

}  // namespace varnel::browser
