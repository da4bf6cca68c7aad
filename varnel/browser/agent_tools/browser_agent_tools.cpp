/*
 * Owns the families of agent tools and routes each action to the one that carries it out.
 * executeBrowserTool lets through only types in the tool range, then run joins the action, its tab
 * and the host's current session into an AgentToolCall and hands that to a family, whose text
 * becomes the result. The families share one AgentToolContext, which must exist before they are
 * built and outlive them. History search is done here, and setAutomation must supply the services
 * before the tools that need them can work.
 */
#include "varnel/browser/agent_tools/browser_agent_tools.h"

#include "foundation/errors.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/browser/agent_tools/agent_host_observation.h"
#include "varnel/browser/agent_tools/agent_tool_call.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/agent_tools/automation_tools.h"
#include "varnel/browser/agent_tools/browser_history_search.h"
#include "varnel/browser/agent_tools/capture_tools.h"
#include "varnel/browser/agent_tools/cart_tools.h"
#include "varnel/browser/agent_tools/download_tools.h"
#include "varnel/browser/agent_tools/form_tools.h"
#include "varnel/browser/agent_tools/report_tools.h"
#include "varnel/browser/agent_tools/tab_tools.h"
#include "varnel/browser/agent_tools/workflow_steps.h"
#include "varnel/storage/local_store.h"

namespace varnel::browser {

namespace {

using foundation::Json;

// The range rests on the order of the enumerators: a tool type placed before organizeTabs or after
// assessPage is refused before the switch sees it.
constexpr int kFirstTool = static_cast<int>(AgentActionType::organizeTabs);
constexpr int kLastTool = static_cast<int>(AgentActionType::assessPage);

// {"history": [{"url", "title", "visitedAt"}, ...]} in ranking order.
QString historyResult(const QList<HistoryEntry>& hits) {
  // Starts as an array, so a search without hits gives {"history":[]} and not null.
  Json list = Json::array();
  for (const HistoryEntry& entry : hits) {
    list.push_back({{"url", foundation::jsonString(entry.url)},
                    {"title", foundation::jsonString(entry.title)},
                    {"visitedAt", foundation::jsonString(entry.visitedAt.toIso8601())}});
  }
  return QString::fromStdString(Json{{"history", list}}.dump());
}

}  // namespace

// A null timer source or clock falls back to the current one. The families are built from
// *context_, so context_ must be declared before them in the class: members are initialised in
// declaration order, whatever the order written here.
BrowserAgentTools::BrowserAgentTools(AgentToolHost& host, foundation::ProviderContainer& container,
                                     foundation::async::TimerSource* timers, const foundation::Clock* clock)
    : context_(std::make_unique<AgentToolContext>(host, container,
                                                  timers ? *timers : foundation::async::currentTimerSource(),
                                                  clock ? *clock : foundation::currentClock())),
      tabs_(std::make_unique<TabTools>(*context_)),
      cart_(std::make_unique<CartTools>(*context_)),
      downloads_(std::make_unique<DownloadTools>(*context_)),
      capture_(std::make_unique<CaptureTools>(*context_)),
      reports_(std::make_unique<ReportTools>(*context_)),
      forms_(std::make_unique<FormTools>(*context_)),
      automation_(std::make_unique<AutomationTools>(*context_)) {}

// Defined here because a unique_ptr needs the complete type to delete its object, and the includes
// above provide the types.
BrowserAgentTools::~BrowserAgentTools() = default;

QCoro::Task<QString> BrowserAgentTools::executeBrowserTool(AgentAction action, BrowserTab tab) {
  const int index = static_cast<int>(action.type);
  // Both ends belong to the range. The test keeps other action types away from the switch and
  // gives them their own error.
  if (index < kFirstTool || index > kLastTool) {
    throw foundation::UnsupportedError(QStringLiteral("This browser tool has no execution path."));
  }
  co_return co_await run(context_->host, std::move(action), std::move(tab));
}

QCoro::Task<QString> BrowserAgentTools::run(AgentToolHost& host, AgentAction action, BrowserTab tab) {
  // The session number is read once, at the start. It grows when a task starts or stops, so a
  // later check against the stored number can notice that this task has ended.
  AgentToolCall call{std::move(action), std::move(tab), host.agentSession()};
  switch (call.action.type) {
    case AgentActionType::organizeTabs:
      co_return co_await tabs_->organizeTabs(std::move(call));
    case AgentActionType::download:
      co_return co_await downloads_->download(std::move(call));
    case AgentActionType::downloadStatus:
      // downloadStatus, pauseDownload, resumeDownload and switchTab answer at once and only borrow
      // the call. The other tools are awaited and have the call moved into them, as they may
      // suspend.
      co_return downloads_->downloadStatus(call);
    case AgentActionType::pauseDownload:
      co_return downloads_->pauseDownload(call);
    case AgentActionType::resumeDownload:
      co_return downloads_->resumeDownload(call);
    case AgentActionType::openDownload:
      co_return co_await downloads_->openDownload(std::move(call));
    case AgentActionType::savePdf:
      co_return co_await capture_->savePdf(std::move(call));
    case AgentActionType::screenshot:
      co_return co_await capture_->screenshot(std::move(call));
    case AgentActionType::scroll:
      co_return co_await tabs_->scroll(std::move(call));
    case AgentActionType::waitForElement:
      co_return co_await tabs_->waitForElement(std::move(call));
    case AgentActionType::back:
      co_return co_await tabs_->back(std::move(call));
    case AgentActionType::switchTab:
      co_return tabs_->switchTab(call);
    case AgentActionType::selectOption:
      co_return co_await tabs_->selectOption(std::move(call));
    case AgentActionType::mediaControl:
      co_return co_await tabs_->mediaControl(std::move(call));
    case AgentActionType::addToCart:
      co_return co_await cart_->addToCart(std::move(call));
    case AgentActionType::readCart:
      co_return co_await cart_->readCart(std::move(call));
    case AgentActionType::findHistory:
      co_return co_await findHistory(std::move(call));
    case AgentActionType::organizeDownloads:
      co_return co_await downloads_->organizeDownloads(std::move(call));
    case AgentActionType::readAloud:
      co_return co_await tabs_->readAloud(std::move(call));
    case AgentActionType::translatePage:
      co_return co_await tabs_->translatePage(std::move(call));
    case AgentActionType::saveResearch:
      co_return co_await reports_->saveResearch(std::move(call));
    case AgentActionType::compareShopping:
      co_return co_await reports_->compareShopping(std::move(call));
    case AgentActionType::createReminder:
      co_return co_await automation_->createReminder(std::move(call));
    case AgentActionType::scheduleResearch:
      co_return co_await automation_->scheduleResearch(std::move(call));
    case AgentActionType::createWatch:
      co_return co_await automation_->createWatch(std::move(call));
    case AgentActionType::checkWatches:
      co_return co_await automation_->checkWatches(std::move(call));
    case AgentActionType::listAutomations:
      co_return co_await automation_->listAutomations(std::move(call));
    case AgentActionType::saveWorkflow:
      co_return co_await automation_->saveWorkflow(std::move(call));
    case AgentActionType::runWorkflow:
      co_return co_await automation_->runWorkflow(std::move(call));
    case AgentActionType::saveHandoff:
      co_return co_await automation_->saveHandoff(std::move(call));
    case AgentActionType::openHandoff:
      co_return co_await automation_->openHandoff(std::move(call));
    case AgentActionType::extractExpenses:
      co_return co_await reports_->extractExpenses(std::move(call));
    case AgentActionType::assessPage:
      co_return co_await reports_->assessPage(std::move(call));
    // Draft and profile share one method here, as they do for filling below; the call still
    // carries its type, so the two can be told apart.
    case AgentActionType::saveFormDraft:
    case AgentActionType::saveProfile:
      co_return co_await forms_->saveFormDetails(std::move(call));
    case AgentActionType::restoreFormDraft:
    case AgentActionType::fillProfile:
      co_return co_await forms_->fillSavedDetails(std::move(call));
    case AgentActionType::insertSnippet:
      co_return co_await forms_->insertSnippet(std::move(call));
    case AgentActionType::saveSnippet:
      co_return co_await forms_->saveSnippet(std::move(call));
    // A type inside the range but without a case ends here. The requireRegular test runs first, so
    // a private tab gets its own refusal rather than "not available".
    default:
      call.requireRegular();
      throw foundation::UnsupportedError(AgentToolErrors::kNotAvailable);
  }
}

QCoro::Task<QString> BrowserAgentTools::findHistory(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_->lifetime.token();
  call.requireRegular();
  // The local shared pointer keeps the store through the load, even if the tools go away
  // meanwhile.
  const std::shared_ptr<storage::LocalStore> store = context_->container.read(app::localStoreProvider);
  const QList<HistoryEntry> history = co_await store->loadHistory();
  // Needed because the clock is read through context_ below.
  AgentToolErrors::ensureAlive(alive);
  const QString query = call.need(QStringLiteral("query"));
  const int limit = call.integer(QStringLiteral("limit"), 20);
  // The time comes from the context's clock, so a clock passed to the constructor governs the
  // search too.
  co_return historyResult(BrowserHistorySearch::search(history, query, limit, context_->clock.now()));
}

QCoro::Task<Json> BrowserAgentTools::agentHostObservation(BrowserTab tab) {
  // Handed to build, which works on the host and the container and may suspend while these tools
  // are destroyed.
  const foundation::async::LifetimeToken alive = context_->lifetime.token();
  co_return co_await AgentHostObservation::build(context_->host, context_->container, alive, std::move(tab));
}

void BrowserAgentTools::setAutomation(AgentAutomationServices automation) {
  // An executor supplied by the caller takes precedence. With neither steps nor executor,
  // runWorkflow refuses with kNotAvailable.
  if (automation.steps && !automation.executeStep) {
    // Built from a reference into automation.steps; the shared pointer itself moves on into the
    // automation tools below, which keeps that host alive.
    workflowSteps_ = std::make_unique<WorkflowSteps>(*context_, *automation.steps);
    // The lambda holds a bare pointer, so workflowSteps_ must stay in place as long as this
    // executor can be called.
    automation.executeStep = [steps = workflowSteps_.get()](services::AutomationWorkflowStep step) {
      return steps->execute(std::move(step));
    };
  }
  // Comes last because the services are taken by value: an executor set after this would not reach
  // the automation tools.
  automation_->setServices(std::move(automation));
}

void BrowserAgentTools::validateCartCompletion(const agent::AgentDecision& decision) const {
  // Uses the CartChecks of the shared context, the same object the tool families reach, so what it
  // holds is common to both.
  context_->cart.validateCompletion(decision);
}

}  // namespace varnel::browser
