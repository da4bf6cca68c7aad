/*
 * Checks how a request becomes a fixed list of actions without a planner. A table of request texts
 * goes through plan() with a recognizer that matches nothing, and every resulting action is
 * flattened to one string for comparison. Separate tests cover a recognized command, which
 * replaces that list, the rule for when an action needs confirmation, and the generation count of
 * the voice command gate.
 */
#include "agent_test_support.h"

#include "varnel/agent/agent_lite_service.h"
#include "varnel/agent/agent_voice_command_gate.h"

using test::q;
using varnel::AgentAction;
using varnel::AgentActionType;
using varnel::agent::AgentLiteService;

namespace {

AgentLiteService::IdGenerator counter() {
  // The count sits behind a shared pointer, so copies of the returned function continue one
  // sequence. The first id is id-1.
  return [next = std::make_shared<int>(0)] { return QStringLiteral("id-%1").arg(++*next); };
}

struct PlanCase {
  const char* text;
  // Each action as "type description | arguments", arguments as name=value joined by ";".
  std::vector<const char*> actions;
};

QString describe(const AgentAction& action) {
  QStringList arguments;
  for (auto it = action.arguments.cbegin(); it != action.arguments.cend(); ++it) {
    arguments.append(it.key() + QLatin1Char('=') + it.value());
  }
  // A trailing " !" marks an action flagged for confirmation, so a table row checks the flag too,
  // as the git status row does.
  return varnel::agentActionTypeName(action.type) + QLatin1Char(' ') + action.description +
         QStringLiteral(" | ") + arguments.join(QLatin1Char(';')) +
         (action.needsConfirmation ? QStringLiteral(" !") : QString());
}

class LitePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(LitePlan, BuildsItsFixedActionsInOrder) {
  const AgentLiteService lite(counter(), [](const QString&) { return std::optional<AgentAction>(); });
  const varnel::AgentTask task = lite.plan(q(GetParam().text));
  QStringList actual;
  for (const AgentAction& action : task.actions) {
    EXPECT_EQ(action.status, varnel::AgentActionStatus::proposed);
    actual.append(describe(action));
  }
  QStringList expected;
  for (const char* action : GetParam().actions) expected.append(q(action));
  EXPECT_EQ(actual, expected);
  // The task takes its id after its actions have taken theirs: with two actions, id-1 and id-2 are
  // used up and the task is id-3.
  EXPECT_EQ(task.id, QStringLiteral("id-%1").arg(task.actions.size() + 1));
}

// A request without a usable target falls back to reading the page: "search" followed by blanks
// has no query, and "just git" is not a command to run. A search that also mentions comparing
// yields two actions, the second given the whole request.
INSTANTIATE_TEST_SUITE_P(
    Cases, LitePlan,
    ::testing::Values(
        PlanCase{"Open https://example.com/a?b=1 in a new tab",
                 {"openTab Open a new tab for the requested resource | url=https://example.com/a?b=1"}},
        PlanCase{"open a tab", {"openTab Open a new tab for the requested resource | "}},
        PlanCase{"please open (HTTPS://Example.com/x) now",
                 {"navigate Open HTTPS://Example.com/x in the current tab | url=HTTPS://Example.com/x"}},
        PlanCase{"Search for phones then compare them",
                 {"search Search the web for: phones then compare them | query=phones then compare them",
                  "compare Compare selected tab sources | query=Search for phones then compare them"}},
        PlanCase{"search   ",
                 {"readPage Read current page context to assist with: search    | query=search   "}},
        PlanCase{"run git status",
                 {"workspaceCommand Proposed workspace command from request | request=run git "
                  "status !"}},
        PlanCase{"just git",
                 {"readPage Read current page context to assist with: just git | query=just git"}},
        PlanCase{
            "what does this say?",
            {"readPage Read current page context to assist with: what does this say? | query=what does this "
             "say?"}}));

TEST(LitePlan, ARecognizedCommandIsTheWholeTask) {
  const AgentAction command{q("cmd"),
                            AgentActionType::scroll,
                            q("Scroll down"),
                            varnel::AgentActionStatus::proposed,
                            false,
                            varnel::AgentArguments{{q("direction"), q("down")}}};
  // The text also contains "search for", yet the recognized command must remain the single action.
  const AgentLiteService lite(counter(), [&command](const QString& text) -> std::optional<AgentAction> {
    if (text == q("scroll down and search for cats")) return command;
    return std::nullopt;
  });
  const varnel::AgentTask task = lite.plan(q("scroll down and search for cats"));
  ASSERT_EQ(task.actions.size(), 1);
  EXPECT_EQ(task.actions.front().id, q("cmd"));
  // The command keeps its own id and draws none from the generator, so the task gets the first
  // one.
  EXPECT_EQ(task.id, q("id-1"));
  EXPECT_EQ(lite.plan(q("search for cats")).actions.front().type, AgentActionType::search);

  // With no recognizer passed in, the service still recognizes the scroll command itself.
  const varnel::AgentTask routed = AgentLiteService(counter()).plan(q("scroll down"));
  ASSERT_EQ(routed.actions.size(), 1);
  EXPECT_EQ(routed.actions.front().type, AgentActionType::scroll);
  EXPECT_EQ(routed.actions.front().argument(q("direction")), q("down"));
}

TEST(LitePlan, ConfirmationFollowsTheFlagOrAMutatingType) {
  AgentAction action{q("a"), AgentActionType::readPage, q("Read")};
  EXPECT_FALSE(AgentLiteService::needsConfirmation(action));
  action.needsConfirmation = true;
  EXPECT_TRUE(AgentLiteService::needsConfirmation(action));
  // The flag is unset here, so the click type alone is what requires confirmation.
  action = {q("b"), AgentActionType::click, q("Click")};
  EXPECT_TRUE(AgentLiteService::needsConfirmation(action));
}

TEST(VoiceCommandGate, CancelMovesOnlyTheGeneration) {
  varnel::agent::AgentVoiceCommandGate gate;
  gate.cancel();
  gate.cancel();
  // The generation advances even though no command was started, and the active command stays at
  // -1.
  EXPECT_EQ(gate.generation(), 2);
  EXPECT_EQ(gate.activeCommand(), -1);
}

}  // namespace
