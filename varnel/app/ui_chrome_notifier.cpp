/*
 * Publishes changes to the window layout: the operations name the one field they change and pass
 * it to apply().
 */
#include "varnel/app/ui_chrome_notifier.h"

namespace varnel::app {

// Fields left unset in `changes` keep their current value, so toggling the panel leaves its width
// as it was.
UiChromeState UiChromeNotifier::apply(const UiChromeState::Changes& changes) {
  set(state().copyWith(changes));
  return state();
}

UiChromeState UiChromeNotifier::toggleAi() { return apply({.aiPanelOpen = !state().aiPanelOpen}); }

UiChromeState UiChromeNotifier::toggleDevTools() { return apply({.devToolsOpen = !state().devToolsOpen}); }

UiChromeState UiChromeNotifier::setDevToolsTab(int index) { return apply({.devToolsTabIndex = index}); }

UiChromeState UiChromeNotifier::setAiWidth(double width) { return apply({.aiPanelWidth = width}); }

const foundation::Provider<std::shared_ptr<UiChromeNotifier>> uiChromeProvider(
    QStringLiteral("uiChromeProvider"),
    [](foundation::Ref&) { return std::make_shared<UiChromeNotifier>(); });

}  // namespace varnel::app
