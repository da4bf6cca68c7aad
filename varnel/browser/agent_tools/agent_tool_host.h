#pragma once

#include "varnel/security/ai_transfer_kind.h"
#include "varnel/services/automation_form_field.h"
#include "varnel_core/browser_tab.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// What the agent's browser tools need of the browser page they act in: the running task's fields, the
// tabs' live pages and the page's prompts. The browser page implements it; tests fake it.
class AgentToolHost {
 public:
  virtual ~AgentToolHost() = default;

  // False once the browser page is gone.
  virtual bool mounted() const = 0;

  // The running task: the tab it works in, its session number (it grows when a task starts and when
  // one stops), what the latest page observation installed, and whether it is a research-only run.
  virtual std::optional<QString> agentTaskTabId() const = 0;
  virtual void setAgentTaskTabId(const QString& tabId) = 0;
  virtual quint64 agentSession() const = 0;
  virtual QString observationNonce() const = 0;
  virtual QString observedUrl() const = 0;
  virtual bool agentResearchOnly() const = 0;
  // The user's own words for the task (request and replies) and their answer about storage, if any.
  virtual QString authorizedUserContext() const = 0;
  virtual std::optional<QString> storageAnswer() const = 0;
  // Returns while the task of `session` may go on; raises "Task stopped." or the sharing sentences.
  virtual void checkAgentSession(quint64 session) = 0;
  // Waits until the tab's page is ready; raises "The task tab was closed." or AgentPageLoadUnavailable.
  virtual QCoro::Task<void> waitForAgentPage(QString tabId) = 0;

  // The tabs' live pages.
  virtual bool hasLiveView(const QString& tabId) const = 0;
  // The script's value in the isolated world as one layer of JSON text, "Error: " and why on a failure,
  // or nothing without a live view. Never raises.
  virtual QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) = 0;
  virtual void goBack(const QString& tabId) = 0;
  // Forgets the page's records of a tab the tools closed.
  virtual void disposeView(const QString& tabId) = 0;

  // Page files, shared with the browser menu. The PDF print runs the session check of `agentSession`
  // (when given) before it saves anything; each completes with the save result text.
  virtual QCoro::Task<QString> exportPagePdf(BrowserTab tab, std::optional<quint64> agentSession,
                                             std::optional<QString> fileName) = 0;
  virtual QCoro::Task<QByteArray> capturePagePng(BrowserTab tab) = 0;
  virtual QCoro::Task<QString> saveToolBytes(BrowserTab tab, QByteArray bytes, QString name,
                                             QString mime) = 0;

  // The assistant.
  virtual QCoro::Task<bool> allowPrivateAi(BrowserTab tab) = 0;
  virtual bool canShareAiTab(const BrowserTab& tab, const BrowserTab& candidate) const = 0;
  // Completes once the answer has been streamed into the conversation of `conversationTabId`.
  virtual QCoro::Task<void> askAi(QString question, QString conversationTabId, bool allowActions) = 0;
  // The cloud AI notice and consent; true when the transfer may go ahead.
  virtual QCoro::Task<bool> ensureAiConsent(security::AiTransferKind kind) = 0;
  virtual void openAi() = 0;
  virtual void showSnack(const QString& text) = 0;

  // Form details. The review runs the local form assistant in `tab` with `preset` as the only saved
  // details offered, checking the task of `agentSession` (when given) after the user's answer; it gives
  // the number of reviewed values filled and verified, or nothing when nothing was filled. The question
  // shows what would be kept as `name` and is true only when the user chose to save.
  virtual QCoro::Task<std::optional<int>> reviewAndFillForm(BrowserTab tab,
                                                            std::optional<quint64> agentSession,
                                                            QList<services::AutomationFormField> preset) = 0;
  virtual QCoro::Task<bool> confirmSaveFormDetails(QString name,
                                                   QList<services::AutomationFormField> fields) = 0;

  // Downloads: the name a link's file gets, the risky-file warning (true only when confirmed) and the
  // "Save file" folder question (nothing when cancelled).
  virtual QString fileNameFor(const QString& url) const = 0;
  virtual QCoro::Task<bool> confirmDangerousDownload(QString url, QString fileName) = 0;
  virtual QCoro::Task<std::optional<QString>> askSaveLocation(QString folder, QString fileName) = 0;
};

}  // namespace varnel::browser
