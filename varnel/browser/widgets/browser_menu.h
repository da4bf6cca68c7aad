#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace varnel::browser {

class BrowserMenuRow;
class MenuQuickAction;

using MenuAction = std::function<void()>;

// The active tab's flags and the counts beside the library entries: what the menu shows.
struct BrowserMenuShown {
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
  bool operator==(const BrowserMenuShown&) const = default;
};

// What the browser hands its menu: one action per entry (an absent optional one hides or disables its
// entry), and what it shows.
struct BrowserMenuInputs : BrowserMenuShown {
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
};

// What the menu draws from its inputs: the flags and counts, which entries have an action, and whether
// "More tools" is open. Menus of equal looks hold the same widgets.
struct BrowserMenuLook {
  BrowserMenuShown shown;
  bool moreToolsOpen = false;
  // One bit per entry's action, set when it is there.
  std::uint64_t actions = 0;

  static BrowserMenuLook of(const BrowserMenuInputs& inputs, bool moreToolsOpen);
  bool operator==(const BrowserMenuLook&) const = default;
};

// The browser's main menu: the wordmark and a close button, five quick actions (back, forward,
// bookmark, downloads, reload or stop) and a scrolling list of commands ending in the collapsed
// "More tools". It only shows what it is given and calls back; it decides nothing.
class BrowserMenu : public QWidget {
  Q_OBJECT

 public:
  explicit BrowserMenu(QWidget* parent = nullptr);

  // Shows these inputs; "More tools" keeps whether it is open. The entries call the latest inputs' actions,
  // so the widgets are built again only when the look changes: the browser hands new inputs on every change
  // of its tabs, library and account while the menu is open.
  void setInputs(BrowserMenuInputs inputs);
  // The menu as a newly opened one shows it: "More tools" closed, the list scrolled to its top.
  void showAfresh(BrowserMenuInputs inputs);
  const BrowserMenuInputs& inputs() const { return inputs_; }

  // The row or quick action with that label, or null when it is not shown.
  BrowserMenuRow* row(const QString& label) const;
  MenuQuickAction* quickAction(int index) const;
  bool moreToolsOpen() const { return moreToolsOpen_; }
  void setMoreToolsOpen(bool open);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  // The action of the current inputs that member names, or none when they have none.
  MenuAction live(MenuAction BrowserMenuInputs::*member) const;
  void buildHeader(QVBoxLayout* column);
  void buildQuickActions(QVBoxLayout* column);
  void buildList(QVBoxLayout* list);
  void addRule(QVBoxLayout* list);

  BrowserMenuInputs inputs_;
  bool moreToolsOpen_ = false;
  QWidget* body_ = nullptr;
  // The list of the current body, built with it.
  QScrollArea* scroll_ = nullptr;
  QPointer<QCheckBox> desktopSwitch_;
  // The look the widgets were built for; none once colours or fonts changed under them.
  std::optional<BrowserMenuLook> built_;
};

}  // namespace varnel::browser
