#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/browser/agent/assistant_permission_request.h"

#include <QCoroTask>

#include <memory>

namespace varnel::browser {

using PermissionRequestPtr = std::shared_ptr<const AssistantPermissionRequest>;

// Holds the one agent permission question on show, or none. Every request handed to it is answered
// exactly once: when it is resolved, replaced, cancelled, found no longer current, or when the
// controller goes.
class AssistantPermissionController : public foundation::StateHolder<PermissionRequestPtr> {
 public:
  AssistantPermissionController() : StateHolder(nullptr) {}
  ~AssistantPermissionController() override;

  // Answers the request on show with no, then shows this one, or answers it no at once when it no
  // longer applies. The answer.
  QCoro::Task<bool> request(PermissionRequestPtr request);
  // Only for the request on show: yes only when it still applies at this moment.
  void resolve(const PermissionRequestPtr& request, bool allowed);
  void cancel();
  // Answers the request on show with no once it no longer applies.
  void cancelIfInvalid();
  void dispose();
};

extern const foundation::Provider<std::shared_ptr<AssistantPermissionController>> assistantPermissionProvider;

}  // namespace varnel::browser
