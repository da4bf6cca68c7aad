#pragma once

#include "foundation/provider_container.h"
#include "varnel/browser/handoff_tabs.h"
#include "varnel/browser/scheduled_research_run.h"

#include <QPointer>

namespace varnel::browser {

class VarnelBrowser;

// The browser page as scheduled research and tab hand-offs see it: its tabs, live pages and agent. It
// answers while the page lives; once the page is gone it is unmounted and opens nothing.
class BrowserAutomationHost final : public ResearchRunHost, public HandoffHost {
 public:
  BrowserAutomationHost(VarnelBrowser& browser, foundation::ProviderContainer& container);

  bool mounted() const override;
  PrivacySettings privacy() const override;
  AgentState agent() const override;
  bool aiBusy() const override;
  std::optional<BrowserTab> activeTab() const override;
  QList<BrowserTab> tabs() const override;
  bool hasLiveView(const QString& tabId) const override;
  QString searchAddress(const QString& query) const override;
  QCoro::Task<QList<QHostAddress>> addressesOf(QString host) override;
  QCoro::Task<QString> createTab(QString url, QString title) override;
  QCoro::Task<QString> createResearchTab(QString url, QString title) override;
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override;
  QCoro::Task<std::optional<QString>> startResearchAgent(QString request) override;
  void stopAgentTask() override;
  void clearResearchOnly() override;
  void endResearchTabs() override;
  void followWithAgent(const QString& tabId) override;

 private:
  QPointer<VarnelBrowser> browser_;
  foundation::ProviderContainer& container_;
};

}  // namespace varnel::browser
