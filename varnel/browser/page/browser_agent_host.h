#pragma once

#include "foundation/provider_container.h"
#include "varnel/browser/agent/agent_page_host.h"

#include <QPointer>

namespace varnel::browser {

class VarnelBrowser;

// The browser page as the agent runtime sees it: its tabs and live pages, the page assistant's gates,
// and the page's agent tools for every action the runtime does not carry out itself.
class BrowserAgentHost final : public AgentPageHost {
 public:
  BrowserAgentHost(VarnelBrowser& browser, foundation::ProviderContainer& container);

  bool mounted() const override;
  TabManagerState tabs() const override;
  bool hasWebView(const QString& tabId) const override;
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override;
  foundation::Subscription watchUserClicks(const QString& tabId,
                                           std::function<void(QPointF at)> clicked) override;
  bool pageHasKeys(const QString& tabId) const override;
  void pressKeys(const QString& tabId, const QString& text) override;
  QCoro::Task<void> navigateTo(BrowserTab tab, QString url, std::optional<QString> displayText,
                               std::optional<QString> title) override;
  QCoro::Task<QString> openTab(QString url, bool isPrivate) override;
  QCoro::Task<std::optional<QString>> extractPageText(BrowserTab tab) override;
  bool canShareAiTab(const BrowserTab& reference, const BrowserTab& candidate) const override;
  bool privateAiAllowed(const QString& tabId) const override;
  void grantPrivateAi(const QString& tabId) override;
  QCoro::Task<bool> allowPrivateAi(BrowserTab tab) override;
  QCoro::Task<bool> ensureAgentConsent() override;
  QCoro::Task<void> showCopyrightResponse(QString text, BrowserTab tab) override;
  void openAi() override;
  void showNotice(const QString& text) override;
  QCoro::Task<bool> handleLocalFormRequest(QString text, BrowserTab tab) override;
  QCoro::Task<std::optional<QString>> executeBrowserTool(AgentAction action, BrowserTab tab) override;
  QCoro::Task<foundation::Json> hostObservation(BrowserTab tab) override;
  void validateCartCompletion(const agent::AgentDecision& decision) override;

 private:
  // The tab's native page view, if it has one.
  QWidget* pageOf(const QString& tabId) const;

  QPointer<VarnelBrowser> browser_;
  foundation::ProviderContainer& container_;
};

}  // namespace varnel::browser
