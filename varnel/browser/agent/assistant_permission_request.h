#pragma once

#include "foundation/async/completion.h"
#include "varnel/browser/agent/permission_facts.h"
#include "varnel_core/agent_action.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::app {
class AgentNotifier;
}

namespace varnel::browser {

// One question to the user before an agent action runs. Immutable but for its answer, which is given
// once: true only when the user allowed the action while the question still applied.
class AssistantPermissionRequest {
 public:
  AssistantPermissionRequest(AgentAction action, std::optional<QString> tabId, QString pageUrl,
                             std::function<bool()> isCurrent, std::weak_ptr<app::AgentNotifier> actor,
                             bool isPrivate, QList<PermissionFact> facts, QString policyText);

  const AgentAction& action() const { return action_; }
  // The conversation tab the question belongs to.
  const std::optional<QString>& tabId() const { return tabId_; }
  // The active tab's address when the question was made; empty without an active tab.
  const QString& pageUrl() const { return pageUrl_; }
  bool isCurrent() const { return isCurrent_ && isCurrent_(); }
  const std::weak_ptr<app::AgentNotifier>& actor() const { return actor_; }
  bool isPrivate() const { return isPrivate_; }

  // The action's "url" argument when it has one, else the page address.
  QString targetUrl() const;
  // What the action will do, as observed when the question was made.
  const QList<PermissionFact>& facts() const { return facts_; }
  // The safety policy's sentence for the confirmation it asked for.
  const QString& policyText() const { return policyText_; }

  QCoro::Task<bool> answer() const { return answer_.wait(); }
  bool isAnswered() const { return answer_.isDone(); }
  // Later answers are ignored.
  void complete(bool allowed) const { answer_.complete(allowed); }

 private:
  AgentAction action_;
  std::optional<QString> tabId_;
  QString pageUrl_;
  std::function<bool()> isCurrent_;
  std::weak_ptr<app::AgentNotifier> actor_;
  bool isPrivate_ = false;
  QList<PermissionFact> facts_;
  QString policyText_;
  foundation::async::Completion<bool> answer_;
};

}  // namespace varnel::browser
