#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/json.h"
#include "varnel/agent/agent_planning_context.h"
#include "varnel/browser/tab_manager.h"
#include "varnel_core/agent_state.h"
#include "varnel_core/agent_user_input_request.h"
#include "varnel_core/ai_secret_field.h"
#include "varnel_core/ai_source_ref.h"
#include "varnel_core/ai_task_progress.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varnel::app {
class AgentNotifier;
class TabAiNotifier;
}  // namespace varnel::app

namespace varnel::services {
class GuestManager;
}  // namespace varnel::services

namespace varnel::browser {

// Mirrors one browsing-agent task into the assistant conversation of the tab it was asked from: the
// task text as the user's turn, then an answer turn whose progress follows the agent, whose text shows
// the answer while the planner writes it, and which ends with the final answer and the pages it cites.
// It also routes what the user types to the running task and says which conversation the assistant
// shows meanwhile. Every write names the task's request, so a newer request in the tab silently wins.
class AgentChatLink {
 public:
  static constexpr int kMaxSources = 30;
  static constexpr int kMaxUpdates = 40;
  static constexpr qsizetype kRequestLimit = 2000;
  static constexpr qsizetype kUpdateLimit = 600;
  static constexpr qsizetype kReplyLimit = 1000;
  static constexpr qsizetype kSourceTitleLimit = 200;
  static inline const QString kSignInFirst =
      QStringLiteral("Sign in on the website, then choose \u201CI have signed in\u201D.");
  static inline const QString kReturnToTask = QStringLiteral("Return to the task website before continuing.");
  static inline const QString kTooLong =
      QStringLiteral("Your reply is longer than 1,000 characters. Shorten it, then send it again.");
  static inline const QString kLinkShortened = QStringLiteral(
      "A link in your reply would reach the cloud AI shortened, without its part after \u201C#\u201D or its "
      "private details. Remove that part, then send your reply again.");
  static inline const QString kStopped =
      QStringLiteral("Task stopped. The plan above shows the work completed so far.");
  static inline const QString kCouldNotFinish =
      QStringLiteral("The task could not finish. Review the progress above.");
  static inline const QString kIncomplete = QStringLiteral("Task incomplete. See the details above.");
  // How a reply that left shows among the task's updates.
  static QString sentReplyLine(const QString& reply) { return QStringLiteral("You replied: ") + reply; }

  struct Environment {
    std::shared_ptr<app::TabAiNotifier> conversations;
    std::shared_ptr<app::AgentNotifier> agent;
    std::function<TabManagerState()> tabs;
    std::function<bool()> mounted;
    std::function<void(const QString& text)> showSnack;
    // The tab the task runs in, set by the browser when it starts a task.
    std::function<std::optional<QString>()> taskTabId;
    // A reply began or stopped waiting for the user's choice.
    std::function<void()> heldReplyChanged = [] {};
    // What of the task's page, looked at as the reply is sent, a reply may belong to: a field for a secret,
    // a place the browser cannot see into. Without a page to look at, nothing.
    std::function<QCoro::Task<AiPageSecrets>()> pageSecrets = [] { return nothingSeen(); };
    // The account, which counts a guest's messages; none where nothing is counted.
    std::function<std::shared_ptr<services::GuestManager>()> guests = [] {
      return std::shared_ptr<services::GuestManager>();
    };
  };

  explicit AgentChatLink(Environment environment);

  // `asTyped`: the user chose to send the request as typed; it shows so.
  void beginTranscript(const BrowserTab& tab, const QString& request, const QString& taskId,
                       bool researchOnly, bool asTyped = false);
  void syncTranscript(const AgentState& state);
  void publishAnswerPreview(const agent::AgentPlanningContext& context, const QString& partialReply,
                            const QStringList& readSources);
  // The pages of one planning step whose text the planner receives; each record has "url", "title"
  // and "text".
  void rememberSources(const foundation::Json& observation, const QList<foundation::Json>& pages,
                       const QStringList& readSources);
  // True when the running task consumed the text.
  bool handleUserReply(const QString& text);
  // Answers the task's question. A reply too long or with a link the redactor would shorten is refused
  // with why. Any other is checked (security::ReplyCheck) against its question and the task's page, as the
  // page was when the question came and again now: one the check holds waits for the user's choice
  // (heldReply), any other leaves as written and shows in the chat. Either way it replaces the reply that
  // waited before it. False when it was refused or the task cannot take it: it stays with the user.
  bool resumeWithReply(const QString& reply);
  // Why a reply may not leave as typed, in the user's words: too long, or with a link the redactor would
  // shorten; none when it may leave.
  static std::optional<QString> refusalOf(const QString& reply);
  // The reply that waits for the user's choice, while its question still waits.
  std::optional<QString> heldReply() const;
  // The user chose to send the held reply as typed: it leaves as the card showed it.
  void sendHeldReply();
  // The user took the held reply back, to edit it or to type it into the page; nothing is sent.
  std::optional<QString> takeHeldReply();
  // The answer to the waiting question can no longer be typed into the task's page, for the reason given
  // (the page the question was asked on is gone): the card says so and no longer offers it.
  void endTypeIn(const QString& why);
  // Why the answer to the waiting question is no longer typed into the page, while that question waits.
  std::optional<QString> typeInEnded() const;
  void resumeAfterLogin();
  // A reply a guest sends inside the task is one of the free messages, as any message is: false, with the
  // guest-limit sentence shown, where none is left; true otherwise, and the reply, which leaves now, is
  // counted.
  bool takeGuestMessage();
  // The conversation the assistant shows: the task's while the user looks at the task or its chat,
  // until the user asks in another conversation.
  std::optional<QString> assistantTabId() const;
  // A page-assistant answer begins in that conversation. Asked anywhere but in the task's chat, the
  // user has moved on: the task's tab shows its own conversation again, even when the user comes back
  // to it, until the next task.
  void assistantRequestStarted(const QString& conversationTabId);

  // The agent's in-flight planner request is stopped through these.
  void setProviderCancel(std::function<void()> cancel) { providerCancel_ = std::move(cancel); }
  void setCloudCancel(std::function<void()> cancel) { cloudCancel_ = std::move(cancel); }
  void cancelProvider();
  void clearSources() { sources_.clear(); }
  const std::optional<QString>& chatTabId() const { return chatTabId_; }
  bool researchOnly() const { return researchOnly_; }
  void clearResearchOnly() { researchOnly_ = false; }

  // The normal form in which page addresses are compared; nothing for an address that is no web page.
  static std::optional<QString> chatSourceKey(const QString& url);
  static QSet<QString> answerSourceUrls(const QString& text);
  static AiTaskStatus statusOf(const AgentState& state);

 private:
  bool canResume();
  // Whether a guest may send one more message; where not, the guest-limit sentence is shown.
  bool guestMayReply();
  void dropHeldReply();
  void hold(const QString& reply);
  // The reply leaves to the task, and shows in the chat as it left.
  void send(const QString& reply, bool asTyped);
  // The reply leaves, or waits, once the task's page was looked at again; a newer reply, an answered
  // question or a gone link drops it.
  QCoro::Task<void> resumeAfterLookingAtThePage(QString reply, quint64 generation);
  static QCoro::Task<AiPageSecrets> nothingSeen();
  // Whether the state still waits on the question the reply was held for.
  bool waitsForHeldReply(const AgentState& state) const;
  // Takes the reply that just left into the updates.
  AiTaskProgress progressFor(const AgentState& state, const std::optional<AiTaskProgress>& previous);

  Environment env_;
  std::optional<QString> chatTabId_;
  std::optional<QString> taskId_;
  std::optional<int> requestId_;
  // Whether the assistant follows the task's chat beside the task.
  bool following_ = false;
  bool researchOnly_ = false;
  // Insertion order matters: the answer's sources keep the order the pages were read in.
  std::vector<std::pair<QString, AiSourceRef>> sources_;
  // A reply shaped like a secret and the question it answers: it leaves only as the user chooses.
  struct HeldReply {
    QString text;
    QString taskId;
    QString question;
  };
  std::optional<HeldReply> held_;
  // Why the answer to a question is no longer typed into the page, and the question.
  struct EndedTypeIn {
    QString why;
    QString taskId;
    QString question;
  };
  std::optional<EndedTypeIn> typeInEnded_;
  // Counts the replies sent, so that a page look finishing late answers only for the latest.
  quint64 replyGeneration_ = 0;
  // The reply that just left, shown in the chat with the task's next progress.
  std::optional<QString> sentReply_;
  std::function<void()> providerCancel_;
  std::function<void()> cloudCancel_;
  // The conversations outlive the browser: a task's abort handler may run after this link is gone.
  foundation::async::LifetimeGuard lifetime_;
};

}  // namespace varnel::browser
