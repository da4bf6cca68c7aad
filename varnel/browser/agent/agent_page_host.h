#pragma once

#include "foundation/json.h"
#include "foundation/subscription.h"
#include "varnel/agent/agent_decision.h"
#include "varnel/browser/tab_manager.h"
#include "varnel_core/agent_action.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace varnel::browser {

// What the browsing agent's runtime needs of the browser page: its tabs and their live pages, the page
// assistant's gates and page reading, and the browser tools. The browser page implements it; tests
// fake it.
class AgentPageHost {
 public:
  virtual ~AgentPageHost() = default;

  // False once the page is gone: work still under way then ends.
  virtual bool mounted() const = 0;
  virtual TabManagerState tabs() const = 0;
  // Whether the tab has a live web view that scripts can run in.
  virtual bool hasWebView(const QString& tabId) const = 0;
  // The script's value as one layer of JSON text, "Error: " and why, or nothing without a web view.
  virtual QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) = 0;
  // Calls `clicked` each time the user lets go of a click into the tab's page, with where, as shares of the
  // page's width and height, until the subscription ends.
  virtual foundation::Subscription watchUserClicks(const QString& tabId,
                                                   std::function<void(QPointF at)> clicked) = 0;
  // Whether the tab's page has the keys: what the user types goes into it.
  virtual bool pageHasKeys(const QString& tabId) const = 0;
  // Presses the keys of `text` into the tab's page one after another, as the keyboard does: they reach
  // whatever has the keys there.
  virtual void pressKeys(const QString& tabId, const QString& text) = 0;
  // Raises a UserError for an address the browser refuses.
  virtual QCoro::Task<void> navigateTo(BrowserTab tab, QString url, std::optional<QString> displayText,
                                       std::optional<QString> title) = 0;
  // Opens and activates a new tab; its id.
  virtual QCoro::Task<QString> openTab(QString url, bool isPrivate) = 0;
  // The page's visible text, redacted; nothing without a page or on a failure.
  virtual QCoro::Task<std::optional<QString>> extractPageText(BrowserTab tab) = 0;
  virtual bool canShareAiTab(const BrowserTab& reference, const BrowserTab& candidate) const = 0;

  // The user allowed AI in this private tab.
  virtual bool privateAiAllowed(const QString& tabId) const = 0;
  virtual void grantPrivateAi(const QString& tabId) = 0;
  // Asks once per private tab; true when AI may be used in it.
  virtual QCoro::Task<bool> allowPrivateAi(BrowserTab tab) = 0;
  // The cloud AI notice and consent for an agent task; true when it may go ahead.
  virtual QCoro::Task<bool> ensureAgentConsent() = 0;
  virtual QCoro::Task<void> showCopyrightResponse(QString text, BrowserTab tab) = 0;
  // Shows the assistant, where the task is mirrored.
  virtual void openAi() = 0;
  virtual void showNotice(const QString& text) = 0;

  // The local form assistant takes the text as a form-filling request.
  virtual QCoro::Task<bool> handleLocalFormRequest(QString text, BrowserTab tab) = 0;
  // Every action type the page does not carry out itself.
  virtual QCoro::Task<std::optional<QString>> executeBrowserTool(AgentAction action, BrowserTab tab) = 0;
  // What the browser itself knows beside the page, for the planner.
  virtual QCoro::Task<foundation::Json> hostObservation(BrowserTab tab) = 0;
  // Raises AgentPlanValidationException for a finished cart task the cart does not confirm.
  virtual void validateCartCompletion(const agent::AgentDecision& decision) = 0;
};

}  // namespace varnel::browser
