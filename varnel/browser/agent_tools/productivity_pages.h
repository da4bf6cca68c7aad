#pragma once

#include "varnel/browser/agent_tools/agent_tool_call.h"
#include "varnel/services/observed_productivity_page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace varnel::browser {

struct AgentToolContext;

// Reads the task tab, and with `selected` the other regular tabs the user chose as assistant context,
// as pages for the productivity tools: redacted text, title, chosen meta values, form and script facts
// and the product snapshot. Private tabs are never read, and a page that moved while the call ran fails
// the whole call rather than mixing pages.
class ProductivityPages {
 public:
  static constexpr int kPageLimit = 8;

  explicit ProductivityPages(AgentToolContext& context) : context_(context) {}

  // Raises "Saved work is unavailable in private browsing.", "A selected page changed. Inspect it
  // again." or "Open a readable webpage first.".
  QCoro::Task<QList<services::ObservedProductivityPage>> read(AgentToolCall call, bool selected);

  // The observation script of one page; its "url" is the address as the page spells it, which the reader
  // compares with the tab's.
  static QString observationScript();
  // The page of one decoded, redacted observation.
  static services::ObservedProductivityPage pageOf(const foundation::Json& observation);

 private:
  AgentToolContext& context_;
};

}  // namespace varnel::browser
