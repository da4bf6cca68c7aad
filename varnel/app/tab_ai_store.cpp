/*
 * Moves conversations between the notifier's map and the local store's session map, using toMap()
 * on the way out and fromMap() on the way back. save() filters by the privacy setting and the
 * state of the tabs; load() fits answers to the length limit and skips conversations without
 * turns.
 */
#include "varnel/app/tab_ai_store.h"

#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/services/answer_cap.h"

namespace varnel::app {

TabAiStore::TabAiStore(LocalStorePtr store, std::shared_ptr<PrivacySettingsNotifier> privacy,
                       browser::TabManagerPtr tabs)
    : store_(std::move(store)), privacy_(std::move(privacy)), tabs_(std::move(tabs)) {}

QCoro::Task<void> TabAiStore::save(std::shared_ptr<TabAiStore> self, TabAiSessions sessions) {
  if (!self->privacy_->state().rememberAiChats) co_return;
  const browser::TabManagerState& open = self->tabs_->state();
  storage::AiSessionMap stored;
  for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
    // A tab that is no longer open has a negative index and is left out, as is a private one.
    const qsizetype at = open.indexOf(it.key());
    if (at >= 0 && !open.tabs.at(at).isPrivate) stored.insert(it.key(), it->toMap());
  }
  const auto unreadable = self->storedValueChecked_ ? storage::LocalStore::UnreadableSessions::overwrite
                                                    : storage::LocalStore::UnreadableSessions::keepAside;
  co_await self->store_->saveAiSessions(std::move(stored), unreadable);
  // Reached only when the save did not throw, so after a failed one the next save still keeps an
  // unreadable value aside.
  self->storedValueChecked_ = true;
}

QCoro::Task<TabAiSessions> TabAiStore::load(storage::LocalStore& store) {
  const storage::AiSessionMap stored = co_await store.loadAiSessions();
  TabAiSessions sessions;
  for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
    TabAiState conversation = TabAiState::fromMap(*it);
    // An answer stored before answers had a length limit comes back within it, and is laid out and
    // stored again that way.
    for (AiTurn& turn : conversation.turns) {
      if (!turn.isUser()) turn = turn.copyWith({.content = services::AnswerCap::fitted(turn.content)});
    }
    if (!conversation.turns.isEmpty()) sessions.insert(it.key(), std::move(conversation));
  }
  co_return sessions;
}

}  // namespace varnel::app
