/*
 * Keeps built cards in a hash by tab id and lays them out over the full height of the grid,
 * building those that reach the visible part. setCards() stores the new looks and shape, drops
 * cards that no longer fit them and then calls place(). Scrolling and resizing call place() alone,
 * which works from the stored looks and shape.
 */
#include "varnel/browser/widgets/tab_switcher_grid.h"

#include "varnel/browser/widgets/tab_switcher_card.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

namespace varnel::browser {

TabSwitcherGrid::TabSwitcherGrid(QScrollArea* scroll, CardMaker makeCard)
    : scroll_(scroll),
      makeCard_(std::move(makeCard)),
      empty_(new QLabel(QStringLiteral("No open tabs"), this)) {
  setObjectName(QStringLiteral("tab-switcher-cards"));
  empty_->setObjectName(QStringLiteral("tab-switcher-empty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->hide();
  // The scroll area becomes the parent and owner of the grid, which is why the constructor takes
  // no parent.
  scroll_->setWidget(this);
  // Cards come into view as the user scrolls or the view grows taller.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TabSwitcherGrid::place);
  // A grid taller than the view keeps its size when the view grows, so its own resizeEvent would
  // miss the change.
  scroll_->viewport()->installEventFilter(this);
}

void TabSwitcherGrid::setCards(const QList<BrowserTab>& openTabs, QList<TabSwitcherCardLook> looks,
                               TabSwitcherShape shape) {
  looks_ = std::move(looks);
  shape_ = shape;
  dropStaleCards(openTabs);
  // The minimum size is what makes the scroll area scroll; it covers all cards, including those
  // not built yet.
  setMinimumSize(TabSwitcherRules::gridSize(shape_, looks_.size()));
  empty_->setVisible(looks_.isEmpty());
  place();
}

QList<TabSwitcherCard*> TabSwitcherGrid::cards() const {
  QList<TabSwitcherCard*> shown;
  for (const TabSwitcherCardLook& look : looks_) {
    if (TabSwitcherCard* card = built_.value(look.tab.tabId)) shown.append(card);
  }
  return shown;
}

bool TabSwitcherGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void TabSwitcherGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  empty_->setGeometry(rect());
  place();
}

// Sorts built cards into three cases. One that is wanted stays if its look is unchanged, one that
// is merely filtered out stays while its tab is open, and the rest go. A changed title therefore
// drops the card, and place() builds a new one when it is in view. The pointers in `wanted` point
// into looks_, which must not change during this call.
void TabSwitcherGrid::dropStaleCards(const QList<BrowserTab>& openTabs) {
  QSet<QString> open;
  open.reserve(openTabs.size());
  for (const BrowserTab& tab : openTabs) open.insert(tab.tabId);
  QHash<QString, const TabSwitcherCardLook*> wanted;
  wanted.reserve(looks_.size());
  for (const TabSwitcherCardLook& look : looks_) wanted.insert(look.tab.tabId, &look);
  for (auto it = built_.begin(); it != built_.end();) {
    const TabSwitcherCardLook* look = wanted.value(it.key());
    // A card filtered out waits, hidden, for the query that shows it again.
    const bool keep = look ? TabSwitcherRules::sameLook(it.value()->look(), *look) : open.contains(it.key());
    if (keep) {
      ++it;
      continue;
    }
    // The card may be inside its own handler: it leaves the grid now and goes on the next turn.
    TabSwitcherCard* stale = it.value();
    stale->hide();
    stale->setParent(nullptr);
    stale->deleteLater();
    it = built_.erase(it);
  }
}

void TabSwitcherGrid::place() {
  const int top = scroll_->verticalScrollBar()->value();
  const auto [first, end] =
      TabSwitcherRules::cardsWithin(shape_, looks_.size(), top, top + scroll_->viewport()->height());
  QSet<QString> shown;
  shown.reserve(looks_.size());
  for (qsizetype i = 0; i < looks_.size(); ++i) {
    const TabSwitcherCardLook& look = looks_.at(i);
    shown.insert(look.tab.tabId);
    TabSwitcherCard* card = built_.value(look.tab.tabId);
    if (!card) {
      // The range limits building alone. Cards that already exist are moved even when out of
      // sight, because the shape may have changed since they were placed.
      if (i < first || i >= end) continue;
      card = makeCard_(look, this);
      built_.insert(look.tab.tabId, card);
    }
    card->setGeometry(TabSwitcherRules::cardRect(shape_, i));
    card->show();
  }
  // Hides the cards that dropStaleCards() kept for open tabs the search leaves out.
  for (auto it = built_.cbegin(); it != built_.cend(); ++it) {
    if (!shown.contains(it.key())) it.value()->hide();
  }
}

}  // namespace varnel::browser
