/*
 * Gives the page conditions their fixed user sentences and hands each to UserError, whose
 * message() is what agentFailureText() later shows.
 */
#include "varnel/agent/agent_conditions.h"

namespace varnel::agent {

// The address is kept beside the sentence and does not appear in it; handlers read it through
// siteUrl().
AgentSiteLoginRequired::AgentSiteLoginRequired(std::optional<QString> siteUrl)
    : UserError(QStringLiteral(
          "Sign in on the website, then continue this task. Do not share your password or OTP in chat.")),
      siteUrl_(std::move(siteUrl)) {}

// Delegates to the protected constructor, which lets AgentObservationChanged carry its own
// sentence while handlers of this type still catch it.
AgentElementUnavailable::AgentElementUnavailable()
    : AgentElementUnavailable(QStringLiteral("The requested page element is no longer available.")) {}

AgentElementUnavailable::AgentElementUnavailable(const QString& message) : UserError(message) {}

AgentObservationChanged::AgentObservationChanged()
    : AgentElementUnavailable(QStringLiteral("The page changed while choosing the next action.")) {}

AgentPageLoadUnavailable::AgentPageLoadUnavailable()
    : UserError(QStringLiteral("The requested page did not become ready. No page content was verified.")) {}

AgentClarificationRequired::AgentClarificationRequired(const QString& question) : UserError(question) {}

}  // namespace varnel::agent
