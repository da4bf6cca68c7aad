#include "varnel/services/browser_automation_runner.h"

#include "foundation/async/timeout.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/http/http_error.h"
#include "varnel/services/automation_id.h"

#include <QDebug>

namespace varnel::services {

namespace {

constexpr qsizetype kMaxOutput = 16000;
constexpr qsizetype kMaxSources = 50;
constexpr qsizetype kMaxSourceLength = 2048;
constexpr qsizetype kKeptResearchError = 500;

QString researchErrorText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const foundation::http::HttpError& error) {
    if (error.isTimeout()) return QString::fromUtf8("Research timed out. Choose a new time to try again.");
  } catch (const foundation::TimeoutError&) {
    return QString::fromUtf8("Research timed out. Choose a new time to try again.");
  } catch (const foundation::StateError& error) {
    return error.message().left(kKeptResearchError);
  } catch (...) {
  }
  return QString::fromUtf8(
      "Research could not finish. Check your connection and choose a new time to try again.");
}

// The answer and its sources as the store keeps them, or nothing when they are not fit to keep.
std::optional<AutomationResearchResult> accepted(const AutomationResearchResult& result) {
  const QString output = result.output.trimmed();
  if (output.isEmpty() || output.size() > kMaxOutput || result.sources.size() > kMaxSources)
    return std::nullopt;
  QStringList sources;
  for (const QString& source : result.sources) {
    if (source.size() > kMaxSourceLength || !isAutomationUrl(source)) return std::nullopt;
    if (!sources.contains(source)) sources.append(source);
  }
  return AutomationResearchResult{output, sources};
}

// Releases a research claim however the attempt ends.
class ResearchClaim {
 public:
  ResearchClaim(QSet<QString>& storeTokens, QSet<QString>& active,
                QHash<QString, AutomationRef<AutomationResearchTask>>& attempts, QString token)
      : storeTokens_(storeTokens), active_(active), attempts_(attempts), token_(std::move(token)) {
    storeTokens_.insert(token_);
    active_.insert(token_);
  }
  ~ResearchClaim() {
    active_.remove(token_);
    storeTokens_.remove(token_);
    attempts_.remove(token_);
  }
  ResearchClaim(const ResearchClaim&) = delete;
  ResearchClaim& operator=(const ResearchClaim&) = delete;

 private:
  QSet<QString>& storeTokens_;
  QSet<QString>& active_;
  QHash<QString, AutomationRef<AutomationResearchTask>>& attempts_;
  QString token_;
};

}  // namespace

QCoro::Task<> BrowserAutomationRunner::runDueResearch(quint64 generation) {
  for (const AutomationRef<AutomationResearchTask>& task : store_->researchTasks()) {
    if (outdated(generation)) co_return;
    if (task->status != AutomationStatus::checking) continue;
    if (!task->executionToken || !store_->activeResearchTokens().contains(*task->executionToken)) {
      co_await failResearch(
          task, QString::fromUtf8(
                    "The previous research attempt was interrupted. Choose a new time to try again."));
    }
  }
  co_await tellResearchFailures(generation);
  if (!options_.runResearch) co_return;
  for (const AutomationRef<AutomationResearchTask>& task : store_->researchTasks()) {
    if (outdated(generation)) co_return;
    if (task->status != AutomationStatus::scheduled || task->executionToken ||
        task->dueAt > foundation::currentClock().now()) {
      continue;
    }
    if (!store_->activeResearchTokens().isEmpty()) co_return;
    if (options_.canRunResearch && !options_.canRunResearch()) co_return;
    co_await attemptResearch(task, generation);
    co_await tellResearchFailures(generation);
  }
}

QCoro::Task<> BrowserAutomationRunner::attemptResearch(AutomationRef<AutomationResearchTask> task,
                                                       quint64 generation) {
  const QString token = newAutomationId();
  AutomationResearchTaskChanges claim;
  claim.executionToken = token;
  claim.startedAt = foundation::currentClock().now();
  claim.clearCompletedAt = true;
  claim.clearOutput = true;
  claim.clearLastError = true;
  claim.sources = QStringList();
  const AutomationResearchTask claimed = task->copyWith(AutomationStatus::checking, claim);
  const ResearchClaim release(store_->activeResearchTokens(), activeAttempts_, attempts_, token);
  const QString id = task->id;
  AutomationRef<AutomationResearchTask> stored;
  std::exception_ptr failure;
  try {
    const bool started = co_await store_->updateResearchTaskIfCurrent(task, claimed);
    if (!started) co_return;
    stored = store_->researchTask(id);
    attempts_.insert(token, stored);
    if (!researchCurrent(token, id, generation)) {
      co_await failResearch(
          stored,
          QString::fromUtf8("Research was interrupted before it started. Choose a new time to try again."));
      co_return;
    }
    if (options_.canRunResearch && !options_.canRunResearch()) {
      co_await store_->updateResearchTaskIfCurrent(stored, *task);
      co_return;
    }
    const std::function<bool()> isCurrent = [weak = weak_from_this(), token, id, generation] {
      const auto self = weak.lock();
      return self && self->researchCurrent(token, id, generation);
    };
    const AutomationResearchResult result = co_await foundation::async::timeout(
        options_.runResearch(stored, isCurrent), kResearchBound,
        QString::fromUtf8("Research timed out. Choose a new time to try again."), timers());
    if (!researchCurrent(token, id, generation)) {
      co_await failResearch(stored,
                            QString::fromUtf8("Research was interrupted. Choose a new time to try again."));
      co_return;
    }
    const std::optional<AutomationResearchResult> answer = accepted(result);
    if (!answer)
      throw foundation::StateError(
          QString::fromUtf8("Research did not return a valid answer with safe source links."));
    AutomationResearchTaskChanges done;
    done.completedAt = foundation::currentClock().now();
    done.output = answer->output;
    done.sources = answer->sources;
    done.clearLastError = true;
    co_await store_->updateResearchTaskIfCurrent(stored, stored->copyWith(AutomationStatus::complete, done));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (stored) co_await failResearch(stored, researchErrorText(failure));
}

bool BrowserAutomationRunner::researchCurrent(const QString& token, const QString& taskId,
                                              quint64 generation) const {
  return activeAttempts_.contains(token) && !outdated(generation) &&
         store_->researchTask(taskId) == attempts_.value(token);
}

QCoro::Task<> BrowserAutomationRunner::failResearch(AutomationRef<AutomationResearchTask> task,
                                                    QString message) {
  const auto self = shared_from_this();
  const BrowserAutomationStore::UntoldFailure untold{task->id, foundation::currentClock().now()};
  AutomationResearchTaskChanges failed;
  failed.lastError = message;
  failed.completedAt = untold.failedAt;
  // The list only says that the task needs a retry: the user is told why once a notice can be seen. The
  // failure is noted before it is stored, so none is stored that the user would not hear of.
  co_await store_->addUntoldFailure(untold);
  if (!co_await store_->updateResearchTaskIfCurrent(task, task->copyWith(AutomationStatus::error, failed)))
    co_await store_->removeUntoldFailure(untold);
}

QCoro::Task<> BrowserAutomationRunner::tellResearchFailures(quint64 generation) {
  const QList<BrowserAutomationStore::UntoldFailure> untold = store_->untoldFailures();
  for (const BrowserAutomationStore::UntoldFailure& failure : untold) {
    if (outdated(generation) || !options_.notify || !lastingSeen()) co_return;
    if (telling_.contains(failure.taskId)) continue;
    telling_.insert(failure.taskId);
    const bool told = co_await tellResearchFailure(failure);
    telling_.remove(failure.taskId);
    if (!told) co_return;
  }
}

QCoro::Task<bool> BrowserAutomationRunner::tellResearchFailure(
    BrowserAutomationStore::UntoldFailure failure) {
  const auto self = shared_from_this();
  const AutomationRef<AutomationResearchTask> task = store_->researchTask(failure.taskId);
  // A task retried, edited or removed since has nothing left to tell.
  if (task && task->status == AutomationStatus::error && task->lastError && task->completedAt &&
      task->completedAt->microsecondsSinceEpoch() == failure.failedAt.microsecondsSinceEpoch()) {
    try {
      QCoro::Task<> shown = options_.notify(AutomationNotification{task->title, *task->lastError, true});
      co_await foundation::async::timeout(std::move(shown), options_.timeout,
                                          QString::fromUtf8("The notice could not be shown in time."),
                                          timers());
    } catch (const std::exception& error) {
      qDebug() << "A research failure could not be told:" << error.what();
      co_return false;
    }
  }
  co_await store_->removeUntoldFailure(failure);
  co_return true;
}

}  // namespace varnel::services
