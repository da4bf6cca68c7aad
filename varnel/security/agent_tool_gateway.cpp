#include "varnel/security/agent_tool_gateway.h"

#include "varnel/security/agent_policy_violation.h"
#include "varnel/security/agent_safety_policy.h"

#include <exception>

// Records are awaited through named tasks: g++ 12 may destroy a temporary of a co_await expression twice.

namespace varnel::security {

AgentToolGateway::AgentToolGateway(Record record) : record_(std::move(record)) {}

QCoro::Task<std::optional<QString>> AgentToolGateway::execute(AgentAction action, ContextBuilder buildContext,
                                                              Run run) const {
  const Record record = record_;
  const QString tool = agentActionTypeName(action.type);
  const AgentAuthorizationContext first = buildContext();
  const AgentPolicyDecision decision = AgentSafetyPolicy::evaluate(action, first);
  if (!decision.isAllowed()) {
    co_await record(tool, agentPermissionName(decision.permission), decision.code, first.actionConfirmed,
                    false);
    throw AgentPolicyViolation(decision);
  }
  co_await record(tool, QStringLiteral("allow"), QStringLiteral("started"), first.actionConfirmed,
                  std::nullopt);

  const AgentAuthorizationContext second = buildContext();
  const AgentPolicyDecision recheck = AgentSafetyPolicy::evaluate(action, second);
  if (!recheck.isAllowed()) {
    // The started record is closed by the refusal, so the log never shows an action left open.
    QCoro::Task<> refused =
        record(tool, agentPermissionName(recheck.permission), recheck.code, second.actionConfirmed, false);
    co_await std::move(refused);
    throw AgentPolicyViolation(recheck);
  }

  std::optional<QString> result;
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<QString>> running = run();
    result = co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    co_await record(tool, QStringLiteral("allow"), QStringLiteral("execution_failed"), second.actionConfirmed,
                    false);
    std::rethrow_exception(failure);
  }
  QCoro::Task<> executed =
      record(tool, QStringLiteral("allow"), QStringLiteral("executed"), second.actionConfirmed, true);
  co_await std::move(executed);
  co_return result;
}

}  // namespace varnel::security
