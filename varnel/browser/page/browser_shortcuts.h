#pragma once

#include <functional>

class QWidget;

namespace varnel::browser {

// What the browser page's keys do. Each action decides for itself whether it applies at the moment.
struct BrowserShortcutActions {
  std::function<void()> newTab;
  // Ctrl+Shift+N, the key the menu's "New Incognito tab" names.
  std::function<void()> newPrivateTab;
  std::function<void()> closeTab;
  std::function<void()> restoreClosedTab;
  std::function<void()> developerTools;
  std::function<void()> toggleAssistant;
  std::function<void()> reload;
  std::function<void()> focusAddress;
  std::function<void()> bookmark;
  std::function<void()> find;
  std::function<void()> escape;
  std::function<void()> systemBack;
  std::function<void()> history;
  std::function<void()> bookmarks;
  std::function<void()> downloads;
  std::function<void()> back;
  std::function<void()> forward;
  // One tab on (+1) or back (-1), wrapping round.
  std::function<void(int step)> cycleTab;
  // F6 and Shift+F6: the window's next (+1) or previous (-1) part, the toolbar, the bars, the assistant's
  // panel and the page.
  std::function<void(int step)> cycleParts;
  // Ctrl+1 .. Ctrl+9.
  std::function<void(int digit)> tabAtDigit;
};

// Binds the browser's keys on `page`; they work while the focus is inside it.
void installBrowserShortcuts(QWidget* page, const BrowserShortcutActions& actions);

}  // namespace varnel::browser
