#include "varnel/browser/assistant/message_check.h"

#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/app/agent_notifier.h"

#include <gtest/gtest.h>

namespace {

using varnel::AgentState;
using varnel::AgentUserInputKind;
using varnel::AgentUserInputRequest;
using varnel::browser::MessageCheck;
using namespace Qt::StringLiterals;

// The assistant's messages through the check, against a page that shows `field` and an agent whose task
// the test ends.
class MessageCheckTest : public ::testing::Test {
 protected:
  // A task whose state the check follows: it runs, maybe waits on `question`, then ends.
  void taskEnds(const QString& request, std::optional<AgentUserInputRequest> question = std::nullopt,
                QStringList log = {}) {
    agent_->startTask(request, false);
    AgentState state = agent_->state();
    state.isRunning = true;
    state.pendingUserInput = question;
    check_.agentChanged(state);
    state.isRunning = false;
    state.pendingUserInput.reset();
    state.activityLog = log;
    check_.agentChanged(state);
  }
  void send(const QString& text) { check_.send({text, u"tab"_s, MessageCheck::Route::ask}); }

  bool field_ = false;
  QStringList sent_;
  int changes_ = 0;
  std::shared_ptr<varnel::app::AgentNotifier> agent_ = std::make_shared<varnel::app::AgentNotifier>();
  MessageCheck check_{{agent_,
                       [this]() -> QCoro::Task<MessageCheck::Page> {
                         MessageCheck::Page page;
                         page.tabId = u"tab"_s;
                         page.document = u"mark"_s;
                         page.secrets.field = field_;
                         co_return page;
                       },
                       [this](const MessageCheck::Message& message, bool asTyped) {
                         sent_.append((asTyped ? u"as typed: "_s : QString()) + message.text);
                       },
                       [this] { ++changes_; }}};
};

// The next message after a task ended asking for a secret or a sign-in, in any of the ways it can, waits
// when the check holds it; one that is edited or replaced is checked again; once one left, the next leaves
// unchecked. Where nothing asked for a secret, any message leaves at once.
TEST_F(MessageCheckTest, TheNextMessageAfterATaskAskedForASecretIsChecked) {
  const QString refused =
      u"Plan rejected: "_s + QString::fromUtf16(varnel::agent::AgentPlannerProtocol::kPrivateQuestion);
  const struct {
    const char* name;
    QString request;
    std::optional<AgentUserInputRequest> question;
    QStringList log;
  } endings[] = {
      {"a sign-in task", u"Sign in to my shop account"_s, std::nullopt, {}},
      {"a wait for a sign-in",
       u"Buy the kettle"_s,
       AgentUserInputRequest{AgentUserInputKind::login, u"Sign in on the website"_s, std::nullopt},
       {}},
      {"a question for a code",
       u"Buy the kettle"_s,
       AgentUserInputRequest{AgentUserInputKind::clarification, u"Which code did you get?"_s, std::nullopt},
       {}},
      {"a question for a password refused", u"Buy the kettle"_s, std::nullopt, {refused}},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    sent_.clear();
    taskEnds(ending.request, ending.question, ending.log);
    send(u"It is 482913 I think"_s);
    EXPECT_EQ(check_.held(), u"It is 482913 I think"_s);
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_EQ(check_.takeHeld(), u"It is 482913 I think"_s);
    send(u"It is 482913"_s);
    EXPECT_EQ(check_.held(), u"It is 482913"_s) << "an edited message is checked as the one it replaces";
    check_.sendHeld();
    EXPECT_EQ(sent_, QStringList{u"as typed: It is 482913"_s});
    send(u"And 1205?"_s);
    EXPECT_EQ(sent_.last(), u"And 1205?"_s) << "only the next message is checked";
  }
  sent_.clear();
  taskEnds(u"Find a kettle"_s);
  send(u"It is 482913 I think"_s);
  EXPECT_EQ(sent_, QStringList{u"It is 482913 I think"_s});
}

// While the page shows a field for a secret, every message is checked: a code or a password waits, a
// question leaves.
TEST_F(MessageCheckTest, EveryMessageBesideAFieldForASecretIsChecked) {
  field_ = true;
  for (const QString& text : {u"Hunter3-SECRET-88"_s, u"Sommerwind"_s, u"Room 1205"_s}) {
    send(text);
    EXPECT_EQ(check_.held(), text);
  }
  EXPECT_TRUE(sent_.isEmpty());
  send(u"What does this page do?"_s);
  EXPECT_EQ(check_.held(), std::nullopt) << "a new message replaces the one that waited";
  EXPECT_EQ(sent_, QStringList{u"What does this page do?"_s});
}

}  // namespace
