/*
 * Pins down three parts of the agent records: the fixed list of action types with its names and
 * yes/no columns, the starter plan chosen from a task's wording, and the state copy that can both
 * set and clear fields. The plan choice runs as a table of rows through one test body, while the
 * other two are single tests. Each test builds its own values, so they can run in any order.
 */
#include "record_test_support.h"

#include "varnel_core/agent_action.h"
#include "varnel_core/agent_plan_step.h"
#include "varnel_core/agent_state.h"

using varnel::AgentActionType;
using varnel::AgentPlanStepStatus;
using varnel::AgentState;

namespace {

TEST(AgentActionTypes, NamesRoundTripInTheirFixedOrderAndTheColumnsHaveTheirSizes) {
  const auto& all = varnel::allAgentActionTypes();
  // Stops the test here on a wrong size, since the indexing below would otherwise read past the
  // end of a shorter list.
  ASSERT_EQ(all.size(), 48u);
  EXPECT_EQ(varnel::agentActionTypeName(all.front()), QStringLiteral("navigate"));
  // Positions 7 and 8 are neighbours in the middle of the list, so an entry inserted or removed
  // before them shows up here even when the two ends still match.
  EXPECT_EQ(varnel::agentActionTypeName(all[7]), QStringLiteral("fillForm"));
  EXPECT_EQ(varnel::agentActionTypeName(all[8]), QStringLiteral("organizeTabs"));
  EXPECT_EQ(varnel::agentActionTypeName(all.back()), QStringLiteral("workspaceCommand"));
  int mutating = 0, individual = 0, longRunning = 0;
  for (const AgentActionType type : all) {
    EXPECT_EQ(varnel::agentActionTypeFromName(varnel::agentActionTypeName(type)), type);
    // Each bool adds 0 or 1, so the sums count the types that carry the flag. One type may count
    // in several sums.
    mutating += varnel::isMutatingAgentAction(type);
    individual += varnel::requiresIndividualApproval(type);
    longRunning += varnel::isLongRunningAgentAction(type);
  }
  // A new action type that carries one of these flags needs its total raised here, along with the
  // 48 above.
  EXPECT_EQ(mutating, 25);
  EXPECT_EQ(individual, 9);
  EXPECT_EQ(longRunning, 5);
  // Lookup is case-sensitive: "navigate" is a name, "Navigate" is not, and an unknown word gives
  // an empty result instead of a default type.
  EXPECT_FALSE(varnel::agentActionTypeFromName(u"Navigate"));
  EXPECT_FALSE(varnel::agentActionTypeFromName(u"done"));
}

// The first title tells which plan was chosen; the step count alone could not, because several
// plans have three steps.
struct PlanCase {
  const char* task;
  const char* firstTitle;
  int steps;
};

class InitialPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(InitialPlan, ChoosesByTheFirstMatchingWholeWordAndActivatesTheFirstStep) {
  const auto plan = varnel::initialAgentPlan(QString::fromUtf8(GetParam().task));
  // Must hold before front() is called, which is undefined on an empty list.
  ASSERT_EQ(plan.size(), GetParam().steps);
  EXPECT_EQ(plan.front().title, QString::fromUtf8(GetParam().firstTitle));
  EXPECT_EQ(plan.front().status, AgentPlanStepStatus::active);
  for (qsizetype i = 1; i < plan.size(); ++i) EXPECT_EQ(plan[i].status, AgentPlanStepStatus::pending);
}

// "BASKET" shows that case is ignored. "show my carts" gets the same general plan as the empty
// task, so a plural does not count as a keyword match.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitialPlan,
    ::testing::Values(PlanCase{"Remind me to check this laptop tomorrow",
                               "Check the research request and requested time", 3},
                      PlanCase{"put it in my BASKET", "Find the exact requested product and variant", 4},
                      PlanCase{"find the best phone under 20000",
                               "Identify the requested products and comparison criteria", 3},
                      PlanCase{"Summarise this page", "Open and read the requested page", 3},
                      PlanCase{"show my carts", "Check the request and the available page context", 3},
                      PlanCase{"", "Check the request and the available page context", 3},
                      PlanCase{"scheduled-research on pages", "Check the research request and requested time",
                               3}));

TEST(AgentStateCopy, ClearFlagsWinOverTheirArgumentsAndAbsentFieldsKeepTheirValues) {
  // Fills the fields that the clear flags act on, so that clearing them later makes a visible
  // difference.
  const AgentState start = AgentState::initial().copyWith({
      .isRunning = true,
      .activityLog = QStringList{QStringLiteral("Task started")},
      .pendingPermissionActionId = QStringLiteral("a1"),
      .completedSuccessfully = true,
      .completionSummary = QStringLiteral("Done."),
      .pendingUserInput =
          varnel::AgentUserInputRequest{varnel::AgentUserInputKind::login, QStringLiteral("Sign in")},
      .answerPreview = QStringLiteral("Partial"),
  });

  const AgentState kept = start.copyWith({.progressSummary = QStringLiteral("Working")});
  EXPECT_TRUE(kept.isRunning);
  EXPECT_EQ(kept.pendingPermissionActionId, QStringLiteral("a1"));
  EXPECT_EQ(kept.completionSummary, QStringLiteral("Done."));
  EXPECT_EQ(kept.answerPreview, QStringLiteral("Partial"));

  // Passes a new value and its clear flag together: "a2" must not replace "a1", the field must end
  // up empty. clearCompletion covers two fields, the success flag and the summary.
  const AgentState cleared = start.copyWith({
      .pendingPermissionActionId = QStringLiteral("a2"),
      .completedSuccessfully = true,
      .completionSummary = QStringLiteral("Other"),
      .pendingUserInput = varnel::AgentUserInputRequest{},
      .answerPreview = QStringLiteral("More"),
      .clearPendingPermission = true,
      .clearCompletion = true,
      .clearPendingUserInput = true,
      .clearAnswerPreview = true,
  });
  EXPECT_FALSE(cleared.pendingPermissionActionId);
  EXPECT_FALSE(cleared.completedSuccessfully);
  EXPECT_FALSE(cleared.completionSummary);
  EXPECT_FALSE(cleared.pendingUserInput);
  EXPECT_FALSE(cleared.answerPreview);
  EXPECT_TRUE(cleared.isRunning);
  EXPECT_EQ(cleared.activityLog, QStringList{QStringLiteral("Task started")});
  // A fresh initial state is still not running, so the true seen above came from copyWith.
  EXPECT_FALSE(AgentState::initial().isRunning);
}

}  // namespace
