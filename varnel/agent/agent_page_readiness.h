#pragma once

#include "foundation/json.h"
#include "foundation/time.h"

#include <QString>

#include <chrono>
#include <optional>

namespace varnel::agent {

// Decides when the task tab's page has settled enough to be observed: the same document, at the tab's
// own address (as the page spells it or as the engine reports it: foundation::sameAddress), seen ready at two
// probes at least 400 ms apart. A new document at the same address carries a new token, so a reload starts
// the wait again.
class AgentPageReadiness {
 public:
  static constexpr std::chrono::milliseconds kSettleTime{400};

  // `probe`: the readiness probe's JSON object ("url", "state", "hasBody", "documentToken"), or nothing
  // while the tab has no web view, which forgets what was seen.
  bool observe(const QString& tabUrl, const std::optional<foundation::Json>& probe, foundation::Time now);
  // When the document seen last counts as settled if a probe then still finds it; nothing while no ready
  // document is being watched.
  std::optional<foundation::Time> settlesAt() const;

 private:
  std::optional<QString> url_;
  std::optional<QString> token_;
  std::optional<foundation::Time> firstSeen_;
};

}  // namespace varnel::agent
