/*
 * Runs AgentToolGateway::execute with scripted contexts and checks three things: what the caller
 * gets, whether the action ran, and which audit records remain. The expected path is a first
 * check, a start record, a second check with a newly read context, the run, and a closing record.
 * Records travel through the gateway's callback to audit_ and on into prefs_, where categories()
 * reads them back.
 */
#include "agent_fakes.h"
#include "agent_test_support.h"

#include "foundation/clock.h"
#include "foundation/preferences/memory_preference_store.h"
#include "run_task.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/security/agent_policy_violation.h"
#include "varnel/security/agent_tool_gateway.h"

using foundation::Json;
using test::makeAction;
using test::q;
using varnel::AgentActionType;
using varnel::security::AgentAuthorizationContext;
using varnel::security::AgentPolicyViolation;

namespace {

class Gateway : public ::testing::Test {
 protected:
  // Enough for read_ to pass both checks. Nothing is approved here, so click_, which needs
  // confirmation, stops at review_required.
  static AgentAuthorizationContext allowing() {
    AgentAuthorizationContext c;
    c.authorizedUserContext = q("find a kettle");
    c.currentUrl = q("https://shop.example/item/7");
    c.observedUrl = c.currentUrl;
    c.taskTabId = c.activeTabId = q("tab-1");
    c.allowedDestinations = {c.currentUrl};
    c.observedElements.insert(
        q("p1"), test::json(R"({"label":"Blue kettle","url":"https://shop.example/item/7","role":"a"})"));
    return c;
  }
  // Hands out the contexts in order and repeats the last one: with {a, b} the first check sees a
  // and later ones see b. The list must hold at least one entry, since first() needs one. The
  // shared pointer lets copies of the supplier use the same list and keeps it alive while the task
  // runs.
  QCoro::Task<std::optional<QString>> execute(const varnel::AgentAction& action,
                                              QList<AgentAuthorizationContext> contexts,
                                              std::function<QCoro::Task<std::optional<QString>>()> run) {
    auto remaining = std::make_shared<QList<AgentAuthorizationContext>>(std::move(contexts));
    return gateway_.execute(
        action, [remaining] { return remaining->size() > 1 ? remaining->takeFirst() : remaining->first(); },
        [this, run] {
          // Counted before run() is called, so a run that fails still counts.
          ++runs_;
          return run();
        });
  }
  static QCoro::Task<std::optional<QString>> result(QString text) { co_return text; }
  static QCoro::Task<std::optional<QString>> failure() {
    throw foundation::StateError(q("The tab was closed."));
    // Never reached, but its presence makes this function a coroutine. The exception is then
    // delivered through the task, as from a real tool, and not thrown while the task is being
    // created.
    co_return std::nullopt;
  }
  // Flattens each record to decision/category/confirmed/success. A store that was never written
  // reads as an empty list.
  QStringList categories() const {
    QStringList list;
    for (const Json& record :
         foundation::parseJson(prefs_.getString(q("varnel_agent_audit_v1")).value_or(q("[]")))) {
      list.append(foundation::toQString(record["decision"]) + q("/") +
                  foundation::toQString(record["category"]) + q("/") +
                  foundation::toQString(Json(record["confirmed"].dump())) + q("/") +
                  foundation::toQString(Json(record["success"].dump())));
    }
    return list;
  }
  // Returns the failure so that its code or message can be checked. An exception of another type
  // passes through and fails the test; if nothing is thrown, there is no value to return, hence
  // the throw at the end.
  template <typename Failure>
  Failure expectFailure(QCoro::Task<std::optional<QString>> task) {
    try {
      test::runTask(std::move(task));
    } catch (const Failure& failure) {
      return failure;
    }
    ADD_FAILURE() << "no failure of the expected kind";
    throw std::logic_error("unreachable");
  }

  // Declaration order matters: the store, the audit log and the gateway each use members declared
  // above them, and destruction runs the other way round.
  foundation::MemoryPreferenceStore prefs_;
  test::HeldStore held_{&prefs_};
  foundation::FakeClock clock_;
  varnel::security::AgentAuditStore audit_{held_.source(), clock_};
  varnel::security::AgentToolGateway gateway_{
      [this](QString tool, QString decision, QString category, bool confirmed, std::optional<bool> success) {
        return audit_.record(tool, decision, category, confirmed, success);
      }};
  int runs_ = 0;
  const varnel::AgentAction read_ = makeAction(q("a1"), AgentActionType::readPage, q("Read"));
  const varnel::AgentAction click_ =
      makeAction(q("c1"), AgentActionType::click, q("Open"), {{q("elementId"), q("p1")}}, true);
};

TEST_F(Gateway, AnAllowedRunRecordsItsStartAndItsOutcome) {
  // Approved only in the second context. The closing record says true where the start record says
  // false, which shows that it reflects the second reading.
  AgentAuthorizationContext confirmed = allowing();
  confirmed.actionConfirmed = true;
  EXPECT_EQ(test::runTask(execute(read_, {allowing(), confirmed}, [] { return result(q("opened")); })),
            q("opened"));
  EXPECT_EQ(runs_, 1);
  EXPECT_EQ(categories(), QStringList({q("allow/started/false/null"), q("allow/executed/true/true")}));
  const Json first = foundation::parseJson(*prefs_.getString(q("varnel_agent_audit_v1")))[0];
  EXPECT_EQ(first["tool"], "readPage");
}

// The start record stays and a second one marks the failure, while the caller receives the tool's
// own exception type and message.
TEST_F(Gateway, AFailedRunIsRecordedAndItsFailurePassesOnUnchanged) {
  const auto failed = expectFailure<foundation::StateError>(execute(read_, {allowing()}, &Gateway::failure));
  EXPECT_EQ(failed.message(), q("The tab was closed."));
  EXPECT_EQ(categories(),
            QStringList({q("allow/started/false/null"), q("allow/execution_failed/false/false")}));
}

// A refusal at the first check leaves a single record and no start entry. A need for confirmation
// reaches the caller as the same exception type as a denial; the code tells them apart.
TEST_F(Gateway, AFirstRefusalIsRecordedAndNothingRuns) {
  AgentAuthorizationContext otherTab = allowing();
  otherTab.activeTabId = q("tab-2");
  const auto denied =
      expectFailure<AgentPolicyViolation>(execute(read_, {otherTab}, [] { return result(q("x")); }));
  EXPECT_EQ(denied.code(), q("tab_changed"));
  EXPECT_EQ(denied.message(), q("The active tab changed. Start a task on the selected tab."));
  const auto confirm =
      expectFailure<AgentPolicyViolation>(execute(click_, {allowing()}, [] { return result(q("x")); }));
  EXPECT_EQ(confirm.code(), q("review_required"));
  EXPECT_EQ(runs_, 0);
  EXPECT_EQ(categories(),
            QStringList({q("deny/tab_changed/false/false"), q("confirm/review_required/false/false")}));
}

TEST_F(Gateway, ARefusalAtTheSecondCheckClosesTheStartRecord) {
  // Simulates the user switching tabs between the two checks: the start is already recorded, but
  // the action must not run.
  AgentAuthorizationContext moved = allowing();
  moved.activeTabId = q("tab-2");
  const auto denied =
      expectFailure<AgentPolicyViolation>(execute(read_, {allowing(), moved}, [] { return result(q("x")); }));
  EXPECT_EQ(denied.code(), q("tab_changed"));
  EXPECT_EQ(runs_, 0);
  EXPECT_EQ(categories(), QStringList({q("allow/started/false/null"), q("deny/tab_changed/false/false")}));
}

// Without a saved start record the action does not run at all. If only the closing record is
// refused, the action has already run, and its result is replaced by the storage error.
TEST_F(Gateway, ARefusedRecordWriteStopsTheActionOrReplacesItsOutcome) {
  prefs_.setFailWrites(true);
  const auto refused =
      expectFailure<foundation::StateError>(execute(read_, {allowing()}, [] { return result(q("x")); }));
  EXPECT_EQ(refused.message(), q("The agent safety record could not be saved."));
  EXPECT_EQ(runs_, 0);

  prefs_.setFailWrites(false);
  // False for the start record and true from then on, so the first write succeeds and the closing
  // one fails.
  bool refuseNow = false;
  varnel::security::AgentToolGateway closing([this, &refuseNow](QString tool, QString decision,
                                                                QString category, bool confirmed,
                                                                std::optional<bool> success) {
    prefs_.setFailWrites(refuseNow);
    refuseNow = true;
    return audit_.record(tool, decision, category, confirmed, success);
  });
  try {
    test::runTask(closing.execute(
        read_, [] { return allowing(); }, [] { return result(q("read")); }));
    ADD_FAILURE() << "the run's result survived a refused closing record";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), q("The agent safety record could not be saved."));
  }
}

}  // namespace
