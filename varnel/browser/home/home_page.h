#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/subscription.h"
#include "varnel/browser/home/home_search_box.h"
#include "varnel/browser/home/home_suggestion_rows.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {
class ProviderContainer;
}

namespace varnel::services {
class SpeechService;
}

namespace varnel::browser {

// What the home page hands to the browser page. Every callback takes one text; an empty callback
// makes the action do nothing.
struct HomePageCallbacks {
  // The trimmed text submitted in search mode, or the query of a chosen search suggestion: the page
  // puts it into the omnibox and submits it like an omnibox entry.
  std::function<void(const QString& text)> onSubmit;
  // The URL of a chosen URL suggestion or of a news story: handled like onSubmit.
  std::function<void(const QString& url)> onOpenUrl;
  // The text of a web search the user chose ("Search the web for “…”", "Search the web for it"): searched
  // as it is, whatever it reads as.
  std::function<void(const QString& text)> onSearch;
  // Opens the assistant and, when the text is not blank, asks it that text ("" only opens it).
  std::function<void(const QString& text)> onAskAi;
  // Starts a browsing-agent task with a prompt (the quick actions).
  std::function<void(const QString& prompt)> onStartAgentTask;
  // Shows a short transient message at the bottom of the window (the voice button's note).
  std::function<void(const QString& text)> onShowMessage;
};

class DiscoverCard;
class HomeSuggestionPanel;
struct TabManagerState;
class QuickActionGrid;
class YourWorkCard;
struct HomeQuickAction;

// The screen a tab shows while its address is empty or "varnel://home": the greeting, the search box
// with its suggestions and the Discover news card over the chosen wallpaper. It keeps no records: what
// the user chooses leaves through the callbacks, and the settings it shows come from the container's
// providers. The container must outlive the page.
class HomePage : public QWidget {
  Q_OBJECT

 public:
  // `isPrivate` is the private flag of the tab the page is built for; afterwards the page follows the
  // active tab of the container's tab manager (no active tab counts as not private).
  HomePage(foundation::ProviderContainer& container, HomePageCallbacks callbacks, bool isPrivate,
           QWidget* parent = nullptr);
  ~HomePage() override;

  // The browser's reload command while the page is shown: empties and unfocuses the search field,
  // returns to search mode and fetches the news again, past the cache.
  void reload();
  // Puts the keyboard focus into the search field.
  void focusSearch();

  // Opens the wallpaper picker as a bottom sheet over `window`; it closes itself.
  static void showWallpaperPicker(foundation::ProviderContainer& container, QWidget* window);

  // What the page shows now, for tests and the browser page.
  static constexpr int kWideFrom = 760;
  bool isWide() const { return wide_; }
  bool isPrivate() const { return private_; }
  HomeSearchMode mode() const { return mode_; }
  const QList<HomeSuggestion>& suggestions() const { return suggestions_; }
  // The wallpaper picture behind the page, empty for the plain background.
  QString wallpaperAsset() const;
  double wallpaperOpacity() const;
  QString wordmarkAsset() const;
  QuickActionGrid* quickActions() const { return quickActions_; }
  // The "See more" / "Show less" button of the quick actions.
  QAbstractButton* seeMoreButton() const { return seeMore_; }
  // The agent's task card; absent while the active tab is private.
  YourWorkCard* yourWork() const { return yourWork_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isDark() const;
  void applyLook();
  void fitSections();
  void setPrivate(bool isPrivate);
  void followActiveTab(const TabManagerState& tabs);
  void setSuggestions(QList<HomeSuggestion> rows);
  void updatePanel();
  void chooseMode(HomeSearchMode mode);
  void onValueChanged();
  void onFocusChanged(bool gained);
  void startSuggestions();
  QCoro::Task<void> updateSuggestions();
  bool isCurrent(quint64 request, const QString& tabId) const;
  QString activeTabId() const;
  void selectSuggestion(HomeSuggestion row);
  void submit(const QString& text);
  // Up (-1) or Down (+1) in the field while the panel shows.
  void stepHighlight(int step);
  void searchTheWeb(const QString& text);
  void askAi();
  void voice();
  void unfocusSearch();
  void showDiscover(bool show);
  QWidget* buildQuickActions();
  void setShowAllActions(bool showAll);
  // Asks for the action's detail, then starts the agent task.
  QCoro::Task<void> startAction(HomeQuickAction action);

  foundation::ProviderContainer& container_;
  HomePageCallbacks callbacks_;
  HomeSearchMode mode_ = HomeSearchMode::search;
  QList<HomeSuggestion> suggestions_;
  QTimer debounce_;
  quint64 suggestionRequest_ = 0;
  bool private_ = false;
  // What the user left in the box of a tab while other tabs are shown.
  struct SearchDraft {
    QString text;
    HomeSearchMode mode = HomeSearchMode::search;
  };
  QString shownTabId_;
  QHash<QString, SearchDraft> drafts_;
  bool wide_ = true;
  QString wallpaperId_;
  QImage wallpaper_;
  QLabel* wordmark_;
  QScrollArea* scroll_;
  QWidget* column_;
  QVBoxLayout* columnLayout_;
  QLabel* greeting_;
  HomeSearchBox* searchBox_;
  HomeSuggestionPanel* panel_;
  DiscoverCard* discover_ = nullptr;
  QWidget* tryThese_ = nullptr;
  QuickActionGrid* quickActions_ = nullptr;
  QAbstractButton* seeMore_ = nullptr;
  bool showAllActions_ = false;
  YourWorkCard* yourWork_ = nullptr;
  services::SpeechService* speech_;
  foundation::Subscription privateWatch_;
  foundation::Subscription tabsWatch_;
  foundation::Subscription wallpaperWatch_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::browser
