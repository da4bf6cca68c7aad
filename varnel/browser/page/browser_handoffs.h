#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::browser {

// The browser page hands some actions to parts of the app that live outside it: the assistant, the
// browsing agent, the browser menu and the tab switcher, the developer tools and the library pages.
// Each hand-off is one small interface; the default of each tells the user the feature is not there
// yet, and the part that brings the feature replaces the default whole.

using ShowMessage = std::function<void(const QString& text)>;

class AssistantEntry {
 public:
  virtual ~AssistantEntry() = default;
  // Opens the assistant where the window has room for it (panel or sheet).
  virtual void openAi() = 0;
  // The assistant sheet of narrow windows.
  virtual void openMobileAi() = 0;
  // Asks the assistant about `text` for the conversation of `tabId`.
  virtual void askAi(const QString& text, const QString& tabId) = 0;
};

class AgentEntry {
 public:
  virtual ~AgentEntry() = default;
  virtual void startBrowserAgent(const QString& prompt, const QString& tabId) = 0;
};

class BrowserMenuEntry {
 public:
  virtual ~BrowserMenuEntry() = default;
  virtual void openMenuSheet() = 0;
  virtual void openTabSwitcher() = 0;
  virtual void openDeveloperTools() = 0;
  virtual void showPrivacyPanel() = 0;
  virtual void bookmarkCurrent() = 0;
};

// The app's own full pages (history, bookmarks, downloads). A page may close with a text (an address
// or a query) that the browser then submits.
enum class InternalPage { history, bookmarks, downloads };

class InternalPagesEntry {
 public:
  virtual ~InternalPagesEntry() = default;
  virtual QCoro::Task<std::optional<QString>> navigateToPage(InternalPage page) = 0;
};

struct BrowserHandoffs {
  std::shared_ptr<AssistantEntry> assistant;
  std::shared_ptr<AgentEntry> agent;
  std::shared_ptr<BrowserMenuEntry> menu;
  std::shared_ptr<InternalPagesEntry> pages;

  // Every hand-off answering with "<Feature> is not available yet." through `show`.
  static BrowserHandoffs unavailable(ShowMessage show);
};

}  // namespace varnel::browser
