#include "varnel/browser/agent/assistant_permission_request.h"

#include "varnel/security/agent_safety_policy.h"

namespace varnel::browser {

AssistantPermissionRequest::AssistantPermissionRequest(AgentAction action, std::optional<QString> tabId,
                                                       QString pageUrl, std::function<bool()> isCurrent,
                                                       std::weak_ptr<app::AgentNotifier> actor,
                                                       bool isPrivate)
    : action_(std::move(action)),
      tabId_(std::move(tabId)),
      pageUrl_(std::move(pageUrl)),
      isCurrent_(std::move(isCurrent)),
      actor_(std::move(actor)),
      isPrivate_(isPrivate) {}

QString AssistantPermissionRequest::targetUrl() const {
  const QString key = QStringLiteral("url");
  return action_.arguments.contains(key) ? action_.argument(key) : pageUrl_;
}

QString AssistantPermissionRequest::policyText() const {
  return security::AgentSafetyPolicy::confirmationText(action_, pageUrl_);
}

}  // namespace varnel::browser
