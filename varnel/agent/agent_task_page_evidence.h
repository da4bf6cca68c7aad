#pragma once

#include "foundation/json.h"

#include <QList>
#include <QString>

namespace varnel::agent {

// What the agent read on the last few pages of its task, so the planner keeps earlier pages in view
// after the agent has moved on. A page read again moves to the newest place with its new text.
class AgentTaskPageEvidence {
 public:
  static constexpr qsizetype kTitleLimit = 160;

  AgentTaskPageEvidence(qsizetype pageLimit, qsizetype textLimit);

  // Keeps {"url", "title", "text"[, "shopping"]} of an observation of a web page with some text;
  // anything else is ignored.
  void remember(const foundation::Json& observation);
  // The kept pages, newest first, without the one at `url`.
  QList<foundation::Json> excluding(const QString& url) const;
  void clear() { pages_.clear(); }

 private:
  qsizetype pageLimit_;
  qsizetype textLimit_;
  // Oldest first.
  QList<foundation::Json> pages_;
};

}  // namespace varnel::agent
