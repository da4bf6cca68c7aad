#include "varnel/browser/assistant/agent_chat_link.h"
#include "foundation/async/timer_source.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/widgets/assistant/ai_message_reader.h"
#include "varnel/browser/widgets/assistant/answer_resources.h"

#include <gtest/gtest.h>

namespace {

using varnel::AgentAction;
using varnel::AgentActionStatus;
using varnel::AgentActionType;
using varnel::AgentState;
using varnel::AgentUserInputKind;
using varnel::AiPhase;
using varnel::AiTaskStatus;
using varnel::BrowserTab;
using varnel::browser::AgentChatLink;

const QString kTask = QStringLiteral("task-1");

BrowserTab makeTab(const QString& id, bool isPrivate = false) {
  BrowserTab tab;
  tab.tabId = id;
  tab.url = QStringLiteral("https://site.example/") + id;
  tab.title = QStringLiteral("Tab ") + id;
  tab.isPrivate = isPrivate;
  return tab;
}

AgentState running(const std::function<void(AgentState&)>& change = {}) {
  AgentState state;
  state.currentTask = varnel::AgentTask{kTask, {}};
  state.isRunning = true;
  if (change) change(state);
  return state;
}

class AgentChatLinkTest : public ::testing::Test {
 public:
  void TestBody() override {}
  AgentChatLinkTest() {
    conversations_->restore({});
    tabs_.tabs = {makeTab("chat"), makeTab("task"), makeTab("other"), makeTab("secret", true)};
    tabs_.activeTabId = QStringLiteral("chat");
  }

  void begin(const QString& request = QStringLiteral("Find a kettle")) {
    link_.beginTranscript(makeTab("chat"), request, kTask, false);
  }
  // The agent moves to `state` and the browser mirrors it, as its agent listener does.
  void agentIs(const AgentState& state) {
    agent_->set(state);
    link_.syncTranscript(state);
  }
  varnel::TabAiState chat() const { return conversations_->stateFor(QStringLiteral("chat")); }
  varnel::AiTurn lastTurn() const { return chat().turns.last(); }

  foundation::async::FakeTimerSource timers_;
  std::shared_ptr<varnel::app::TabAiNotifier> conversations_ = std::make_shared<varnel::app::TabAiNotifier>(
      [](varnel::app::TabAiSessions) -> QCoro::Task<void> { co_return; }, timers_);
  std::shared_ptr<varnel::app::AgentNotifier> agent_ = std::make_shared<varnel::app::AgentNotifier>();
  varnel::browser::TabManagerState tabs_;
  QStringList snacks_;
  AgentChatLink link_{{conversations_, agent_, [this] { return tabs_; }, [] { return true; },
                       [this](const QString& text) { snacks_.append(text); },
                       [] { return std::optional<QString>(QStringLiteral("task")); }}};
};

TEST_F(AgentChatLinkTest, StatusFollowsTheAgentState) {
  const struct {
    const char* name;
    AgentState state;
    AiTaskStatus status;
  } cases[] = {
      {"completed", running([](AgentState& s) {
         s.isRunning = false;
         s.completedSuccessfully = true;
       }),
       AiTaskStatus::completed},
      {"cancelled", running([](AgentState& s) {
         s.isRunning = false;
         s.activityLog = {QStringLiteral("Task cancelled by user.")};
       }),
       AiTaskStatus::cancelled},
      {"failed", running([](AgentState& s) { s.isRunning = false; }), AiTaskStatus::failed},
      {"waiting", running([](AgentState& s) {
         s.isPaused = true;
         s.pendingUserInput = varnel::AgentUserInputRequest{AgentUserInputKind::clarification, "Which?", {}};
       }),
       AiTaskStatus::waitingForUser},
      {"paused", running([](AgentState& s) { s.isPaused = true; }), AiTaskStatus::paused},
      {"previewing", running([](AgentState& s) { s.answerPreview = QStringLiteral("So far"); }),
       AiTaskStatus::running},
      {"planning", running(), AiTaskStatus::planning},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentChatLink::statusOf(c.state), c.status) << c.name;
}

TEST_F(AgentChatLinkTest, TheTranscriptFollowsTheTaskAndEndsWithItsAnswer) {
  begin(QStringLiteral("Find a kettle, password: hunter2"));
  EXPECT_FALSE(chat().turns.first().content.contains(QStringLiteral("hunter2")));
  agentIs(running([](AgentState& s) { s.progressSummary = QStringLiteral("Searching shops"); }));
  EXPECT_EQ(chat().phase, AiPhase::thinking);
  agentIs(running([](AgentState& s) {
    s.progressSummary = QStringLiteral("Searching shops");
    s.answerPreview = QStringLiteral("The best kettle");
  }));
  EXPECT_EQ(lastTurn().content, QStringLiteral("The best kettle"));
  EXPECT_EQ(chat().phase, AiPhase::answering);
  EXPECT_EQ(lastTurn().taskProgress->updates, QStringList{QStringLiteral("Searching shops")});

  const QStringList read{QStringLiteral("https://shop.example/k1"),
                         QStringLiteral("https://shop.example/k2")};
  link_.rememberSources(
      {{"url", "https://shop.example/k1"}, {"title", "Kettle one"}, {"text", "Kettle one text"}},
      {{{"url", "https://shop.example/k2"}, {"title", "Kettle two"}, {"text", "text"}},
       {{"url", "https://unread.example/"}, {"title", "Unread"}, {"text", "text"}}},
      read);
  agentIs(running([](AgentState& s) {
    s.isRunning = false;
    s.completedSuccessfully = true;
    s.completionSummary = QStringLiteral("  Buy https://shop.example/k2, it is cheapest.  ");
  }));
  EXPECT_EQ(lastTurn().content, QStringLiteral("Buy https://shop.example/k2, it is cheapest."));
  ASSERT_EQ(lastTurn().sources.size(), 1);
  EXPECT_EQ(lastTurn().sources.first().title, QStringLiteral("Kettle two"));
  EXPECT_EQ(lastTurn().taskProgress->status, AiTaskStatus::completed);
  EXPECT_EQ(chat().phase, AiPhase::done);
}

TEST_F(AgentChatLinkTest, FinalTextsForStoppedAndFailedTasks) {
  const QString partialPrefix = varnel::app::TabAiNotifier::kPartialDraftPrefix;
  const struct {
    const char* name;
    QString preview;
    bool cancelled;
    QString summary;
    QString answer;
    std::optional<QString> error;
  } cases[] = {
      {"stopped after a partial answer",
       "Half an answer",
       true,
       {},
       partialPrefix + "\n\nHalf an answer",
       std::nullopt},
      {"stopped before any answer", {}, true, {}, AgentChatLink::kStopped, std::nullopt},
      {"failed with a summary",
       {},
       false,
       "Could not open the shop",
       "Could not open the shop",
       AgentChatLink::kIncomplete},
      {"failed without one", {}, false, {}, AgentChatLink::kCouldNotFinish, AgentChatLink::kIncomplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentChatLinkTest t;
    t.begin();
    t.agentIs(running([&c](AgentState& s) {
      if (!c.preview.isEmpty()) s.answerPreview = c.preview;
    }));
    t.agentIs(running([&c](AgentState& s) {
      s.isRunning = false;
      if (c.cancelled) s.activityLog = {QStringLiteral("Task cancelled by user.")};
      if (!c.summary.isEmpty()) s.progressSummary = c.summary;
    }));
    EXPECT_EQ(t.lastTurn().content, c.answer);
    EXPECT_EQ(t.chat().error, c.error);
    EXPECT_EQ(t.chat().phase, c.cancelled ? AiPhase::idle : AiPhase::failed);
  }
}

TEST_F(AgentChatLinkTest, UpdatesSkipRepeatsAndKeepTheLastForty) {
  begin();
  for (int i = 0; i < 41; ++i) {
    agentIs(running([i](AgentState& s) { s.progressSummary = QStringLiteral("Step %1").arg(i); }));
    agentIs(running([i](AgentState& s) { s.progressSummary = QStringLiteral("Step %1").arg(i); }));
  }
  const QStringList updates = lastTurn().taskProgress->updates;
  EXPECT_EQ(updates.size(), 40);
  EXPECT_EQ(updates.first(), QStringLiteral("Step 1"));
}

TEST_F(AgentChatLinkTest, TheAssistantShowsTheTaskConversationOnlyBesideTheTask) {
  begin();
  const struct {
    const char* active;
    const char* expected;
  } cases[] = {{"chat", "chat"}, {"task", "chat"}, {"other", "other"}, {"secret", "secret"}};
  for (const auto& c : cases) {
    tabs_.activeTabId = QString::fromUtf8(c.active);
    EXPECT_EQ(link_.assistantTabId(), QString::fromUtf8(c.expected)) << c.active;
  }
}

TEST_F(AgentChatLinkTest, RepliesGoToTheTaskOnlyWhenTheyMayAndAreSafe) {
  begin();
  tabs_.activeTabId = QStringLiteral("task");
  const auto waiting = [](AgentUserInputKind kind, const QString& question = QStringLiteral("Which size?")) {
    return running([kind, question](AgentState& s) {
      s.isPaused = true;
      s.pendingUserInput = varnel::AgentUserInputRequest{kind, question, std::nullopt};
    });
  };
  agent_->set(running());
  EXPECT_FALSE(link_.handleUserReply(QStringLiteral("what is this?")));

  agent_->set(waiting(AgentUserInputKind::clarification));
  EXPECT_TRUE(link_.handleUserReply(QString(1001, QLatin1Char('a'))));
  EXPECT_EQ(snacks_.takeLast(), AgentChatLink::kNoSecrets);
  EXPECT_TRUE(agent_->state().pendingUserInput.has_value()) << "a reply too long to pass whole stays";

  // A secret in a reply, or a reply to a question for one, goes on as its replacement, and the user is
  // told.
  const struct {
    const char* question;
    const char* reply;
    const char* sent;
  } secrets[] = {
      {"Which size?", "my password is hunter2", "my password=[REDACTED]"},
      {"Wie lautet die Antwort?", "Es ist Hunter3-SECRET-88", "Es ist [REDACTED]"},
      {"Type your p a s s w o r d here", "It is Hunter3-SECRET-88", "[REDACTED]"},
  };
  for (const auto& secret : secrets) {
    agent_->set(waiting(AgentUserInputKind::clarification, QString::fromUtf8(secret.question)));
    EXPECT_TRUE(link_.handleUserReply(QString::fromUtf8(secret.reply)));
    EXPECT_EQ(snacks_.takeLast(), AgentChatLink::kSecretReplaced) << secret.reply;
    EXPECT_FALSE(agent_->state().pendingUserInput.has_value()) << secret.reply;
    EXPECT_TRUE(agent_->authorizedUserContext().endsWith(QString::fromUtf8(secret.sent)))
        << agent_->authorizedUserContext().toStdString();
  }
  agent_->set(waiting(AgentUserInputKind::clarification));
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("The 256 GB one")));
  EXPECT_TRUE(snacks_.isEmpty());
  EXPECT_TRUE(agent_->authorizedUserContext().endsWith(QStringLiteral("The 256 GB one")));

  agent_->set(waiting(AgentUserInputKind::login));
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("not yet")));
  EXPECT_EQ(snacks_.takeLast(), AgentChatLink::kSignInFirst);

  tabs_.activeTabId = QStringLiteral("chat");
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("done!")));
  EXPECT_EQ(snacks_.takeLast(), AgentChatLink::kReturnToTask);

  agent_->set(running());
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("stop task")));
  EXPECT_FALSE(agent_->state().isRunning);
  EXPECT_TRUE(snacks_.isEmpty());
}

TEST_F(AgentChatLinkTest, StoppingTheConversationStopsTheTask) {
  int providerCancels = 0;
  link_.setProviderCancel([&providerCancels] { ++providerCancels; });
  agent_->set(running());
  begin();
  conversations_->cancel(QStringLiteral("chat"));
  EXPECT_FALSE(agent_->state().isRunning);
  EXPECT_EQ(providerCancels, 1);
}

TEST_F(AgentChatLinkTest, TheOldestSourceGoesWhenAThirtyFirstIsRead) {
  begin();
  QStringList read;
  const auto page = [](int i) {
    return foundation::Json{{"url", QStringLiteral("https://site.example/p%1").arg(i).toStdString()},
                            {"title", "P"},
                            {"text", "text"}};
  };
  for (int i = 0; i < 31; ++i) read.append(QStringLiteral("https://site.example/p%1").arg(i));
  for (int i = 0; i < 30; ++i) link_.rememberSources(page(i), {}, read);
  link_.rememberSources(page(0), {}, read);
  link_.rememberSources(page(30), {}, read);
  agentIs(running([](AgentState& s) {
    s.isRunning = false;
    s.completedSuccessfully = true;
    s.completionSummary = QStringLiteral("See https://site.example/p0 and https://site.example/p1.");
  }));
  ASSERT_EQ(lastTurn().sources.size(), 1);
  EXPECT_EQ(lastTurn().sources.first().url, QStringLiteral("https://site.example/p1"));
}

// Follow-ups go with what the task did, not with what its answer says: a task that only saved something
// for later answers with a confirmation there is nothing to go on from, also after a restart.
TEST_F(AgentChatLinkTest, FollowUpsAreOfferedByWhatTheTaskDid) {
  using T = AgentActionType;
  const QStringList onPage{QStringLiteral("Summarize more"), QStringLiteral("Key takeaways"),
                           QStringLiteral("Explain simply")};
  const struct {
    const char* name;
    QList<std::pair<AgentActionType, AgentActionStatus>> actions;
    QStringList followUps;
  } cases[] = {
      {"answered without acting", {}, onPage},
      {"saved a reminder", {{T::createReminder, AgentActionStatus::completed}}, {}},
      {"saved a watch", {{T::createWatch, AgentActionStatus::completed}}, {}},
      {"scheduled research", {{T::scheduleResearch, AgentActionStatus::completed}}, {}},
      {"kept form details", {{T::saveProfile, AgentActionStatus::completed}}, {}},
      {"read a page, then saved a reminder",
       {{T::readPage, AgentActionStatus::completed}, {T::createReminder, AgentActionStatus::completed}},
       onPage},
      {"read a page after a reminder failed",
       {{T::createReminder, AgentActionStatus::failed}, {T::readPage, AgentActionStatus::completed}},
       onPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentChatLinkTest t;
    t.begin(QStringLiteral("remind me to stretch"));
    QList<AgentAction> actions;
    for (const auto& [type, status] : c.actions)
      actions.append(AgentAction{QStringLiteral("a%1").arg(actions.size()), type, {}, status});
    t.agentIs(running([&actions](AgentState& s) {
      s.currentTask->actions = actions;
      s.isRunning = false;
      s.completedSuccessfully = true;
      s.completionSummary = QStringLiteral("Saved.");
    }));
    for (const bool restarted : {false, true}) {
      const varnel::TabAiState chat = restarted ? varnel::TabAiState::fromMap(t.chat().toMap()) : t.chat();
      const QList<varnel::browser::AIMessage> messages =
          varnel::browser::AiMessageReader().read(QStringLiteral("chat"), chat);
      ASSERT_EQ(messages.size(), 2);
      EXPECT_EQ(varnel::browser::answerFollowUps(messages.last()), c.followUps)
          << (restarted ? "after a restart" : "as answered");
    }
  }
}

}  // namespace
