#pragma once

#include <QString>
#include <QStringList>

namespace varnel::agent {

// Link addresses the agent observed during its task, so the planner may choose among them later: at
// most 256 addresses and 64,000 characters, the oldest dropped first.
class AgentTaskNavigationEvidence {
 public:
  static constexpr qsizetype kAddressLimit = 256;
  static constexpr qsizetype kCharacterLimit = 64000;
  static constexpr qsizetype kLongestAddress = 2048;

  // Keeps each acceptable web address (an address kept already moves to the newest place).
  void remember(const QStringList& addresses);
  // Newest first.
  QStringList urls() const;
  void clear();

 private:
  // Oldest first.
  QStringList addresses_;
  qsizetype totalLength_ = 0;
};

}  // namespace varnel::agent
