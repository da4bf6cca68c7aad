#pragma once

#include "foundation/subscription.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/tab_switcher_rules.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace varnel::browser {

class FilledButton;
class TabSwitcherCard;
class TabSwitcherGrid;

struct TabSwitcherCallbacks {
  // Closes the sheet around the switcher.
  std::function<void()> close;
  // Opens the assistant over the tabs picked for it; runs after the sheet closed.
  std::function<void()> ask;
};

// Every open tab as a card in a grid: click to switch, swipe or the close mark to close, search the open
// tabs, close them all, open a new tab, or pick the tabs the assistant may read before asking it. It
// reads and changes the tabs only through the tab manager, and follows it while open.
class TabSwitcherSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 1100;

  explicit TabSwitcherSheet(TabManagerPtr tabs, QWidget* parent = nullptr);

  void setCallbacks(TabSwitcherCallbacks callbacks) { callbacks_ = std::move(callbacks); }

  bool selecting() const { return selecting_; }
  bool searchOpen() const { return searchOpen_; }
  QString query() const { return query_; }
  int columnCount() const { return columns_; }
  QString headerText() const;
  QList<TabSwitcherCard*> cards() const;
  QAbstractButton* bottomButton() const;
  QLineEdit* searchField() const { return search_; }

  void toggleSearch();
  void toggleSelecting();
  void setQuery(const QString& query);
  // Leaves one new, empty, regular tab.
  void closeAllTabs();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void rebuildHeader();
  void rebuildGrid();
  void rebuildBottom();
  TabSwitcherCard* makeCard(const TabSwitcherCardLook& look, QWidget* parent);
  void pressBottom();

  TabManagerPtr tabs_;
  TabSwitcherCallbacks callbacks_;
  bool selecting_ = false;
  bool searchOpen_ = false;
  QString query_;
  int columns_ = 0;
  QLabel* title_;
  QToolButton* searchButton_;
  QToolButton* selectButton_;
  QToolButton* options_;
  QLineEdit* search_;
  QScrollArea* scroll_;
  TabSwitcherGrid* grid_;
  FilledButton* bottom_;
  foundation::Subscription subscription_;
};

}  // namespace varnel::browser
