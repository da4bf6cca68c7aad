#include "agent_runtime_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using test::FakeAgentPage;
using test::tab;
using varnel::browser::PermissionRequestPtr;

const char* kPromptObservation = R"({"title":"Start","text":"Welcome.","videoPlaying":false,
  "elements":[{"id":"p1","role":"input","label":"City","type":"text"}]})";
const char* kFill = R"({"action":"fillForm","description":"Enter city","elementId":"p1","value":"Pune"})";

class PermissionPromptTest : public test::AgentRuntimeFixture {
 public:
  PermissionPromptTest() {
    page_.observation = foundation::parseJson(QString::fromUtf8(kPromptObservation));
    page_.tabs_.tabs.append(tab(u"b"_s, u"https://site.test/b"_s));
    cloud_.setChatEvents(test::plannerReply(QString::fromUtf8(kFill)));
  }

  // Runs the task until its fill waits for the user and the sheet shows the question.
  PermissionRequestPtr prompt() {
    start(u"fill in Pune as the city"_s);
    EXPECT_TRUE(runUntil([this] { return permissions_->state() != nullptr; }));
    return permissions_->state();
  }
  bool denied() const { return agent_->state().activityLog.contains(u"Action denied"_s); }
};

TEST_F(PermissionPromptTest, TheQuestionNamesTheActionAndAllowOnceRunsIt) {
  const PermissionRequestPtr request = prompt();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->action().description, u"Enter city"_s);
  EXPECT_EQ(request->pageUrl(), u"https://site.test/start"_s);
  EXPECT_EQ(request->tabId(), u"a"_s);
  EXPECT_FALSE(request->isPrivate());
  EXPECT_EQ(page_.aiOpened, 2) << "once for the task, once for the question";
  permissions_->resolve(request, true);
  ASSERT_TRUE(runUntil([this] { return agent_->state().activityLog.contains(u"Action approved once"_s); }));
  EXPECT_EQ(permissions_->state(), nullptr);
}

struct ChangeRow {
  const char* name;
  std::function<void(PermissionPromptTest&)> change;
  // Whether the agent is told no; a page that is gone tells the agent nothing.
  bool denies;
};

TEST_F(PermissionPromptTest, AQuestionThatNoLongerAppliesIsAnsweredNo) {
  const ChangeRow rows[] = {
      {"tab switched",
       [](PermissionPromptTest& t) {
         t.page_.tabs_.activeTabId = u"b"_s;
         t.runtime_.tabsChanged(t.page_.tabs_);
       },
       true},
      {"page moved on",
       [](PermissionPromptTest& t) {
         t.page_.setUrl(u"a"_s, u"https://site.test/elsewhere"_s);
         t.runtime_.tabsChanged(t.page_.tabs_);
       },
       true},
      {"task paused", [](PermissionPromptTest& t) { t.agent_->pauseTask(); }, true},
      {"task stopped", [](PermissionPromptTest& t) { t.agent_->stopTask(); }, false},
      {"page gone",
       [](PermissionPromptTest& t) {
         t.page_.mounted_ = false;
         t.permissions_->cancelIfInvalid();
       },
       false},
      {"panel closed", [](PermissionPromptTest& t) { t.permissions_->cancel(); }, true},
  };
  for (const ChangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    test::Fresh<PermissionPromptTest> t;
    const PermissionRequestPtr request = t.prompt();
    ASSERT_TRUE(request);
    row.change(t);
    EXPECT_EQ(t.permissions_->state(), nullptr);
    EXPECT_TRUE(request->isAnswered());
    t.runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(t.denied(), row.denies) << t.log().toStdString();
    EXPECT_FALSE(t.agent_->state().activityLog.contains(u"Action approved once"_s));
  }
}

TEST_F(PermissionPromptTest, AllowOnceAfterTheSituationChangedCountsAsNo) {
  const PermissionRequestPtr request = prompt();
  ASSERT_TRUE(request);
  // The sheet still shows: nothing told the controller yet.
  page_.tabs_.activeTabId = u"b"_s;
  permissions_->resolve(request, true);
  ASSERT_TRUE(runUntil([this] { return denied(); }));
  EXPECT_FALSE(agent_->state().isRunning);
}

TEST_F(PermissionPromptTest, ASecondNotificationForTheSameActionShowsNoSecondQuestion) {
  const PermissionRequestPtr request = prompt();
  ASSERT_TRUE(request);
  auto again = runtime_.showAgentPermissionPrompt(*agent_->state().pendingPermissionActionId);
  EXPECT_EQ(permissions_->state(), request) << "the question on show stays";
  permissions_->resolve(request, false);
  ASSERT_TRUE(runUntil([this] { return denied(); }));
}

TEST_F(PermissionPromptTest, ANestedAgentIsAskedOnlyWhileTheAppAgentRuns) {
  auto nested = std::make_shared<varnel::app::AgentNotifier>(
      varnel::app::AgentNotifier::Executor{},
      [](varnel::agent::AgentPlanningContext) -> QCoro::Task<varnel::agent::AgentDecision> {
        varnel::agent::AgentDecision decision;
        decision.action = varnel::AgentAction{u"n1"_s,
                                              varnel::AgentActionType::fillForm,
                                              u"Enter city"_s,
                                              varnel::AgentActionStatus::proposed,
                                              true,
                                              {{u"elementId"_s, u"p1"_s}, {u"value"_s, u"Pune"_s}}};
        co_return decision;
      },
      varnel::app::AgentNotifierEnvironment{&timers_, &clock_});
  nested->setPolicyCheck([](const varnel::AgentAction&) {
    return std::optional<varnel::AgentPolicyDecision>(
        varnel::AgentPolicyDecision{varnel::AgentPermission::confirm, u"review_required"_s, u"Review."_s});
  });
  nested->startTask(u"fill in Pune"_s, false);
  ASSERT_TRUE(runUntil([&nested] { return nested->state().pendingPermissionActionId.has_value(); }));
  test::runTask(runtime_.showAgentPermissionPrompt(*nested->state().pendingPermissionActionId, nested));
  EXPECT_EQ(permissions_->state(), nullptr) << "the app's agent does not run";
  EXPECT_TRUE(nested->state().activityLog.contains(u"Action denied"_s));
}

}  // namespace
