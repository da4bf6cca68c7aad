/*
 * Wires two automation runners to the browser page through callbacks and steers them from outside
 * events. The background runner gets callbacks for notices, research and watches; lifecycle
 * changes start and stop it, and pageShown() and showWaiting() push an extra pass while it ticks.
 * The workflow runner gets a time limit alone and is stopped when the agent's task ends. A notice
 * that can't be delivered is reported back to the runner as a StateError. Many callbacks hold
 * `this`, so the destructor drops the subscriptions and disposes both runners before the members
 * go.
 */
#include "varnel/browser/page/browser_automation.h"

#include "foundation/async/completion.h"
#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/app_lifecycle.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/public_address.h"

namespace varnel::browser {

namespace {

// Eleven minutes, given to the workflow runner alone; the background runner keeps its default
// timeout.
constexpr std::chrono::seconds kWorkflowStepLimit{660};
const QString kNotInFront = QStringLiteral("The notice could not be shown while another page was open.");

}  // namespace

// Members initialise in declaration order, so page_ is filled before lasting_ reads it; the `page`
// parameter is already moved from by then.
BrowserAutomation::BrowserAutomation(foundation::ProviderContainer& container, Page page)
    : container_(container),
      page_(std::move(page)),
      store_(container.read(services::browserAutomationStoreProvider)),
      lasting_(page_.widget ? std::make_unique<LastingNotice>(page_.widget, page_.openReminder,
                                                              [this] { showWaiting(); })
                            : nullptr) {
  services::BrowserAutomationRunnerOptions background;
  // The raw `lasting` pointer is null only if there was no widget at construction, and then the
  // first check throws before it is used.
  background.notify = [widget = page_.widget, show = page_.showNotice,
                       lasting = lasting_.get()](services::AutomationNotification notice) -> QCoro::Task<> {
    if (!widget) throw foundation::StateError(QStringLiteral("The browser is closed."));
    if (!widget->isVisible()) throw foundation::StateError(kNotInFront);
    if (notice.lasting) {
      // On screen at once, and there until the user acts on it.
      lasting->show(notice);
      co_return;
    }
    const foundation::async::Completion<bool> seen;
    show(notice.title + QStringLiteral(": ") + notice.body, [seen](bool shown) { seen.complete(shown); });
    // Delivered only once on screen: a message that came up under an internal page went unseen.
    const bool shown = co_await seen.wait();
    // The wait may outlast the page, so the widget is checked again: a message that came up just
    // before the page was hidden still counts as not delivered.
    if (!shown || !widget || !widget->isVisible()) throw foundation::StateError(kNotInFront);
  };
  background.canNotify = [this] { return inFront(); };
  // Without a page there is no lasting notice to wait for, so this answers true and leaves the
  // refusal to notify.
  background.lastingFree = [this] { return !lasting_ || !lasting_->busy(); };
  background.resolver = container.read(services::hostResolverProvider);
  background.canRunResearch = [this] { return canRunResearch(); };
  background.runResearch = [host = page_.research](
                               services::AutomationRef<services::AutomationResearchTask> claimed,
                               std::function<bool()> isCurrent) {
    return ScheduledResearchRun::run(host, std::move(claimed), std::move(isCurrent),
                                     foundation::async::currentTimerSource());
  };
  // background_ is still null while this callback is being built; it is read when a watch is
  // observed. The inner callback holds the runner weakly, and locks it so that it stays alive for
  // the length of one fetch.
  background.observe = [this](services::AutomationRef<services::AutomationWatch> watch) {
    return TabWatchObserver::observe(
        std::move(watch), container_.read(tabManagerProvider)->state().tabs, page_.evaluate,
        [runner = std::weak_ptr<services::BrowserAutomationRunner>(background_)](
            services::AutomationRef<services::AutomationWatch> watch)
            -> QCoro::Task<services::PageObservation> {
          const auto self = runner.lock();
          if (!self) throw foundation::StateError(QStringLiteral("The automation runner was disposed."));
          co_return co_await self->fetchObservation(std::move(watch));
        });
  };
  background_ = std::make_shared<services::BrowserAutomationRunner>(store_, std::move(background));
  services::BrowserAutomationRunnerOptions workflows;
  workflows.timeout = kWorkflowStepLimit;
  workflows_ = std::make_shared<services::BrowserAutomationRunner>(store_, std::move(workflows));

  const auto lifecycle = container.read(app::appLifecycleProvider);
  subscriptions_.push_back(lifecycle->listen([this](app::AppLifecycleState state) {
    if (state == app::AppLifecycleState::resumed) {
      // `inactive` changes nothing, so resumed, inactive, resumed calls start() twice with no
      // stop() between.
      background_->start();
    } else if (state != app::AppLifecycleState::inactive) {
      background_->stop();
    }
  }));
  const auto agent = container.read(app::agentProvider);
  // Read up front so that a task already running at construction is seen to end.
  agentRunning_ = agent->state().isRunning;
  subscriptions_.push_back(agent->listen([this](const AgentState& state) {
    // A workflow runs inside an agent task: when the task ends, the run stops at its next wait.
    if (agentRunning_ && !state.isRunning) workflows_->stop();
    agentRunning_ = state.isRunning;
  }));
  if (lifecycle->state() == app::AppLifecycleState::resumed) background_->start();
}

BrowserAutomation::~BrowserAutomation() {
  // The listeners go first, so no lifecycle or agent event can start or stop a disposed runner.
  subscriptions_.clear();
  background_->dispose();
  workflows_->dispose();
}

void BrowserAutomation::pageShown() {
  // A runner that isn't ticking is left alone, so showing the page doesn't run due work while the
  // app is in the background.
  if (background_->isTicking()) foundation::spawn(background_->runDue(), QStringLiteral("Automation pass"));
}

void BrowserAutomation::showWaiting() {
  if (background_->isTicking())
    foundation::spawn(background_->showWaiting(), QStringLiteral("Showing a waiting notice"));
}

bool BrowserAutomation::inFront() const { return page_.widget && page_.widget->isVisible(); }

// Each condition must hold at the moment of asking. A missing aiBusy callback counts as not busy
// and a missing active tab as not private. The consent version must match exactly: 0 or 2 refuses
// just as a switched-off setting does.
bool BrowserAutomation::canRunResearch() const {
  if (!inFront() || container_.read(app::agentProvider)->state().isRunning) return false;
  if (page_.aiBusy && page_.aiBusy()) return false;
  const std::optional<BrowserTab> active = container_.read(tabManagerProvider)->state().activeTab();
  if (active && active->isPrivate) return false;
  const PrivacySettings& privacy = container_.read(app::privacySettingsProvider)->state();
  return privacy.cloudAiEnabled && privacy.sharePageContext && privacy.aiConsentVersion == 1;
}

}  // namespace varnel::browser
