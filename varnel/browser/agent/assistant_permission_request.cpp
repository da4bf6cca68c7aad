/*
 * Stores what a permission question was asked with and works out which address the question is
 * about.
 */
#include "varnel/browser/agent/assistant_permission_request.h"

namespace varnel::browser {

AssistantPermissionRequest::AssistantPermissionRequest(AgentAction action, std::optional<QString> tabId,
                                                       QString pageUrl, std::function<bool()> isCurrent,
                                                       std::weak_ptr<app::AgentNotifier> actor,
                                                       bool isPrivate, QList<PermissionFact> facts,
                                                       QString policyText)
    : action_(std::move(action)),
      tabId_(std::move(tabId)),
      pageUrl_(std::move(pageUrl)),
      isCurrent_(std::move(isCurrent)),
      actor_(std::move(actor)),
      isPrivate_(isPrivate),
      facts_(std::move(facts)),
      policyText_(std::move(policyText)) {}

QString AssistantPermissionRequest::targetUrl() const {
  const QString key = QStringLiteral("url");
  // An action that names an address is about that one, whatever page is open. Only the argument's
  // presence counts: an empty "url" still wins over the page address.
  return action_.arguments.contains(key) ? action_.argument(key) : pageUrl_;
}

}  // namespace varnel::browser
