#pragma once

#include "foundation/json_nesting.h"
#include "plugins/webview/page_message_budget.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace plugins::webview {

// Puts a page's message together from the parts the bridge receives. Each part is held to the budget,
// the length limit and the nesting limit as it arrives, so a page past its budget is cut off before
// more of its text is kept, and the whole message is never read again: it comes out as its parts.
class PageMessageParts {
 public:
  enum class Outcome { whole, overBudget, tooLong, tooDeep };
  struct Result {
    Outcome outcome;
    // The parts of the message's JSON text when it came whole.
    QStringList parts;
  };

  PageMessageParts(PageMessageBudget::Rates rates, qsizetype maxLength, int maxDepth);

  // `nowMs` is a steady clock in milliseconds.
  void add(const QString& part, qint64 nowMs);
  // The message ends with this part: what came of it. The next part starts a new message.
  Result finish(const QString& lastPart, qint64 nowMs);

 private:
  void drop(Outcome outcome);

  PageMessageBudget budget_;
  qsizetype maxLength_;
  int maxDepth_;
  QStringList parts_;
  qsizetype length_ = 0;
  bool started_ = false;
  foundation::JsonNesting nesting_;
  std::optional<Outcome> dropped_;
};

}  // namespace plugins::webview
