/*
 * Decides when a tab's page has stayed ready long enough to be used. Each probe is first checked
 * for readiness; the tab address and the document token then identify the page being timed. The
 * first good probe starts the clock, and an unready one clears it.
 */
#include "varnel/agent/agent_page_readiness.h"

#include "foundation/url.h"
#include "varnel/agent/web_address.h"

namespace varnel::agent {

namespace {

// A probe member that is absent or of the wrong type counts as not ready instead of raising.
std::optional<QString> readyToken(const QString& tabUrl, const std::optional<foundation::Json>& probe) {
  if (!isAgentWebAddress(tabUrl) || !probe || !probe->is_object()) return std::nullopt;
  const foundation::Json& value = *probe;
  const auto text = [&value](const char* key) -> std::optional<QString> {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return std::nullopt;
    return foundation::toQString(*found);
  };
  const auto hasBody = value.find("hasBody");
  const std::optional<QString> state = text("state");
  const std::optional<QString> token = text("documentToken");
  const std::optional<QString> url = text("url");
  const bool ready = url && foundation::sameAddress(*url, tabUrl) && hasBody != value.end() &&
                     hasBody->is_boolean() && hasBody->get<bool>() &&
                     (state == QStringLiteral("interactive") || state == QStringLiteral("complete")) &&
                     token && !token->isEmpty();
  return ready ? token : std::nullopt;
}

}  // namespace

bool AgentPageReadiness::observe(const QString& tabUrl, const std::optional<foundation::Json>& probe,
                                 foundation::Time now) {
  const std::optional<QString> token = readyToken(tabUrl, probe);
  if (!token) {
    url_.reset();
    token_.reset();
    firstSeen_.reset();
    return false;
  }
  // The start time is left as it is here; renewing it on each probe would keep the page from ever
  // settling.
  if (url_ == tabUrl && token_ == token && firstSeen_) {
    return now - *firstSeen_ >= kSettleTime;
  }
  // A new token restarts the wait even at the same address, as after a reload.
  url_ = tabUrl;
  token_ = token;
  firstSeen_ = now;
  return false;
}

// Gives the earliest time at which observe can answer true, and nothing while no page is being
// timed.
std::optional<foundation::Time> AgentPageReadiness::settlesAt() const {
  if (!firstSeen_) return std::nullopt;
  return *firstSeen_ + kSettleTime;
}

}  // namespace varnel::agent
