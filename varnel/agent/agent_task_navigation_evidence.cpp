/*
 * Holds one list of web addresses without repeats, oldest to newest, beside a running total of
 * their lengths. That total must equal the sum over the list, or the character limit would trim
 * too early or too late.
 */
#include "varnel/agent/agent_task_navigation_evidence.h"

#include "varnel/agent/web_address.h"

#include <algorithm>

namespace varnel::agent {

namespace {

bool hasUnsafeCharacter(const QString& address) {
  return std::any_of(address.begin(), address.end(), [](QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\');
  });
}

}  // namespace

void AgentTaskNavigationEvidence::remember(const QStringList& addresses) {
  for (const QString& address : addresses) {
    if (address.size() > kLongestAddress || hasUnsafeCharacter(address) || !isAgentWebAddress(address))
      continue;
    if (addresses_.removeOne(address)) totalLength_ -= address.size();
    addresses_.append(address);
    totalLength_ += address.size();
    // The address just appended outlasts the trimming, since its 2048 characters at most fit well
    // within 64000.
    while (addresses_.size() > kAddressLimit || totalLength_ > kCharacterLimit) {
      totalLength_ -= addresses_.takeFirst().size();
    }
  }
}

QStringList AgentTaskNavigationEvidence::urls() const {
  QStringList newestFirst(addresses_.crbegin(), addresses_.crend());
  return newestFirst;
}

void AgentTaskNavigationEvidence::clear() {
  addresses_.clear();
  totalLength_ = 0;
}

}  // namespace varnel::agent
