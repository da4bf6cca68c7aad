#pragma once

#include "varnel/browser/widgets/tab_switcher_rules.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace varnel::browser {

class TabSwitcherCard;

// The cards of the tab switcher inside its scroll area. A card is built when it first comes into view and
// kept while its tab looks the same, so a search keystroke, a scroll or a new width only moves, shows and
// hides cards, and opening the switcher over many tabs builds just the ones in sight.
class TabSwitcherGrid : public QWidget {
  Q_OBJECT

 public:
  using CardMaker = std::function<TabSwitcherCard*(const TabSwitcherCardLook& look, QWidget* parent)>;

  // Becomes the scroll area's content.
  TabSwitcherGrid(QScrollArea* scroll, CardMaker makeCard);

  // Shows these cards in this order, "No open tabs" when there is none; the cards of tabs no longer open
  // go.
  void setCards(const QList<BrowserTab>& openTabs, QList<TabSwitcherCardLook> looks, TabSwitcherShape shape);
  // The cards built so far for the tabs shown, in their order.
  QList<TabSwitcherCard*> cards() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void dropStaleCards(const QList<BrowserTab>& openTabs);
  void place();

  QScrollArea* scroll_;
  CardMaker makeCard_;
  QList<TabSwitcherCardLook> looks_;
  TabSwitcherShape shape_;
  QHash<QString, TabSwitcherCard*> built_;
  QLabel* empty_;
};

}  // namespace varnel::browser
