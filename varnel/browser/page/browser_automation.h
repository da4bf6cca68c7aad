#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/browser/page/lasting_notice.h"
#include "varnel/browser/scheduled_research_run.h"
#include "varnel/browser/tab_watch_observer.h"
#include "varnel/services/browser_automation_runner.h"
#include "varnel_design/kit/message_queue.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace varnel::browser {

// The browser page's two automation runners over the app's one store: the background runner, started
// now and again whenever the app comes back to the foreground and stopped while it is hidden, which
// checks watches, shows reminders and runs due research in a new tab with the agent while the page is in
// front (an internal page over it holds them until it closes), where a reminder or a research failure
// stays until the user dismisses or opens it and the next one waiting follows; and the workflow runner,
// never started, which runs saved workflows for the agent and is stopped whenever the agent stops running.
// Both are disposed with this object.
class BrowserAutomation {
 public:
  struct Page {
    // The page the notices show on. A notice is shown only while the page is in front, not under an
    // internal page pushed over it; one for a page that is gone fails.
    QPointer<QWidget> widget;
    // Queues a short message on the page; `seen` hears whether it came on screen.
    std::function<void(const QString& text, design::MessageQueue::Seen seen)> showNotice;
    // Whether the page assistant is answering.
    std::function<bool()> aiBusy;
    // Runs a script in a tab's page, for watches of pages that are open.
    TabWatchObserver::Evaluate evaluate;
    // Where a due research task runs.
    std::shared_ptr<ResearchRunHost> research;
    // Opens what a notice the user took up is about: a reminder's page, or the saved automations.
    LastingNotice::Open openReminder;
  };

  BrowserAutomation(foundation::ProviderContainer& container, Page page);
  ~BrowserAutomation();
  BrowserAutomation(const BrowserAutomation&) = delete;
  BrowserAutomation& operator=(const BrowserAutomation&) = delete;

  const std::shared_ptr<services::BrowserAutomationStore>& store() const { return store_; }
  const std::shared_ptr<services::BrowserAutomationRunner>& background() const { return background_; }
  const std::shared_ptr<services::BrowserAutomationRunner>& workflows() const { return workflows_; }
  // The notice of a due reminder or a failed research task on the page; none without a page.
  LastingNotice* lastingNotice() const { return lasting_.get(); }

  // The page came back in front: what waited for it is handled now rather than at the next tick.
  void pageShown();

 private:
  // The lasting notice is gone: the next reminder or failure that waited for it follows.
  void showWaiting();
  bool inFront() const;
  bool canRunResearch() const;

  foundation::ProviderContainer& container_;
  Page page_;
  std::shared_ptr<services::BrowserAutomationStore> store_;
  std::unique_ptr<LastingNotice> lasting_;
  std::shared_ptr<services::BrowserAutomationRunner> background_;
  std::shared_ptr<services::BrowserAutomationRunner> workflows_;
  bool agentRunning_ = false;
  std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace varnel::browser
