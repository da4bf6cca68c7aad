#pragma once

#include "varnel/services/browser_automation_store.h"
#include "varnel/services/page_observation.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace varnel::browser {

// Reads a watched page from a tab that already shows it, so a check sees what the user sees (signed
// in, with a selected element); without such a tab the page is fetched instead. The page script only
// reads: it copies the watched element without scripts, styles and form fields and hands back the
// document's head with it, so meta tags and structured data stay in view.
class TabWatchObserver {
 public:
  // Runs a script in a tab's isolated world: its value as JSON text, or nothing without a live page.
  using Evaluate = std::function<QCoro::Task<std::optional<QString>>(QString tabId, QString script)>;
  using Fetch = std::function<QCoro::Task<services::PageObservation>(
      services::AutomationRef<services::AutomationWatch>)>;

  static constexpr qsizetype kMaxHtml = 1048576;

  // The first regular, loaded tab in strip order whose address is the watch's (foundation::sameAddress,
  // as the page read back must be); none, the fetch.
  static QCoro::Task<services::PageObservation> observe(
      services::AutomationRef<services::AutomationWatch> watch, QList<BrowserTab> tabs, Evaluate evaluate,
      Fetch fetch);
  // The page script for a selector ("" for the whole body).
  static QString script(const QString& selector);
};

}  // namespace varnel::browser
