#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace varnel::browser {

class BrowserMenuRow;
class MenuQuickAction;

using MenuAction = std::function<void()>;

// What the browser hands its menu: one action per entry (an absent optional one hides or disables its
// entry), the active tab's flags and the counts beside the library entries.
struct BrowserMenuInputs {
  MenuAction onBack;
  MenuAction onForward;
  MenuAction onReload;
  MenuAction onStop;
  MenuAction onHome;
  MenuAction onBookmarks;
  MenuAction onHistory;
  MenuAction onDownloads;
  MenuAction onReadingList;
  MenuAction onScreenshot;
  MenuAction onSaveAsPdf;
  MenuAction onFindInPage;
  MenuAction onTranslate;
  MenuAction onAskAssistant;
  MenuAction onExtensions;
  // Keeps the menu open; the browser rebuilds it once the switch is done.
  MenuAction onToggleDesktopSite;
  MenuAction onSettings;
  MenuAction onExit;
  MenuAction onAccount;
  MenuAction onClose;
  MenuAction onTabs;
  MenuAction onToggleBookmark;
  MenuAction onAddToGroup;
  MenuAction onSignIn;
  MenuAction onNewTab;
  MenuAction onNewIncognitoTab;
  MenuAction onShare;
  MenuAction onOpenExternal;
  MenuAction onDeveloperTools;
  MenuAction onPasswords;
  MenuAction onScheduledResearch;
  MenuAction onHelp;
  MenuAction onCustomizeWallpaper;
  bool desktopSite = false;
  bool isBookmarked = false;
  bool hasWebPage = false;
  bool isLoading = false;
  std::optional<int> bookmarkCount;
  std::optional<int> historyCount;
  int downloadCount = 0;
  std::optional<int> readingListCount;
  // What the menu watches itself.
  bool canGoBack = false;
  bool canGoForward = false;
  int tabCount = 0;
  bool signedIn = false;
  // Keyboard hints, a desktop matter, give way to text enlarged past 18/14.
  bool showHints = true;
};

// The browser's main menu: the wordmark and a close button, five quick actions (back, forward,
// bookmark, downloads, reload or stop) and a scrolling list of commands ending in the collapsed
// "More tools". It only shows what it is given and calls back; it decides nothing.
class BrowserMenu : public QWidget {
  Q_OBJECT

 public:
  explicit BrowserMenu(QWidget* parent = nullptr);

  // Builds the menu afresh; "More tools" keeps whether it is open.
  void setInputs(BrowserMenuInputs inputs);
  const BrowserMenuInputs& inputs() const { return inputs_; }

  // The row or quick action with that label, or null when it is not shown.
  BrowserMenuRow* row(const QString& label) const;
  MenuQuickAction* quickAction(int index) const;
  bool moreToolsOpen() const { return moreToolsOpen_; }
  void setMoreToolsOpen(bool open);

 private:
  void rebuild();
  void buildHeader(QVBoxLayout* column);
  void buildQuickActions(QVBoxLayout* column);
  void buildList(QVBoxLayout* list);
  void addRule(QVBoxLayout* list);

  BrowserMenuInputs inputs_;
  bool moreToolsOpen_ = false;
  QWidget* body_ = nullptr;
};

}  // namespace varnel::browser
