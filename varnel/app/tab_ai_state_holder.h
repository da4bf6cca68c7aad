#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "foundation/subscription.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel_core/tab_ai_state.h"

#include <QString>

#include <memory>

namespace varnel::app {

// One tab's conversation as the assistant panel shows it, published again whenever the conversations
// change; the empty conversation for a tab without one.
class TabAiStateHolder : public foundation::StateHolder<TabAiState> {
 public:
  TabAiStateHolder(TabAiNotifier& conversations, QString tabId);

 private:
  foundation::Subscription changed_;
};

extern const foundation::ProviderFamily<std::shared_ptr<TabAiStateHolder>, QString> tabAiStateProvider;

}  // namespace varnel::app
