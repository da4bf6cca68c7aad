#pragma once

#include "varnel/browser/tab_manager.h"
#include "varnel/security/ai_transfer_kind.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace varnel::browser {

// What the page assistant needs of the browser screen it serves: the tabs, its messages and prompts,
// scripts in a tab and the browsing agent's chat. The browser page implements it; tests fake it.
class AssistantScreen {
 public:
  virtual ~AssistantScreen() = default;

  // False once the screen is gone; work still under way then ends without a trace.
  virtual bool mounted() const = 0;
  virtual TabManagerState tabs() const = 0;
  // A short message at the bottom of the screen.
  virtual void showNotice(const QString& text) = 0;
  // Shows the assistant: the side panel or the sheet.
  virtual void openAi() = 0;
  // The cloud AI notice and consent for a transfer of `kind`; true when it may go ahead.
  virtual QCoro::Task<bool> ensureAiConsent(security::AiTransferKind kind) = 0;
  // Asks whether AI may be used in the active private tab; nothing when the prompt was dismissed.
  virtual QCoro::Task<std::optional<bool>> confirmPrivateAi() = 0;
  // The script's value as one layer of JSON text, "Error: " and why, or nothing without a web view.
  virtual QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) = 0;

  // The local form assistant takes the text as a request to fill the form of `tab`; true when it did.
  virtual QCoro::Task<bool> handleLocalFormRequest(QString text, BrowserTab tab) = 0;
  // The running agent's chat takes the text: a task-control word, an answer or a sign-in confirmation.
  virtual bool handleAgentUserReply(const QString& text) = 0;
  virtual void startBrowserAgent(const QString& text, const QString& conversationTabId) = 0;
  // An answer begins in `conversationTabId`'s conversation: a user asking elsewhere has moved on from
  // the agent task's chat.
  virtual void assistantRequestStarted(const QString& conversationTabId) = 0;
  // The agent runs a scheduled research task, which reads no other tabs.
  virtual bool agentResearchOnly() const = 0;
};

}  // namespace varnel::browser
