#pragma once

#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/form_assistant/local_form_host.h"

#include <QPointer>

#include <functional>

namespace varnel::browser {

class BrowserAgentRuntime;
class VarnelBrowser;

// The browser page as the agent's tools and the local form assistant see it. The running task is the
// agent runtime's: its tab, session, observation and checks are read from there, never copied. It
// answers while the page lives; once the page is gone it has no task, no views and no prompts.
class BrowserToolHost final : public AgentToolHost, public LocalFormHost {
 public:
  explicit BrowserToolHost(VarnelBrowser& browser);

  bool mounted() const override;

  std::optional<QString> agentTaskTabId() const override;
  void setAgentTaskTabId(const QString& tabId) override;
  quint64 agentSession() const override;
  QString observationNonce() const override;
  QString observedUrl() const override;
  bool agentResearchOnly() const override;
  QString authorizedUserContext() const override;
  std::optional<QString> storageAnswer() const override;
  void checkAgentSession(quint64 session) override;
  QCoro::Task<void> waitForAgentPage(QString tabId) override;

  bool hasLiveView(const QString& tabId) const override;
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override;
  void goBack(const QString& tabId) override;
  void disposeView(const QString& tabId) override;

  QCoro::Task<QString> exportPagePdf(BrowserTab tab, std::optional<quint64> agentSession,
                                     std::optional<QString> fileName) override;
  QCoro::Task<QByteArray> capturePagePng(BrowserTab tab) override;
  QCoro::Task<QString> saveToolBytes(BrowserTab tab, QByteArray bytes, QString name, QString mime) override;

  QCoro::Task<bool> allowPrivateAi(BrowserTab tab) override;
  bool canShareAiTab(const BrowserTab& tab, const BrowserTab& candidate) const override;
  QCoro::Task<void> askAi(QString question, QString conversationTabId, bool allowActions) override;
  QCoro::Task<bool> ensureAiConsent(security::AiTransferKind kind) override;
  void openAi() override;
  void showSnack(const QString& text) override;

  QCoro::Task<std::optional<int>> reviewAndFillForm(BrowserTab tab, std::optional<quint64> agentSession,
                                                    QList<services::AutomationFormField> preset) override;
  QCoro::Task<bool> confirmSaveFormDetails(QString name,
                                           QList<services::AutomationFormField> fields) override;
  QCoro::Task<std::optional<services::ReviewedFormValues>> reviewForm(
      QString origin, QList<services::LocalFormField> fields, QList<services::ManualFormField> manualFields,
      QList<services::AutomationProfile> profiles) override;
  QCoro::Task<bool> confirmFilledForm(QString text, bool offerSave) override;
  QCoro::Task<bool> confirmSaveDetails() override;

  QString fileNameFor(const QString& url) const override;
  QCoro::Task<bool> confirmDangerousDownload(QString url, QString fileName) override;
  QCoro::Task<std::optional<QString>> askSaveLocation(QString folder, QString fileName) override;

 private:
  // The page's agent runtime; none once the page is gone.
  BrowserAgentRuntime* runtime() const;
  // The session check to run after a print, made outside the coroutine that uses it.
  std::function<void()> sessionCheck(quint64 session);

  QPointer<VarnelBrowser> browser_;
};

}  // namespace varnel::browser
