#include "varnel/services/browser_automation_runner.h"

#include "foundation/async/timeout.h"
#include "foundation/clock.h"
#include "foundation/errors.h"

namespace varnel::services {

namespace {

bool interruptedRequest(const AutomationWorkflowStep& step) {
  return step.action == AutomationWorkflowAction::aiRequest && step.startedAt && !step.completedAt;
}

bool hasDraft(const BrowserAutomationStore& store, const QString& id) {
  for (const AutomationRef<AutomationFormDraft>& draft : store.drafts()) {
    if (draft->id == id) return true;
  }
  return false;
}

}  // namespace

QCoro::Task<AutomationRef<AutomationWorkflow>> BrowserAutomationRunner::runWorkflow(QString id,
                                                                                    StepExecutor executor) {
  if (disposed_) throw foundation::StateError(QString::fromUtf8("The automation runner was disposed."));
  const auto self = shared_from_this();
  const quint64 generation = generation_;
  co_await store_->load();
  if (outdated(generation) || runningWorkflows_.contains(id)) co_return store_->workflow(id);
  runningWorkflows_.insert(id);
  struct Leave {
    QSet<QString>& set;
    QString id;
    ~Leave() { set.remove(id); }
  } leave{runningWorkflows_, id};
  co_return co_await runClaimedWorkflow(id, std::move(executor), generation);
}

QCoro::Task<AutomationRef<AutomationWorkflow>> BrowserAutomationRunner::runClaimedWorkflow(
    QString id, StepExecutor executor, quint64 generation) {
  AutomationRef<AutomationWorkflow> current = store_->workflow(id);
  if (!current || current->nextStep >= current->steps.size()) co_return current;
  if (interruptedRequest(current->steps[current->nextStep])) {
    // The request may have acted already (a message sent, an order placed): it is not repeated.
    AutomationWorkflowChanges invalidated;
    invalidated.status = AutomationStatus::invalidated;
    invalidated.lastError = QString::fromUtf8(
        "The previous browser-request step was interrupted after it started. Review the page, then reset the "
        "workflow before running it again.");
    co_return co_await writeWorkflow(current, current->copyWith(invalidated));
  }
  bool written = false;
  AutomationWorkflowChanges begin;
  begin.status = AutomationStatus::checking;
  begin.lastRunAt = foundation::currentClock().now();
  begin.clearLastError = true;
  current = co_await writeWorkflow(current, current->copyWith(begin), &written);
  if (!written) co_return current;

  std::exception_ptr failure;
  try {
    while (current->nextStep < current->steps.size()) {
      if (outdated(generation)) co_return co_await pauseWorkflow(current);
      const qsizetype index = current->nextStep;
      const AutomationWorkflowStep& step = current->steps[index];
      if (step.action == AutomationWorkflowAction::fillDraft &&
          (!step.draftId || !hasDraft(*store_, *step.draftId))) {
        throw foundation::StateError(
            QString::fromUtf8("This workflow needs a form draft saved on this device."));
      }
      const AutomationWorkflowStep started = step.started(foundation::currentClock().now());
      QList<AutomationWorkflowStep> steps = current->steps;
      steps[index] = started;
      AutomationWorkflowChanges mark;
      mark.steps = steps;
      current = co_await writeWorkflow(current, current->copyWith(mark), &written);
      if (!written) co_return current;
      if (outdated(generation)) co_return co_await pauseWorkflow(current);

      const AutomationWorkflowStepResult result = co_await foundation::async::timeout(
          executor(started), options_.timeout,
          QString::fromUtf8("The page check timed out. Try again with the page open."), timers());
      if (outdated(generation)) co_return co_await pauseWorkflow(current);

      AutomationWorkflowStep completed = started;
      completed.output = started.action == AutomationWorkflowAction::fillDraft ? std::nullopt : result.output;
      completed.completedAt = foundation::currentClock().now();
      steps[index] = completed;
      const bool last = index + 1 == steps.size();
      AutomationWorkflowChanges done;
      done.steps = steps;
      done.nextStep = index + 1;
      done.status = last ? AutomationStatus::complete
                         : (result.pause ? AutomationStatus::paused : AutomationStatus::checking);
      if (last) done.runCount = current->runCount + 1;
      done.clearLastError = true;
      current = co_await writeWorkflow(current, current->copyWith(done), &written);
      if (!written || result.pause) co_return current;
    }
    co_return current;
  } catch (...) {
    failure = std::current_exception();
  }
  if (outdated(generation)) co_return co_await pauseWorkflow(current);
  const QString text = errorText(failure);
  AutomationWorkflowChanges failed;
  const bool requestStarted =
      current->nextStep < current->steps.size() &&
      current->steps[current->nextStep].action == AutomationWorkflowAction::aiRequest &&
      current->steps[current->nextStep].startedAt;
  if (requestStarted) {
    failed.status = AutomationStatus::invalidated;
    failed.lastError = QStringLiteral(
                           "The browser-request step stopped after it started. Review the page before "
                           "resetting the workflow. ") +
                       text;
  } else {
    failed.status = AutomationStatus::error;
    failed.lastError = text;
  }
  co_return co_await writeWorkflow(current, current->copyWith(failed));
}

QCoro::Task<AutomationRef<AutomationWorkflow>> BrowserAutomationRunner::pauseWorkflow(
    AutomationRef<AutomationWorkflow> workflow) {
  if (disposed_) co_return store_->workflow(workflow->id);
  AutomationWorkflowChanges paused;
  paused.status = AutomationStatus::paused;
  paused.lastError = QString::fromUtf8("This run was interrupted. Completed steps are retained.");
  co_return co_await writeWorkflow(workflow, workflow->copyWith(paused));
}

QCoro::Task<AutomationRef<AutomationWorkflow>> BrowserAutomationRunner::writeWorkflow(
    AutomationRef<AutomationWorkflow> expected, AutomationWorkflow next, bool* written) {
  const bool stored = co_await store_->updateWorkflowIfCurrent(expected, std::move(next));
  if (written) *written = stored;
  co_return store_->workflow(expected->id);
}

}  // namespace varnel::services
