#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/app/ui_chrome_state.h"

#include <memory>

namespace varnel::app {

// The browser window's layout: the assistant panel and the developer tools dock. Each operation
// publishes and returns the new state.
class UiChromeNotifier : public foundation::StateHolder<UiChromeState> {
 public:
  UiChromeNotifier() : foundation::StateHolder<UiChromeState>(UiChromeState{}) {}

  UiChromeState toggleAi();
  UiChromeState toggleDevTools();
  UiChromeState setDevToolsTab(int index);
  // Taken as given: the resize handle keeps the width in range.
  UiChromeState setAiWidth(double width);

 private:
  UiChromeState apply(const UiChromeState::Changes& changes);
};

extern const foundation::Provider<std::shared_ptr<UiChromeNotifier>> uiChromeProvider;

}  // namespace varnel::app
