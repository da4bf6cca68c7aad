#pragma once

#include "varnel/agent/restock_reminder_request.h"
#include "varnel/services/browser_automation_store.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace varnel::browser {

// Saves the restock reminder the assistant offers under an answer that says a product is sold out: a
// restock watch of the product page, checked at once. Gives the sentence the panel shows; raises
// "Choose an exact product page in regular browsing." for a request or conversation it cannot use.
class RestockReminderSaver {
 public:
  // Whether the browser page and the conversation are still there and neither it nor the active tab
  // is private.
  using IsRegular = std::function<bool()>;
  using CheckWatch =
      std::function<QCoro::Task<services::AutomationRef<services::AutomationWatch>>(QString watchId)>;

  static QCoro::Task<QString> save(agent::RestockReminderRequest request, IsRegular isRegular,
                                   std::shared_ptr<services::BrowserAutomationStore> store, CheckWatch check);
};

}  // namespace varnel::browser
