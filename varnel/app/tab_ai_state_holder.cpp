#include "varnel/app/tab_ai_state_holder.h"

namespace varnel::app {

TabAiStateHolder::TabAiStateHolder(TabAiNotifier& conversations, QString tabId)
    : foundation::StateHolder<TabAiState>(conversations.stateFor(tabId)) {
  // The subscription ends with this holder, so the listener never outlives it.
  changed_ = conversations.listen(
      [this, tabId = std::move(tabId)](const TabAiSessions& sessions) { set(sessions.value(tabId)); });
}

const foundation::ProviderFamily<std::shared_ptr<TabAiStateHolder>, QString> tabAiStateProvider(
    QStringLiteral("tabAiStateProvider"), [](foundation::Ref& ref, const QString& tabId) {
      return std::make_shared<TabAiStateHolder>(*ref.watch(tabAiProvider), tabId);
    });

}  // namespace varnel::app
