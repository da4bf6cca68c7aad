/*
 * Turns the agent's calls into records of the automation store, and runs watches, workflows and
 * hand-offs through the services handed over by setServices. A tool calls requireRegular before it
 * reads its arguments, works on the loaded store and answers with a sentence or JSON text, while
 * refusals leave as exceptions. Where a tool takes a lifetime token it does so before its first
 * await, so that ensureAlive can tell afterwards whether the members still exist. Between calls
 * the class keeps only the services and workflowDepth_, which stops a running workflow from
 * starting another.
 */
#include "varnel/browser/agent_tools/automation_tools.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/readable_time.h"
#include "varnel/browser/agent_tools/agent_host_observation.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/handoff_tabs.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/public_address.h"
#include "varnel/services/watch_request.h"

namespace varnel::browser {

namespace {

using foundation::Json;
using services::AutomationRef;
using services::AutomationStatus;
using services::AutomationWatch;
using services::AutomationWorkflow;

// Upper bound on the watches one checkWatches call checks: with 14 enabled, the first 10 in store
// order get a check.
constexpr int kWatchCheckLimit = 10;
// The watched text as the confirmation quotes it.
constexpr qsizetype kQuotedTextLimit = 80;

// Being noreturn, it lets the code after a test rely on the outcome: past `if (!found) fail(...)`,
// found is set.
[[noreturn]] void fail(const char* message) { throw foundation::StateError(QString::fromUtf8(message)); }

// A missing text becomes JSON null, so the key stays in the summary; a present but empty text
// stays a string.
Json optionalText(const std::optional<QString>& text) {
  return text ? foundation::jsonString(*text) : Json();
}

// {"name", "status", "value", "error"} of one watch, for the planner.
Json watchSummary(const AutomationWatch& watch) {
  return {{"name", foundation::jsonString(watch.name)},
          {"status", foundation::jsonString(services::automationStatusName(watch.status))},
          {"value", optionalText(watch.lastValue)},
          {"error", optionalText(watch.lastError)}};
}

// What a new watch looks for, in words: "a price of USD 30.00 or less".
QString watchedFor(const AutomationWatch& watch) {
  switch (watch.kind) {
    case services::AutomationWatchKind::price: {
      const QString target = watch.targetPrice ? QString::number(*watch.targetPrice, 'f', 2) : QString();
      // The trim removes the blank left over when one part is missing: USD with 30 gives "USD
      // 30.00", no currency gives "30.00", and a currency without a target gives just "USD".
      return QStringLiteral("a price of ") + (watch.currency.value_or(QString()) + u' ' + target).trimmed() +
             QStringLiteral(" or less");
    }
    case services::AutomationWatchKind::restock:
      return QStringLiteral("the item coming back in stock");
    case services::AutomationWatchKind::availability:
      return QStringLiteral("the text \u201C") +
             watch.expectedText.value_or(QString()).left(kQuotedTextLimit) + QStringLiteral("\u201D");
    case services::AutomationWatchKind::pageChange:
      break;
  }
  // Placed after the switch so that a page-change watch and a kind that matches no case both get
  // words.
  return QStringLiteral("changes to the page");
}

// An enabled watch stored with the same settings: a task run again asks for the watch it saved before.
AutomationRef<AutomationWatch> sameWatch(const services::AutomationRecords<AutomationWatch>& stored,
                                         const AutomationWatch& watch) {
  // The comparison is exact, so a target of 30 does not match one of 30.01. The id and the last
  // results are left out of it, and a disabled twin is passed over, which makes the caller save a
  // new, enabled watch.
  for (const AutomationRef<AutomationWatch>& other : stored) {
    if (other->enabled && other->name == watch.name && other->url == watch.url && other->kind == watch.kind &&
        other->selector == watch.selector && other->intervalMinutes == watch.intervalMinutes &&
        other->targetPrice == watch.targetPrice && other->expectedText == watch.expectedText &&
        other->currency == watch.currency) {
      return other;
    }
  }
  return nullptr;
}

// What the first check found, without the page's own text: a page-change watch keeps what it read to
// compare the next check with, which is no news to the user.
QString firstCheck(const AutomationRef<AutomationWatch>& checked) {
  // An error wins over a value; after that, a null record or one without a value counts as still
  // pending.
  if (checked && checked->lastError) return AutomationTools::kFirstCheckFailed + *checked->lastError;
  if (!checked || !checked->lastValue) return QStringLiteral("Initial check pending.");
  // An availability that was not observed reads as not available, so restock then says "out of
  // stock".
  const bool available = checked->observedAvailable.value_or(false);
  switch (checked->kind) {
    case services::AutomationWatchKind::price:
      // Of the kinds, only price quotes the value that was read; the others answer with fixed
      // sentences.
      return QStringLiteral("First check: ") + *checked->lastValue + u'.';
    case services::AutomationWatchKind::restock:
      return available ? QStringLiteral("First check: in stock.")
                       : QStringLiteral("First check: out of stock.");
    case services::AutomationWatchKind::availability:
      return available ? QStringLiteral("First check: the text is on the page.")
                       : QStringLiteral("First check: the text is not on the page.");
    case services::AutomationWatchKind::pageChange:
      break;
  }
  return QStringLiteral("First check done.");
}

// What holds for the watches whose check failed: one that was read and failed is checked again at its
// next time, one whose stored address is unusable is never checked, and Scheduled research offers only
// its removal.
QString failedChecks(int failed, int unusable) {
  // The two counts are worded apart and joined by a blank: 2 failed and 1 unusable give the plural
  // text followed by the singular one. A count of 0 adds nothing, so two zeros give an empty
  // string.
  QStringList said;
  if (failed == 1) {
    said.append(QStringLiteral(
        "1 page check failed. Scheduled research shows what went wrong; the watch is checked again at its "
        "next time."));
  } else if (failed > 1) {
    said.append(QString::number(failed) +
                QStringLiteral(" page checks failed. Scheduled research shows what went wrong; each watch is "
                               "checked again at its next time."));
  }
  if (unusable == 1) {
    said.append(QStringLiteral(
        "1 watch has no valid page address, so it cannot be checked; remove it in Scheduled research."));
  } else if (unusable > 1) {
    said.append(QString::number(unusable) +
                QStringLiteral(" watches have no valid page address, so they cannot be checked; remove them "
                               "in Scheduled research."));
  }
  return said.join(u' ');
}

}  // namespace

QCoro::Task<QString> AutomationTools::createReminder(AgentToolCall call) {
  call.requireRegular();
  // Checked before the store is loaded, so a refused time leaves nothing saved.
  const foundation::Time due = futureTime(call, "Choose a future reminder time.");
  services::AutomationReminder reminder;
  reminder.id = services::newAutomationId();
  reminder.title = call.need(QStringLiteral("title"));
  reminder.dueAt = due.toLocal();
  // Empty when the task tab shows no web page; the reminder is then saved without an address.
  reminder.url = webAddress(call.tab);
  const auto store = co_await context_.loadedAutomationStore();
  co_await store->saveReminder(std::move(reminder));
  co_return QStringLiteral("Reminder saved for ") + localText(due) +
      QStringLiteral(". Reminders run while Varnel is open and active.");
}

QCoro::Task<QString> AutomationTools::scheduleResearch(AgentToolCall call) {
  // Needed for the address check below, which suspends before context_ is used again to load the
  // store.
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  const foundation::Time due = futureTime(call, "Choose a future research time.");
  services::AutomationResearchTask task;
  // Without a start page the address check is skipped, and the task is stored with its request
  // alone.
  task.url = researchStartPage(call);
  // The run checks its start page again when it is due; refused here, no task waits to fail then.
  if (task.url) {
    // Named: GCC 12 destroys a temporary passed to a coroutine twice.
    services::HostResolver resolve = context_.container.read(services::hostResolverProvider);
    co_await services::requirePublicStartPage(*task.url, std::move(resolve));
    AgentToolErrors::ensureAlive(alive);
  }
  task.id = services::newAutomationId();
  task.title = call.need(QStringLiteral("title"));
  task.request = call.need(QStringLiteral("request"));
  task.dueAt = due.toUtc();
  task.status = AutomationStatus::scheduled;
  // Copied because the task is moved into the save before the answer names it.
  const QString title = task.title;
  const auto store = co_await context_.loadedAutomationStore();
  co_await store->saveResearchTask(std::move(task));
  co_return QStringLiteral("Research scheduled for ") + localText(due) + QStringLiteral(": ") + title +
      QStringLiteral(". Varnel must be open and active. The result will be saved in Scheduled research.");
}

QCoro::Task<QString> AutomationTools::createWatch(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  const QString title = call.need(QStringLiteral("title"));
  const QString url = call.need(QStringLiteral("url"));
  const QString condition = call.need(QStringLiteral("condition"));
  AutomationWatch watch = services::watchFromRequest(condition, title, url);
  const auto store = co_await context_.loadedAutomationStore();
  AgentToolErrors::ensureAlive(alive);
  // A stored match replaces the new record as a whole, id included, so the check below runs on the
  // existing watch and no duplicate is saved.
  if (const AutomationRef<AutomationWatch> saved = sameWatch(store->watches(), watch)) {
    watch = *saved;
  } else {
    // Passed without a move, since the id, name and address are used again below. The save comes
    // before the check because checkWatch is given nothing but the id.
    co_await store->saveWatch(watch);
    AgentToolErrors::ensureAlive(alive);
  }
  // Copies the shared pointer, so the runner outlives the await even if the tools and their
  // services go away meanwhile.
  const std::shared_ptr<services::BrowserAutomationRunner> runner = ready(services_.background);
  const AutomationRef<AutomationWatch> checked = co_await runner->checkWatch(watch.id);
  // Built from locals and static texts only, so no lifetime check is needed after the last await.
  co_return kWatchSaved + watch.name + QStringLiteral(" (") + UrlCleaner::subtitle(watch.url) +
      QStringLiteral("): ") + watchedFor(watch) + QStringLiteral(". ") + firstCheck(checked) + kChecksRunNote;
}

// One watch after the other, with the session check before each, so a stopped task ends the loop.
QCoro::Task<QString> AutomationTools::checkWatches(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  const auto store = co_await context_.loadedAutomationStore();
  AgentToolErrors::ensureAlive(alive);
  const std::shared_ptr<services::BrowserAutomationRunner> runner = ready(services_.background);
  // The ids are gathered before the first check: the awaits below give other code the chance to
  // change the store's watches, which must not happen under a loop over them.
  QStringList due;
  for (const AutomationRef<AutomationWatch>& watch : store->watches()) {
    // Disabled watches are skipped without using up the limit.
    if (watch->enabled && due.size() < kWatchCheckLimit) due.append(watch->id);
  }
  int failed = 0;
  int unusable = 0;
  for (const QString& id : due) {
    context_.host.checkAgentSession(call.session);
    const AutomationRef<AutomationWatch> checked = co_await runner->checkWatch(id);
    // Checked on each round, because the next one reads context_ again for the session check.
    AgentToolErrors::ensureAlive(alive);
    // A null record counts as no failure, just like a check that left no error.
    if (!checked || !checked->lastError) continue;
    if (services::isAutomationUrl(checked->url)) {
      ++failed;
    } else {
      ++unusable;
    }
  }
  // Thrown only after every gathered watch has had its turn. A single failure turns the whole
  // answer into an error: 9 good checks and 1 failed one give no summaries.
  if (failed + unusable > 0) throw foundation::StateError(failedChecks(failed, unusable));
  // The store is asked again after the checks, and the list covers disabled watches and those
  // beyond the limit too.
  Json summaries = Json::array();
  for (const AutomationRef<AutomationWatch>& watch : store->watches())
    summaries.push_back(watchSummary(*watch));
  co_return QString::fromStdString(Json{{"watches", summaries}}.dump());
}

QCoro::Task<QString> AutomationTools::listAutomations(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  // The answer is the complete host observation for the task tab, not a list put together here;
  // the token goes along because build has to wait as well.
  const Json observation =
      co_await AgentHostObservation::build(context_.host, context_.container, alive, call.tab);
  co_return QString::fromStdString(observation.dump());
}

QCoro::Task<QString> AutomationTools::saveWorkflow(AgentToolCall call) {
  call.requireRegular();
  const QString name = call.need(QStringLiteral("name"));
  const QString request = call.need(QStringLiteral("request"));
  // Read before the await, since the observed address may change while the store loads and the
  // workflow belongs to the page seen when the call began.
  const QString observed = context_.host.observedUrl();
  const auto store = co_await context_.loadedAutomationStore();
  co_await store->saveRequestWorkflow(name, request, observed);
  co_return QStringLiteral("Saved workflow ") + name +
      QStringLiteral(". It will use fresh page observations when run.");
}

QCoro::Task<QString> AutomationTools::runWorkflow(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  const auto store = co_await context_.loadedAutomationStore();
  AgentToolErrors::ensureAlive(alive);
  const QString name = call.need(QStringLiteral("name"));
  const AutomationRef<AutomationWorkflow> found = store->findWorkflowByName(name);
  if (!found) fail("This workflow is unavailable.");
  // Refuses a call that arrives while another run is suspended in its await. No await stands
  // between this test and the assignment of 1, so two calls cannot both pass.
  if (workflowDepth_ != 0) fail("A workflow cannot run another workflow.");
  const std::shared_ptr<services::BrowserAutomationRunner> runner = ready(services_.workflows);
  // A copy, so a later setServices does not swap the executor of a run in progress.
  const services::BrowserAutomationRunner::StepExecutor executor = services_.executeStep;
  if (!executor) throw foundation::UnsupportedError(AgentToolErrors::kNotAvailable);
  // Raised only after all refusals above, so a refused call leaves the depth at 0.
  workflowDepth_ = 1;
  AutomationRef<AutomationWorkflow> result;
  try {
    result = co_await runner->runWorkflow(found->id, executor);
    AgentToolErrors::ensureAlive(alive);
    // A task stopped during the run ends here with an exception, even if the workflow itself
    // finished.
    context_.host.checkAgentSession(call.session);
  } catch (...) {
    // The exception may come from ensureAlive itself, and then the member is gone with the tools;
    // only a live token allows the write. Without the reset, later workflows would be refused for
    // good.
    if (alive) workflowDepth_ = 0;
    throw;
  }
  workflowDepth_ = 0;
  // Error and invalidated become exceptions, whereas a null result is reported: for a workflow of
  // 5 steps it reads "unavailable, 0/5 steps verified."
  if (result &&
      (result->status == AutomationStatus::error || result->status == AutomationStatus::invalidated)) {
    throw foundation::StateError(result->lastError.value_or(QStringLiteral("The workflow failed.")));
  }
  const QString status =
      result ? services::automationStatusName(result->status) : QStringLiteral("unavailable");
  const qint64 next = result ? result->nextStep : 0;
  // The name and the total come from the record found before the run, the count of verified steps
  // from the result.
  co_return QStringLiteral("Workflow ") + found->name + QStringLiteral(": ") + status + QStringLiteral(", ") +
      QString::number(next) + QLatin1Char('/') + QString::number(found->steps.size()) +
      QStringLiteral(" steps verified.");
}

QCoro::Task<QString> AutomationTools::saveHandoff(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  // Fetched first, so a missing service refuses the call before tabs are read; the copied pointer
  // keeps the host through the capture.
  const std::shared_ptr<HandoffHost> host = ready(services_.handoffs);
  services::AutomationHandoff handoff;
  handoff.tabs = co_await HandoffTabs::capture(host);
  AgentToolErrors::ensureAlive(alive);
  handoff.id = services::newAutomationId();
  handoff.name = call.need(QStringLiteral("name"));
  handoff.createdAt = context_.clock.now();
  // Counted now, because the record is moved into the save before the answer is written.
  const qsizetype count = handoff.tabs.size();
  const auto store = co_await context_.loadedAutomationStore();
  co_await store->saveHandoff(std::move(handoff));
  co_return QStringLiteral("Saved ") + QString::number(count) +
      QStringLiteral(
          " tabs and reading positions locally. Export the handoff from Automations to transfer it "
          "to another device.");
}

QCoro::Task<QString> AutomationTools::openHandoff(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  const auto store = co_await context_.loadedAutomationStore();
  AgentToolErrors::ensureAlive(alive);
  const QString name = call.need(QStringLiteral("name"));
  std::optional<services::AutomationHandoff> chosen;
  // The name must match exactly, and the first match in store order wins; a later hand-off of the
  // same name is not reached.
  for (const AutomationRef<services::AutomationHandoff>& handoff : store->handoffs()) {
    if (handoff->name == name) {
      // Copied out of the shared record, because restore takes its hand-off by move.
      chosen = *handoff;
      break;
    }
  }
  if (!chosen) fail("This handoff is unavailable.");
  const std::shared_ptr<HandoffHost> host = ready(services_.handoffs);
  // Counted before the move below takes the tabs away.
  const qsizetype count = chosen->tabs.size();
  co_await HandoffTabs::restore(host, std::move(*chosen), context_.timers);
  co_return QStringLiteral("Restored ") + QString::number(count) + QStringLiteral(" handoff tabs.");
}

foundation::Time AutomationTools::futureTime(const AgentToolCall& call, const char* refusal) const {
  const foundation::Time due = foundation::Time::parse(call.need(QStringLiteral("when")));
  // A time equal to now is refused as well: at 10:00:00 sharp, 10:00:00 fails and 10:00:01 passes.
  if (due <= context_.clock.now()) fail(refusal);
  return due;
}

QString AutomationTools::localText(const foundation::Time& time) const {
  const foundation::ReadableTime readable = foundation::readableTime(time, context_.clock);
  return readable.date + QStringLiteral(" at ") + readable.timeOfDay;
}

std::optional<QString> AutomationTools::researchStartPage(const AgentToolCall& call) {
  const std::optional<QString> named = call.optional(QStringLiteral("url"));
  // An address named in the call is returned as it stands; only the fallback to the tab goes
  // through the web page test.
  return named ? named : webAddress(call.tab);
}

std::optional<QString> AutomationTools::webAddress(const BrowserTab& tab) {
  // webUri serves only as a test here; the address is returned as the tab holds it.
  if (!NavigationPolicy::webUri(tab.url)) return std::nullopt;
  return tab.url;
}

}  // namespace varnel::browser
