#pragma once

#include "foundation/errors.h"

#include <QString>

#include <optional>

namespace varnel::agent {

// Page situations the browser and its tools raise and the agent's state machine turns into a sign-in
// wait, a fresh look at the page, another source or a question to the user.

// The page asks the user to sign in.
class AgentSiteLoginRequired : public foundation::UserError {
 public:
  // `siteUrl`: the page's redacted address when it is a loadable web address.
  explicit AgentSiteLoginRequired(std::optional<QString> siteUrl);
  const std::optional<QString>& siteUrl() const { return siteUrl_; }

 private:
  std::optional<QString> siteUrl_;
};

// The observation or the element an action refers to is stale.
class AgentElementUnavailable : public foundation::UserError {
 public:
  AgentElementUnavailable();

 protected:
  explicit AgentElementUnavailable(const QString& message);
};

// The page changed while the next action was being chosen.
class AgentObservationChanged : public AgentElementUnavailable {
 public:
  AgentObservationChanged();
};

// The page did not settle: it reported a load error or did not become ready in time.
class AgentPageLoadUnavailable : public foundation::UserError {
 public:
  AgentPageLoadUnavailable();
};

// The task may not go on, for the reason its sentence gives: the page is one it may not read, or nothing
// may be sent to the planner. The state machine ends the task with that sentence.
class AgentTaskBlocked : public foundation::UserError {
 public:
  using UserError::UserError;
};

// A tool needs a detail only the user can give, such as a product's size or colour.
class AgentClarificationRequired : public foundation::UserError {
 public:
  explicit AgentClarificationRequired(const QString& question);
  const QString& question() const { return message(); }
};

}  // namespace varnel::agent
