/*
 * Keeps the conversations in one map keyed by tab id and publishes a changed copy of it.
 * Single-tab updates build a new TabAiState and go through put(), which also schedules the delayed
 * save; beginRequest() saves at once. Work done for a request reports back with the id that
 * beginRequest() returned, and accepts() or isRequestCurrent() drops reports whose id is no longer
 * current. persistNow() writes nothing until restore() has run, and storable() turns the live map
 * into what the save function receives.
 */
#include "varnel/app/tab_ai_notifier.h"

#include "foundation/async/spawn.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_store.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/security/privacy_redactor.h"

#include <utility>

namespace varnel::app {

namespace {

// An unfinished agent task shown by the last turn takes the status its request ended with; a stopped
// task's partial answer says that it was not checked to the end.
TabAiState settled(const TabAiState& state, AiTaskStatus target) {
  if (state.turns.isEmpty()) return state;
  const AiTurn& last = state.turns.last();
  if (!last.taskProgress || !last.taskProgress->isUnfinished()) return state;
  AiTurnChanges changes;
  changes.taskProgress = last.taskProgress->copyWith(target);
  const QString prefix = TabAiNotifier::kPartialDraftPrefix + QStringLiteral("\n\n");
  // The prefix is added once, and not to an empty answer: "Draft" becomes the prefix, a blank line
  // and "Draft", while content that already starts with the prefix stays as it is.
  if (target == AiTaskStatus::cancelled && !last.content.isEmpty() && !last.content.startsWith(prefix)) {
    changes.content = prefix + last.content;
  }
  QList<AiTurn> turns = state.turns;
  // The non-const last() detaches this list from the shared one, so `last` still refers to the
  // unchanged turn in the caller's state.
  turns.last() = last.copyWith(changes);
  TabAiStateChanges update;
  update.turns = std::move(turns);
  return state.copyWith(update);
}

// The conversation as it stands if the program ends now: the request still in flight keeps its question
// and what came of its answer, marked as cut off, and a task it shows is settled as failed.
TabAiState interrupted(const TabAiState& state) {
  const TabAiState conversation = settled(state, AiTaskStatus::failed);
  if (conversation.turns.isEmpty() || conversation.turns.last().isUser()) return conversation;
  const AiTurn& answer = conversation.turns.last();
  const QString note = TabAiNotifier::kInterruptedNote;
  TabAiStateChanges changes;
  changes.turns = conversation.turns;
  changes.turns->last() = answer.copyWith(
      {.content = answer.content.isEmpty() ? note : answer.content + QStringLiteral("\n\n") + note});
  return conversation.copyWith(changes);
}

}  // namespace

TabAiNotifier::TabAiNotifier(Save save, foundation::async::TimerSource& timers)
    : foundation::StateHolder<TabAiSessions>(TabAiSessions()),
      save_(std::move(save)),
      saveTimer_(kSaveDelay, timers, kLongestSaveWait) {}

TabAiState TabAiNotifier::stateFor(const std::optional<QString>& tabId) const {
  return tabId ? state().value(*tabId) : TabAiState();
}

bool TabAiNotifier::isRequestCurrent(const QString& tabId, int requestId) const {
  const auto current = currentRequests_.constFind(tabId);
  return !disposed_ && current != currentRequests_.constEnd() && *current == requestId;
}

bool TabAiNotifier::isCancelRequested(const QString& tabId) const { return cancelled_.contains(tabId); }

void TabAiNotifier::setPageContext(const QString& tabId, const QString& title, const QString& url) {
  const TabAiState current = stateFor(tabId);
  if (current.pageTitle == title && current.pageUrl == url) return;
  TabAiStateChanges changes;
  changes.pageTitle = title;
  changes.pageUrl = url;
  put(tabId, current.copyWith(changes));
}

int TabAiNotifier::beginRequest(const QString& tabId, const QString& text, bool carriesPage) {
  // The old request is still current while its handler runs, so what the handler records under the
  // old id is kept; only then does the new id take over.
  runAbortHandler(tabId);
  // One counter serves all tabs, so a tab that is cleared and asked again gets a new id, and a
  // late report of the old request cannot match it.
  const int requestId = ++requestCounter_;
  currentRequests_.insert(tabId, requestId);
  cancelled_.remove(tabId);
  // A task left unfinished by the previous request is settled before the new turns are added,
  // since settled() looks at the last turn only.
  const TabAiState current = settled(stateFor(tabId), AiTaskStatus::cancelled);
  TabAiStateChanges changes;
  changes.turns = current.turns;
  changes.turns->append(AiTurn{AiTurn::kUser, text, {}, std::nullopt, carriesPage});
  // The empty answer is added together with the question because appendAnswer() and
  // updateTaskProgress() write only into a last turn that is not the user's; without it they would
  // change nothing.
  changes.turns->append(AiTurn{AiTurn::kAssistant, QString(), {}, std::nullopt, carriesPage});
  changes.sources = QList<AiSourceRef>();
  changes.phase = AiPhase::readingPage;
  changes.clearError = true;
  put(tabId, current.copyWith(changes));
  flushPersist();
  return requestId;
}

int TabAiNotifier::beginTaskRequest(const QString& tabId, const QString& text, bool researchOnly,
                                    const QString& taskId) {
  const int requestId = beginRequest(tabId, text);
  AiTaskProgress progress;
  progress.taskId = taskId;
  progress.status = AiTaskStatus::planning;
  progress.researchOnly = researchOnly;
  // Needs the new id and the fresh answer turn from beginRequest(): that turn shows no task yet,
  // so any task id is accepted.
  updateTaskProgress(tabId, progress, requestId);
  setPhase(tabId, AiPhase::thinking, requestId);
  return requestId;
}

void TabAiNotifier::setPhase(const QString& tabId, AiPhase phase, std::optional<int> requestId) {
  if (!accepts(tabId, requestId)) return;
  TabAiStateChanges changes;
  changes.phase = phase;
  put(tabId, stateFor(tabId).copyWith(changes));
}

void TabAiNotifier::appendAnswer(const QString& tabId, const QString& text, std::optional<int> requestId) {
  if (!accepts(tabId, requestId)) return;
  const TabAiState current = stateFor(tabId);
  if (current.turns.isEmpty() || current.turns.last().isUser()) return;
  TabAiStateChanges changes;
  changes.turns = current.turns;
  changes.turns->last() = current.turns.last().copyWith({.content = text});
  put(tabId, current.copyWith(changes));
}

void TabAiNotifier::setSources(const QString& tabId, const QList<AiSourceRef>& sources,
                               std::optional<int> requestId) {
  if (!accepts(tabId, requestId)) return;
  const TabAiState current = stateFor(tabId);
  TabAiStateChanges changes;
  changes.sources = sources;
  // The list is kept on the conversation and also on the answer turn, so the answer keeps its own
  // sources when the next beginRequest() empties the conversation's list.
  if (!current.turns.isEmpty() && !current.turns.last().isUser()) {
    changes.turns = current.turns;
    changes.turns->last() = current.turns.last().copyWith({.sources = sources});
  }
  put(tabId, current.copyWith(changes));
}

void TabAiNotifier::updateTaskProgress(const QString& tabId, const AiTaskProgress& progress, int requestId) {
  if (!isRequestCurrent(tabId, requestId)) return;
  const TabAiState current = stateFor(tabId);
  if (current.turns.isEmpty() || current.turns.last().isUser()) return;
  const AiTurn& last = current.turns.last();
  if (last.taskProgress && last.taskProgress->taskId != progress.taskId) return;
  TabAiStateChanges changes;
  changes.turns = current.turns;
  changes.turns->last() = last.copyWith({.taskProgress = progress});
  put(tabId, current.copyWith(changes));
}

void TabAiNotifier::setAbortHandler(const QString& tabId, AbortHandler handler, int requestId) {
  // Work may register only after its request was cancelled or replaced; nothing would call the
  // handler later, so it runs now.
  if (!isRequestCurrent(tabId, requestId)) {
    if (handler) handler();
    return;
  }
  if (handler) {
    abortHandlers_.insert(tabId, std::move(handler));
  } else {
    abortHandlers_.remove(tabId);
  }
}

void TabAiNotifier::finish(const QString& tabId, const TabAiFinish& options) {
  if (!accepts(tabId, options.requestId)) return;
  // The handler is dropped without being run: the request has ended, and a later beginRequest()
  // must not abort it.
  abortHandlers_.remove(tabId);
  cancelled_.remove(tabId);
  // Cancelled is tested first and wins over an error for both status and phase, while an error
  // given with it is still recorded.
  const AiTaskStatus target = options.cancelled ? AiTaskStatus::cancelled
                              : options.error   ? AiTaskStatus::failed
                                                : AiTaskStatus::completed;
  TabAiStateChanges changes;
  changes.phase = options.cancelled ? AiPhase::idle : options.error ? AiPhase::failed : AiPhase::done;
  changes.error = options.error;
  changes.clearError = !options.error;
  put(tabId, settled(stateFor(tabId), target).copyWith(changes));
}

void TabAiNotifier::cancel(const QString& tabId) {
  if (disposed_ || !stateFor(tabId).isBusy()) return;
  // The mark is set and the id forgotten before the handler runs, so the handler sees
  // isCancelRequested() as true and what it reports under the old id is refused.
  cancelled_.insert(tabId);
  currentRequests_.remove(tabId);
  runAbortHandler(tabId);
  TabAiStateChanges changes;
  changes.phase = AiPhase::idle;
  put(tabId, settled(stateFor(tabId), AiTaskStatus::cancelled).copyWith(changes));
}

void TabAiNotifier::clearTab(const QString& tabId) {
  if (disposed_) return;
  currentRequests_.remove(tabId);
  runAbortHandler(tabId);
  cancelled_.remove(tabId);
  // The key stays, with an empty conversation, so a later restore() does not bring the stored one
  // back.
  put(tabId, TabAiState());
}

void TabAiNotifier::removeClosed(const QList<QString>& tabIds) {
  if (disposed_) return;
  TabAiSessions next = state();
  bool removed = false;
  for (const QString& tabId : tabIds) {
    if (!next.contains(tabId)) continue;
    currentRequests_.remove(tabId);
    runAbortHandler(tabId);
    cancelled_.remove(tabId);
    next.remove(tabId);
    removed = true;
  }
  if (!removed) return;
  set(next);
  saveTimer_.call([this] { persistNow(); });
}

void TabAiNotifier::restore(const TabAiSessions& stored) {
  if (disposed_) return;
  // Set before the empty check: with nothing stored, saves must still be let through from here on.
  restored_ = true;
  if (stored.isEmpty()) return;
  TabAiSessions next = state();
  for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
    if (!next.contains(it.key())) next.insert(it.key(), it.value());
  }
  set(next);
}

void TabAiNotifier::flushPersist() {
  if (disposed_) return;
  saveTimer_.cancel();
  persistNow();
}

void TabAiNotifier::dispose() {
  if (disposed_) return;
  // The map is emptied first, so a handler that registers or removes handlers does not change the
  // one being walked.
  const QHash<QString, AbortHandler> handlers = std::exchange(abortHandlers_, {});
  for (const AbortHandler& handler : handlers) handler();
  // Changes are still accepted up to here: what the handlers recorded is in the state, a delayed
  // save they scheduled is dropped, and the last save takes it all. Setting disposed_ earlier
  // would make put() ignore them.
  saveTimer_.cancel();
  persistNow();
  disposed_ = true;
  foundation::StateHolder<TabAiSessions>::dispose();
}

TabAiSessions TabAiNotifier::storable(const TabAiSessions& sessions) {
  TabAiSessions stored;
  for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
    TabAiState conversation = it->isBusy() ? interrupted(*it) : *it;
    // With 45 turns the oldest 5 are left out of the save; the live conversation keeps them.
    QList<AiTurn> turns = conversation.turns.size() > kMaxStoredTurns
                              ? conversation.turns.last(kMaxStoredTurns)
                              : conversation.turns;
    // What the user chose to send as typed shows in the chat as it left, a message as its turn and a reply
    // to a task among the task's updates; what is stored is redacted, as everything else already is.
    for (AiTurn& turn : turns) {
      if (turn.isUser()) turn = turn.copyWith({.content = security::PrivacyRedactor::text(turn.content)});
      if (!turn.taskProgress) continue;
      AiTaskProgress progress = *turn.taskProgress;
      for (QString& update : progress.updates) update = security::PrivacyRedactor::text(update);
      turn = turn.copyWith({.taskProgress = progress});
    }
    TabAiStateChanges changes;
    changes.turns = turns;
    stored.insert(it.key(), conversation.copyWith(changes));
  }
  return stored;
}

void TabAiNotifier::put(const QString& tabId, const TabAiState& conversation) {
  if (disposed_) return;
  TabAiSessions next = state();
  next.insert(tabId, conversation);
  set(next);
  saveTimer_.call([this] { persistNow(); });
}

// Without an id the update is taken unless the notifier is disposed; with id 3 while 4 is current
// it is refused.
bool TabAiNotifier::accepts(const QString& tabId, std::optional<int> requestId) const {
  return !disposed_ && (!requestId || isRequestCurrent(tabId, *requestId));
}

void TabAiNotifier::runAbortHandler(const QString& tabId) {
  // Taken out first: the handler may start or end requests of this tab itself.
  const AbortHandler handler = abortHandlers_.take(tabId);
  if (handler) handler();
}

void TabAiNotifier::persistNow() {
  if (!restored_) return;
  foundation::spawn(save_(storable(state())), QStringLiteral("Saving the assistant conversations"));
}

const foundation::Provider<std::shared_ptr<TabAiNotifier>> tabAiProvider(
    QStringLiteral("tabAiProvider"), [](foundation::Ref& ref) {
      auto store =
          std::make_shared<TabAiStore>(ref.read(localStoreProvider), ref.read(privacySettingsProvider),
                                       ref.read(browser::tabManagerProvider));
      // The save function shares ownership of the store, so the store lives at least as long as
      // the notifier that calls it.
      auto notifier = std::make_shared<TabAiNotifier>(
          [store](TabAiSessions sessions) { return TabAiStore::save(store, std::move(sessions)); });
      // Held here: the container lets its value go before it runs this, and the last save must run.
      ref.onDispose([notifier] { notifier->dispose(); });
      return notifier;
    });

}  // namespace varnel::app
