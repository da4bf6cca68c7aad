#pragma once

#include "foundation/async/completion.h"
#include "foundation/async/sleep.h"
#include "foundation/async/timer_source.h"
#include "foundation/errors.h"
#include "varnel/app/agent_notifier.h"

#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace test {

using varnel::AgentAction;
using varnel::AgentActionType;
using varnel::agent::AgentDecision;
using varnel::agent::AgentPlanningContext;

inline AgentAction makeAction(const QString& id, AgentActionType type, const QString& description,
                              varnel::AgentArguments arguments = {}, bool needsConfirmation = false) {
  return AgentAction{
      id, type, description, varnel::AgentActionStatus::proposed, needsConfirmation, std::move(arguments)};
}

inline AgentDecision planOf(const QStringList& titles) {
  AgentDecision decision;
  decision.plan = titles;
  return decision;
}

inline AgentDecision act(const AgentAction& action, std::optional<int> planStep = std::nullopt) {
  AgentDecision decision;
  decision.action = action;
  decision.planStep = planStep;
  return decision;
}

inline AgentDecision done(const QString& summary, bool success = true) {
  AgentDecision decision;
  decision.summary = summary;
  decision.success = success;
  return decision;
}

inline AgentDecision ask(varnel::AgentUserInputKind kind, const QString& question) {
  AgentDecision decision;
  decision.userInput = varnel::AgentUserInputRequest{kind, question, std::nullopt};
  return decision;
}

// One answer of a fake: a value or a failure, given at once, held until the test lets it go, or given
// after some fake time.
template <typename T>
struct Answer {
  // One of the two must be set, also when a test completes a held answer itself; a failure wins if
  // both are. For the executor T is itself optional, so a set value that holds std::nullopt means
  // that the action returned no text.
  std::optional<T> value;
  std::exception_ptr failure;
};

template <typename T>
class Script {
 public:
  void then(T value) { steps_.append({Answer<T>{std::move(value), nullptr}, {}, {}}); }
  void thenFail(std::exception_ptr failure) { steps_.append({Answer<T>{std::nullopt, failure}, {}, {}}); }
  // Wraps an exception object of any type. A std::exception_ptr goes to the overload above, which
  // is why the call inside does not recurse.
  template <typename Failure>
  void thenFail(Failure failure) {
    thenFail(std::make_exception_ptr(std::move(failure)));
  }
  // The answer waits until the returned completion is completed.
  foundation::async::Completion<Answer<T>> thenHold() {
    // The step and the caller each have a copy, and completing the caller's copy releases the
    // step.
    foundation::async::Completion<Answer<T>> held;
    steps_.append({std::nullopt, held, {}});
    return held;
  }
  // The value comes after `delay` of fake time.
  void thenAfter(std::chrono::milliseconds delay, T value) {
    steps_.append({Answer<T>{std::move(value), nullptr}, {}, delay});
  }
  bool isEmpty() const { return steps_.isEmpty(); }
  void clearSteps() { steps_.clear(); }

 protected:
  QCoro::Task<T> answer(foundation::async::TimerSource& timers) {
    // A call the test did not plan for fails at once instead of waiting forever.
    if (steps_.isEmpty()) throw foundation::StateError(QStringLiteral("The script has no more answers."));
    // Taken off before the first wait, so a second call made in the meantime gets the next step,
    // and clearSteps() does not disturb an answer already under way.
    Step step = steps_.takeFirst();
    if (step.delay) co_await foundation::async::sleep(*step.delay, timers);
    Answer<T> outcome;
    if (step.held) {
      outcome = co_await step.held->wait();
    } else {
      outcome = *step.now;
    }
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return *outcome.value;
  }

 private:
  // Either `now` or `held` is set, never both; `delay` occurs only together with `now`.
  struct Step {
    std::optional<Answer<T>> now;
    std::optional<foundation::async::Completion<Answer<T>>> held;
    std::optional<std::chrono::milliseconds> delay;
  };
  QList<Step> steps_;
};

// Replays planner decisions and failures in order and keeps every context it was asked with.
class ScriptedPlanner : public Script<AgentDecision> {
 public:
  explicit ScriptedPlanner(foundation::async::TimerSource& timers) : timers_(timers) {}
  varnel::app::AgentNotifier::Planner callback() {
    return [this](AgentPlanningContext context) { return plan(std::move(context)); };
  }
  QList<AgentPlanningContext> contexts;
  // Allows a new script in the same test. Callbacks handed out before stay usable, as they lead to
  // this object.
  void reset() {
    clearSteps();
    contexts.clear();
  }

 private:
  // Not a coroutine itself: it records the context at once and passes on the task from answer().
  QCoro::Task<AgentDecision> plan(AgentPlanningContext context) {
    contexts.append(std::move(context));
    return answer(timers_);
  }
  foundation::async::TimerSource& timers_;
};

// Replays results and failures in order and keeps every action it was asked to carry out.
class ScriptedExecutor : public Script<std::optional<QString>> {
 public:
  explicit ScriptedExecutor(foundation::async::TimerSource& timers) : timers_(timers) {}
  varnel::app::AgentNotifier::Executor callback() {
    return [this](AgentAction action) { return run(std::move(action)); };
  }
  QList<AgentAction> calls;
  void reset() {
    clearSteps();
    calls.clear();
  }

 private:
  QCoro::Task<std::optional<QString>> run(AgentAction action) {
    calls.append(std::move(action));
    return answer(timers_);
  }
  foundation::async::TimerSource& timers_;
};

}  // namespace test
