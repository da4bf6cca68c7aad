#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/subscription.h"
#include "varnel/agent/agent_decision.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/agent_planning_context.h"
#include "varnel/agent/agent_task_page_evidence.h"
#include "varnel/browser/agent/agent_page_host.h"
#include "varnel/security/agent_authorization_context.h"
#include "varnel/security/agent_tool_gateway.h"
#include "varnel/services/public_address.h"
#include "varnel_core/agent_action.h"
#include "varnel_core/agent_policy_decision.h"
#include "varnel_core/agent_state.h"
#include "varnel_core/privacy_settings.h"

#include <QCoroTask>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace foundation::async {
class TimerHandle;
class TimerSource;
}  // namespace foundation::async

namespace varnel::app {
class AgentNotifier;
class TabAiNotifier;
}  // namespace varnel::app

namespace varnel::services {
class BrowserAutomationStore;
class OlvekCloudClient;
class VarnelApi;
}  // namespace varnel::services

namespace varnel::browser {

class AgentChatLink;
class AssistantPermissionController;
class AssistantPermissionRequest;

// The services behind the agent runtime, each replaceable in tests.
struct BrowserAgentServices {
  std::shared_ptr<app::AgentNotifier> agent;
  std::shared_ptr<app::TabAiNotifier> conversations;
  // The assistant's mirror of the task; it outlives the runtime.
  AgentChatLink* chat = nullptr;
  std::function<PrivacySettings()> privacy;
  // A fresh cloud client for one task.
  std::function<std::shared_ptr<services::OlvekCloudClient>()> newCloudClient;
  // The optional backend's client; its failure passes on.
  std::function<QCoro::Task<std::shared_ptr<services::VarnelApi>>()> backend;
  // The AI provider the user chose for the backend.
  std::function<QString()> providerId;
  // The search engine the user chose.
  std::function<std::optional<QString>()> searchEngineId;
  security::AgentToolGateway::Record audit;
  // Where the agent's permission questions are shown.
  std::shared_ptr<AssistantPermissionController> permissions;
  const foundation::Clock* clock = nullptr;
  foundation::async::TimerSource* timers = nullptr;
  // The saved workflows: a typed "run workflow" succeeds only when its workflow completed.
  std::shared_ptr<services::BrowserAutomationStore> automation;
  // Where a page's host leads, for the pages a scheduled research run may read.
  services::HostResolver resolve;
};

// How a task starts.
struct AgentStartOptions {
  // The tab whose conversation holds the task; the active tab when none.
  std::optional<QString> conversationTabId{};
  // Called once the new task runs, with its id.
  std::function<void(const QString& taskId)> onStarted{};
  // A scheduled research run: no replies, controls or form requests, no other tabs read, and no page
  // that is not on the public web opened or read.
  bool researchOnly = false;
  // The user chose to send the text as typed after the browser held it: it reaches the planner so.
  bool asTyped = false;
};

// The browsing agent in the browser page: starts a task on the active tab, plans each step by
// observing the task tab and asking the planner, and carries out the few page actions the browser does
// itself, handing every other action to the browser tools. The agent's state machine decides; this
// runtime lends it a live tab.
//
// Every task has a session number. Every awaited step notes it at entry and checks it after each wait
// (checkSession), so work of a task that was stopped, replaced or lost its permission ends with an
// error instead of acting on the page.
class BrowserAgentRuntime {
 public:
  static constexpr qsizetype kTaskTextLimit = 2000;
  static constexpr int kContextPageLimit = 8;
  static constexpr qsizetype kPageTextLimit = 6000;
  static constexpr qsizetype kReplyLimit = 24000;
  static constexpr std::chrono::seconds kPageWaitLimit{18};
  static constexpr std::chrono::milliseconds kPagePollInterval{250};
  static constexpr std::chrono::milliseconds kFillSettleTime{500};
  static constexpr std::chrono::milliseconds kPreviewInterval{100};
  // How often, and how many times, the page is asked what the user's click gave the keys to, or whether
  // it handled a key typed, until it has.
  static constexpr std::chrono::milliseconds kClickCheckInterval{20};
  static constexpr int kClickCheckPolls = 100;
  static inline const QString kTooLong =
      QStringLiteral("Shorten the browser task to 2,000 characters and try again.");
  static inline const QString kStopped = QStringLiteral("Task stopped.");
  static inline const QString kContextDisabled = QStringLiteral("AI page context was disabled.");
  static inline const QString kPrivateAiOff = QStringLiteral("Private-tab AI permission was turned off.");
  static inline const QString kTabClosed = QStringLiteral("The task tab was closed.");
  // The task itself travels in the attached files; this line only says what to answer.
  static inline const QString kPlannerInstruction = QStringLiteral(
      "Choose the next browser step for the supplied browser task. Return only the required JSON object.");

  using StartOptions = AgentStartOptions;

  BrowserAgentRuntime(AgentPageHost& host, BrowserAgentServices services);
  ~BrowserAgentRuntime();
  BrowserAgentRuntime(const BrowserAgentRuntime&) = delete;
  BrowserAgentRuntime& operator=(const BrowserAgentRuntime&) = delete;

  // Hands the text to the running task's chat, the task controls, the form assistant or the gates, or
  // starts a task on the active tab. Only a too-long text is reported here; every gate shows its own.
  QCoro::Task<void> startBrowserAgent(QString text, StartOptions options = AgentStartOptions());
  // Raises StateError unless `session` is the running task's and its permissions still hold.
  void checkSession(quint64 session) const;
  // For the wait of a task's step: once the runtime has gone, the page with it, it throws "Task
  // stopped." before touching anything of them; while it lives it checks `session` as checkSession does.
  std::function<void()> sessionGuard(quint64 session) const;

  // The executor of the agent's state machine: the action through the safety gateway, then carried out.
  // `actor` is an agent other than the app's (a saved workflow's request), whose approvals count.
  QCoro::Task<std::optional<QString>> executeAgentAction(AgentAction action,
                                                         std::shared_ptr<app::AgentNotifier> actor = nullptr);
  security::AgentAuthorizationContext authorizationContext(const AgentAction& action,
                                                           const app::AgentNotifier* actor = nullptr) const;
  // The policy check of an agent's state machine: the safety policy's decision now. A refusal is
  // written to the audit log here, since the refused action never reaches the gateway.
  AgentPolicyDecision checkPolicy(const AgentAction& action, const app::AgentNotifier* actor = nullptr) const;
  // The planner of the agent's state machine: one decision for the next step.
  QCoro::Task<agent::AgentDecision> planBrowserStep(agent::AgentPlanningContext context);
  // Returns once the tab's page has settled; raises AgentPageLoadUnavailable after 18 seconds.
  QCoro::Task<void> waitForAgentPage(QString tabId);

  // Asks the user before the agent's pending action runs, in the assistant's permission sheet, and
  // approves or denies exactly that action. `actor` is an agent other than the app's.
  QCoro::Task<void> showAgentPermissionPrompt(QString actionId,
                                              std::shared_ptr<app::AgentNotifier> actor = nullptr);

  // Asks in the permission sheet before a download that started in the task's tab is written, while the
  // task runs or after it ended: the file's name and the type its server declared (empty when none),
  // whether it can run programs, and where it comes from. Yes at once for another tab; no for a running
  // scheduled research run, which has nobody to ask. A running task's step waits for the answer, and the
  // question stays until the user answers it or the tab closes, whether or not the task has ended. Files
  // started together are asked about one after another. `heldForTheUser`: the tab holds its downloads since a
  // task ended, maybe before a restart; asked about whatever tab the runtime follows.
  QCoro::Task<bool> confirmDownload(QString tabId, QString url, QString fileName, QString mimeType,
                                    bool heldForTheUser);
  // The first download question before `request` that waits for its answer, if any.
  std::shared_ptr<const AssistantPermissionRequest> openQuestionBefore(
      const std::shared_ptr<const AssistantPermissionRequest>& request) const;

  // The tab list changed: a prompt that no longer applies is answered no, and a task whose tab or
  // conversation tab closed ends.
  void tabsChanged(const TabManagerState& tabs);
  // The privacy settings changed from `previous`; the page assistant has already seen the change.
  void privacyChanged(const PrivacySettings& previous, const PrivacySettings& current);

  // "Type into the page instead": `text` is typed, key by key, into the field of the task's page the user's
  // next click reaches, as the user's own typing goes there, instead of going to the AI; the task goes on
  // told only that the user typed the answer into the page. The browser never picks a field: a click that
  // gives the keys to no field of the page's own, or to one in or over a place the browser cannot see into,
  // types nothing, and the user is told why, on the card too (`refused`), and the answer waits on for a
  // field fit for it; so does a click once `shown` says the user no longer sees the answer about to be
  // typed. A password goes only into a field for one, a code into any field but a search
  // box. The answer belongs to the document the question was asked on: once the tab shows another, nothing
  // is typed and the card says so. A later call changes the text; none stops waiting for the click.
  void typeReplyWhereClicked(std::optional<QString> text, std::function<bool()> shown,
                             std::function<void(const QString& why)> refused);
  // "Type into the page instead" for a message the browser held: typed as for the task's question, into the
  // page of `message.tabId` while it is the document marked `message.document` (markMessagePage).
  struct HeldMessagePage {
    QString tabId;
    QString document;
    std::function<bool()> shown;
    std::function<void(const QString& why)> refused;
    // Whether the message still waits; what follows its last key; what follows once its page is gone.
    std::function<bool()> stands;
    std::function<void()> typed;
    std::function<void(const QString& why)> ended;
  };
  void typeMessageWhereClicked(std::optional<QString> text, HeldMessagePage message);
  // What the active tab's page shows that a message may belong to, with its document marked for the type-in
  // of a message held there: the tab, the mark and what the page holds; nothing marked without a page.
  struct MessagePage {
    std::optional<QString> tabId;
    QString document;
    AiPageSecrets secrets;
  };
  QCoro::Task<MessagePage> markMessagePage();
  // Whether the tab still shows the document markMessagePage marked `document`.
  QCoro::Task<bool> showsMessagePage(QString tabId, QString document);
  static inline const QString kClickAField =
      QStringLiteral("Click the field on the page where your answer goes; it is typed there.");
  static inline const QString kFieldOfOtherSite = QStringLiteral(
      "The browser cannot see into that part of the page, which may be another site’s. Type your answer "
      "there yourself.");
  static inline const QString kFieldOverOtherSite = QStringLiteral(
      "That field lies over a part of the page the browser cannot see into, which may be another site’s, "
      "so nothing was typed. Type your answer on the website yourself.");
  static inline const QString kPageLeft = QStringLiteral(
      "The page the question was asked on is gone, so your answer cannot be typed into it. Type it on the "
      "website yourself, or send or edit it.");
  static inline const QString kNotAPasswordField = QStringLiteral(
      "That is not a password field, so nothing was typed. Type your answer there yourself if it belongs "
      "there.");
  static inline const QString kSearchBox = QStringLiteral(
      "That is a search box, so nothing was typed. Type your answer there yourself if it belongs there.");
  static inline const QString kKeysMoved = QStringLiteral(
      "The page moved the keys away from the field you clicked, so nothing was typed. Type your answer on "
      "the "
      "website yourself.");
  // What the AI hears instead of the answer.
  static inline const QString kTypedIntoThePage = QStringLiteral("I typed my answer into the page myself.");
  // What the task's page, looked at now, holds that a reply may belong to: a field for a secret, a place the
  // browser cannot see into; both where it cannot be looked at.
  QCoro::Task<AiPageSecrets> taskPageSecrets();

  // A scheduled research run ended: the task's tools and the assistant work normally again.
  void clearResearchOnly();
  // What a page observation made outside the planning step installs: the task's later page tools verify
  // against this nonce and address.
  void setObservation(const QString& nonce, const QString& url);
  // A saved request runs as a direct command (or not) and may reach `url`; gives the flag it replaced.
  bool beginSavedRequest(bool localCommand, const QString& url);
  void endSavedRequest(bool localCommand) { localCommand_ = localCommand; }

  quint64 session() const { return session_; }
  const std::optional<QString>& taskTabId() const { return taskTabId_; }
  // The browser tools move the task to another tab (switchTab).
  void setTaskTabId(const QString& tabId) { taskTabId_ = tabId; }
  bool researchOnly() const { return researchOnly_; }
  // The user's own words for the running task (request and replies), and their answer about storage.
  QString authorizedUserContext() const;
  std::optional<QString> storageAnswer() const;
  const QString& observationNonce() const { return observationNonce_; }
  const QString& observedUrl() const { return observedUrl_; }
  const QString& startOrigin() const { return startOrigin_; }
  const QSet<QString>& allowedUrls() const { return allowedUrls_; }
  bool localCommand() const { return localCommand_; }

 private:
  struct PlanningTarget;
  struct TypeIn;

  void onAgentState(const AgentState& state);
  // Where the task's tab stood while the question waits: a load or a new address there may be another
  // document, on which the answer is no longer typed.
  struct QuestionPage {
    QString taskId;
    QString question;
    QString url;
    bool loading = false;
  };
  void watchQuestionDocument(const TabManagerState& tabs);
  QCoro::Task<void> checkQuestionDocument(QString tabId, QString document, QuestionPage question);
  // The question's document is gone: nothing is typed into the page, and the card says why.
  void endTypeIn(const QuestionPage& question);
  void armTypeIn(TypeIn typeIn);
  QCoro::Task<void> typeWhereClicked(QPointF at);
  // Types the answer waiting under `generation` key by key into the field the page kept under `kept`.
  QCoro::Task<void> typeIntoKeptField(quint64 generation, QString kept);
  // The outcome of an asynchronous page script once the page settled it; null when it never did.
  QCoro::Task<foundation::Json> settledPageResult(QString tabId, QString token, QString script);
  // Whether the answer waiting under `generation` still answers the question the task asks; it is dropped
  // once it does not.
  bool typeInStands(quint64 generation);
  // Nothing was typed where the user clicked: the notice and the card say why, and the answer waits on.
  void refuseClick(const QString& why);
  void watchPendingPermission(const AgentState& state);
  // Writes one safety record of an action that did not run, without waiting for it.
  void recordRefusal(const AgentAction& action, const QString& decision, const QString& category,
                     bool confirmed) const;
  void endSession();
  void cancelProvider();
  bool agentRunning() const;
  std::optional<BrowserTab> findTab(const QString& tabId) const;
  bool browsingContextAllowed() const;

  QCoro::Task<std::optional<QString>> dispatchAgentAction(AgentAction action);
  // Before the user is asked to allow research saved to run later: raises with the words its saving
  // would give when the browser would refuse its start page, so nobody is asked to allow what would only
  // fail.
  QCoro::Task<void> checkBeforeAsking(AgentAction action);
  // The action's work, started; raises at once for a refused action.
  QCoro::Task<std::optional<QString>> basicAction(const AgentAction& action,
                                                  const std::optional<BrowserTab>& tab);
  QCoro::Task<std::optional<QString>> navigate(AgentAction action, std::optional<BrowserTab> tab);
  QCoro::Task<std::optional<QString>> openTab(AgentAction action, std::optional<BrowserTab> tab);
  QCoro::Task<std::optional<QString>> search(AgentAction action, std::optional<BrowserTab> tab);
  QCoro::Task<std::optional<QString>> readPage(std::optional<BrowserTab> tab);
  QCoro::Task<std::optional<QString>> followLink(AgentAction action, std::optional<BrowserTab> tab);
  QCoro::Task<std::optional<QString>> executeObservedAgentAction(AgentAction action, BrowserTab tab);

  // In a scheduled research run, raises agent::AgentTaskBlocked "Research needs a valid public webpage."
  // unless the run may open and read the page at `url` (services::isPublicResearchPage) or it is Home.
  QCoro::Task<void> requireResearchPage(quint64 session, QString url);
  QCoro::Task<foundation::Json> observe(quint64 session, BrowserTab tab, bool web, QString expectedTab);
  QCoro::Task<QList<foundation::Json>> readContextPages(quint64 session, BrowserTab taskTab,
                                                        QStringList& destinations);
  QCoro::Task<QString> requestPlan(quint64 session, foundation::Json body,
                                   std::shared_ptr<services::OlvekCloudClient> client,
                                   agent::AgentPlanningContext context, QStringList sourceUrls);
  QCoro::Task<QString> requestBackendPlan(quint64 session, foundation::Json body,
                                          agent::AgentPlanningContext context, QStringList sourceUrls);
  void appendPlanChunk(QString& reply, const QString& chunk, const QString& correction,
                       const agent::AgentPlanningContext& context, const QStringList& sourceUrls);
  QCoro::Task<void> verifyObservation(quint64 session, bool observed, QString taskTabId, QString startUrl);
  std::optional<agent::AgentDecision> localCommandDecision(const agent::AgentPlanningContext& context,
                                                           const BrowserTab& taskTab) const;

  AgentPageHost& host_;
  BrowserAgentServices services_;
  // Before the gateway, which records only while the runtime lives.
  foundation::async::LifetimeGuard lifetime_;
  security::AgentToolGateway gateway_;

  quint64 session_ = 0;
  std::optional<QString> taskTabId_;
  bool localCommand_ = false;
  bool researchOnly_ = false;
  std::shared_ptr<services::OlvekCloudClient> cloudClient_;
  // The abort of the backend stream in flight; compared by identity when the stream ends.
  std::shared_ptr<const std::function<void()>> backendAbort_;
  QString observationNonce_;
  QString observedUrl_;
  QString startOrigin_;
  QSet<QString> allowedUrls_;
  QMap<QString, foundation::Json> observedElements_;
  agent::AgentTaskPageEvidence pageEvidence_{kContextPageLimit, kPageTextLimit};
  // The answer preview is published at most every 100 ms while the plan streams in.
  std::optional<foundation::Time> lastPreviewAt_;

  // The download questions on show or waiting, oldest first.
  std::vector<std::shared_ptr<const AssistantPermissionRequest>> downloadQuestions_;
  bool wasRunning_ = false;
  std::optional<QString> lastPending_;
  std::unique_ptr<foundation::async::TimerHandle> promptTimer_;
  // An answer waiting for the user's click in a page, to the task's question or a message the browser held:
  // the tab and the document it belongs to.
  struct TypeIn {
    QString text;
    QString tabId;
    agent::DocumentMark document;
    std::function<bool()> shown;
    // Told why a click typed nothing.
    std::function<void(const QString& why)> refused;
    // What it answers, so that a later call for the same one only changes the text.
    QString answers{};
    // Whether what it answers still waits; once not, it is dropped.
    std::function<bool()> stands{};
    // What follows the last key; and what follows once the document it belongs to is gone, with why.
    std::function<void()> typed{};
    std::function<void(const QString& why)> ended{};
    quint64 generation = 0;
    foundation::Subscription clicks{};
    // The answer is being typed: later clicks type nothing more.
    bool typing = false;
  };
  std::optional<TypeIn> typeIn_;
  std::optional<QuestionPage> questionPage_;
  quint64 typeInGeneration_ = 0;
  quint64 typeInClicks_ = 0;
  std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace varnel::browser
