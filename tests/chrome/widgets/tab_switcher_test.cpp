/*
 * Checks the tab switcher on two levels. The first tests call the static rules with plain values:
 * column count, card texts, filtering, look comparison and grid geometry. The others run on a
 * fixture that opens tabs in an app container, puts a sheet over them in a window, and drives it
 * with clicks, typing, drags and scrolling. Results are read back both from the cards and from the
 * tab manager's state, since the sheet acts on that state and redraws from it. Tests let pending
 * events run between an action and a check on the cards, and poll with a timeout where an
 * animation or a stored write must finish.
 */
#include "app_container.h"
#include "event_wait.h"
#include "run_task.h"
#include "varnel/browser/widgets/tab_switcher_card.h"
#include "varnel/browser/widgets/tab_switcher_rules.h"
#include "varnel/browser/widgets/tab_switcher_sheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using varnel::BrowserTab;
using varnel::browser::NewTab;
using varnel::browser::TabManagerState;
using varnel::browser::TabSwitcherCard;
using varnel::browser::TabSwitcherCardLook;
using varnel::browser::TabSwitcherRules;
using varnel::browser::TabSwitcherShape;
using varnel::browser::TabSwitcherSheet;
using varnel::browser::TabUpdate;

// Fields not given here keep their defaults, so the rules tests below get regular tabs that are
// not loading unless they say otherwise.
BrowserTab tabOf(const QString& id, const QString& url, const QString& title) {
  BrowserTab tab;
  tab.tabId = id;
  tab.url = url;
  tab.title = title;
  return tab;
}

// Keeps the order of the looks, so comparing the result with a list of ids checks the order as
// well as the selection.
QStringList idsOf(const QList<TabSwitcherCardLook>& looks) {
  QStringList ids;
  for (const TabSwitcherCardLook& look : looks) ids.append(look.tab.tabId);
  return ids;
}

// 359 and 360 lie on either side of the step from one column to two. 1040 and 2400 both give four,
// so a very wide window gains no fifth column.
TEST(TabSwitcherRulesTest, ColumnsFollowTheWindowWidth) {
  const std::pair<int, int> cases[] = {{300, 1},  {359, 1},  {360, 2}, {600, 2},
                                       {1000, 3}, {1040, 4}, {2400, 4}};
  for (const auto& [width, columns] : cases) EXPECT_EQ(TabSwitcherRules::columns(width), columns) << width;
}

TEST(TabSwitcherRulesTest, CardsNameTheirTabAndHost) {
  BrowserTab privateTab;
  // The address and title are filled in on purpose: the expectations below fail if either of them
  // shows on a private tab's card.
  privateTab.isPrivate = true;
  privateTab.url = QStringLiteral("https://secret.example/");
  privateTab.title = QStringLiteral("Secret");
  BrowserTab empty;
  BrowserTab home;
  home.url = QStringLiteral("varnel://home");
  BrowserTab site;
  site.url = QStringLiteral("https://www.news.example/a");
  site.title = QStringLiteral("Headlines");
  EXPECT_EQ(TabSwitcherRules::cardTitle(privateTab), QStringLiteral("Private tab"));
  EXPECT_EQ(TabSwitcherRules::cardSubtitle(privateTab), QStringLiteral("Not recorded in history"));
  EXPECT_EQ(TabSwitcherRules::cardTitle(empty), QStringLiteral("New Tab"));
  EXPECT_EQ(TabSwitcherRules::cardSubtitle(empty), QStringLiteral("Home"));
  EXPECT_EQ(TabSwitcherRules::cardSubtitle(home), QStringLiteral("home"));
  EXPECT_EQ(TabSwitcherRules::cardTitle(site), QStringLiteral("Headlines"));
  EXPECT_EQ(TabSwitcherRules::cardSubtitle(site), QStringLiteral("news.example"));
  // The host as the address field shows it, only a leading "www." left out.
  site.url = QStringLiteral("http://xn--80ak6aa92e.com/");
  // The encoded name stays in its xn-- form and is not turned into the letters it stands for.
  EXPECT_EQ(TabSwitcherRules::cardSubtitle(site), QStringLiteral("xn--80ak6aa92e.com"));
  site.url = QStringLiteral("https://paypal.www.com/");
  EXPECT_EQ(TabSwitcherRules::cardSubtitle(site), QStringLiteral("paypal.www.com"));
  // Zero has a text of its own in place of a count, and one tab takes the singular.
  EXPECT_EQ(TabSwitcherRules::askLabel(0), QStringLiteral("Select tabs to ask AI"));
  EXPECT_EQ(TabSwitcherRules::askLabel(1), QStringLiteral("\u2726 Ask AI (1 tab)"));
  EXPECT_EQ(TabSwitcherRules::askLabel(2), QStringLiteral("\u2726 Ask AI (2 tabs)"));
}

TEST(TabSwitcherRulesTest, CardsFollowTheStripOrderAndMarkPicksOnlyWhilePicking) {
  TabManagerState state;
  state.tabs = {tabOf("a", "https://news.example/", "Morning NEWS"),
                tabOf("b", "https://shop.example/Cart", "Basket"),
                tabOf("c", "https://other.example/", "Old news"), tabOf("d", "https://x.example/", "X")};
  state.activeTabId = QStringLiteral("c");
  state.contextSelectedTabIds = {QStringLiteral("c"), QStringLiteral("a")};
  // A query matches the title or the address in any case: "NEWS" finds c through its title "Old
  // news" alone, and "cart" finds b through the "Cart" in its address. An empty query keeps every
  // tab, and one without a match gives an empty list.
  const std::pair<QString, QStringList> queries[] = {{"", {"a", "b", "c", "d"}},
                                                     {"NEWS", {"a", "c"}},
                                                     {"cart", {"b"}},
                                                     {"example", {"a", "b", "c", "d"}},
                                                     {"zzz", {}}};
  for (const auto& [query, ids] : queries) {
    EXPECT_EQ(idsOf(TabSwitcherRules::cardLooks(state, query, false)), ids) << query.toStdString();
  }
  // The filter leaves a and c, so index 1 is the active tab c here, whereas in the unfiltered list
  // below index 1 is b.
  const QList<TabSwitcherCardLook> browsing = TabSwitcherRules::cardLooks(state, "news", false);
  EXPECT_FALSE(browsing.at(0).active);
  EXPECT_TRUE(browsing.at(1).active);
  // Outside picking the mark has no value at all, which is distinct from false: a card without a
  // value is not being picked from, one with false is merely unpicked.
  EXPECT_FALSE(browsing.at(1).selectedForAi.has_value());
  const QList<TabSwitcherCardLook> picking = TabSwitcherRules::cardLooks(state, "", true);
  // The marks follow the selected ids by membership: those are listed as c, a, yet the cards keep
  // the strip order a, b, c, d.
  EXPECT_EQ(picking.at(0).selectedForAi, true);
  EXPECT_EQ(picking.at(1).selectedForAi, false);
  EXPECT_EQ(picking.at(2).selectedForAi, true);
}

// Guards both directions of the comparison. A difference that is missed would leave a card out of
// date, while one reported for something the card does not show would count as a change for
// nothing.
TEST(TabSwitcherRulesTest, ACardLooksTheSameOnlyWhileWhatItShowsIsUnchanged) {
  const TabSwitcherCardLook base{tabOf("a", "https://a.example/", "A"), false, std::nullopt};
  EXPECT_TRUE(TabSwitcherRules::sameLook(base, base));
  TabSwitcherCardLook loading = base;
  loading.tab.isLoading = true;
  EXPECT_TRUE(TabSwitcherRules::sameLook(base, loading)) << "the card does not show loading";
  // Each of the six copies differs from the base in exactly one field, so a failure names by its
  // index the field that the comparison overlooks.
  std::vector<TabSwitcherCardLook> changed(6, base);
  changed[0].tab.title = QStringLiteral("B");
  changed[1].tab.url = QStringLiteral("https://b.example/");
  changed[2].tab.isPrivate = true;
  changed[3].active = true;
  // The base has no value here, so this checks that entering picking mode counts as a change even
  // for a tab that is not picked.
  changed[4].selectedForAi = false;
  changed[5].tab.tabId = QStringLiteral("b");
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_FALSE(TabSwitcherRules::sameLook(base, changed[i])) << i;
}

TEST(TabSwitcherRulesTest, CardsSitRowAfterRowAndTheGridHoldsThemAll) {
  // A sheet of 1000 px beside a 15 px scroll bar: three columns share what the margins and gaps leave.
  const TabSwitcherShape shape = TabSwitcherRules::shape(1000, 1000, 15);
  EXPECT_EQ(shape.columns, 3);
  // 32 is both side margins and 28 the two gaps of 14 between three columns: 925 / 3 gives 308
  // after integer division, and the height below becomes 308 / 0.88 = 350.
  EXPECT_EQ(shape.cardWidth, (1000 - 15 - 32 - 28) / 3);
  EXPECT_EQ(shape.cardHeight, static_cast<int>(shape.cardWidth / 0.88));
  EXPECT_EQ(TabSwitcherRules::shape(300, 300, 15).cardWidth, 300 - 15 - 32);
  // The first argument decides the columns and the second the room they share: 2400 gives four
  // columns, but 500 - 15 - 32 - 3 * 14 = 411 leaves just 102 px for each, so the minimum of 120
  // applies.
  EXPECT_EQ(TabSwitcherRules::shape(2400, 500, 15).cardWidth, 120) << "never narrower than 120 px";

  // With 14 px gaps, columns start every 114 px from 16 and rows every 124 px from 8. Index 7 is
  // row 2, column 1: x = 16 + 114 = 130 and y = 8 + 2 * 124 = 256.
  const TabSwitcherShape grid{3, 100, 110};
  const std::pair<qsizetype, QRect> places[] = {
      {0, {16, 8, 100, 110}}, {2, {244, 8, 100, 110}}, {3, {16, 132, 100, 110}}, {7, {130, 256, 100, 110}}};
  for (const auto& [index, rect] : places) EXPECT_EQ(TabSwitcherRules::cardRect(grid, index), rect) << index;
  EXPECT_EQ(TabSwitcherRules::gridSize(grid, 0), QSize(0, 0));
  // The width is that of all three columns even for a single card: 2 * 16 + 3 * 100 + 2 * 14 =
  // 360. The height adds 80 px below the last row.
  EXPECT_EQ(TabSwitcherRules::gridSize(grid, 1), QSize(360, 8 + 110 + 80));
  // Seven cards need three rows, the last one partly filled, so the height is 8 + 330 + 28 + 80 =
  // 446.
  EXPECT_EQ(TabSwitcherRules::gridSize(grid, 7), QSize(360, 8 + 3 * 110 + 2 * 14 + 80));
}

TEST(TabSwitcherRulesTest, TheCardsInSightAreThoseWhoseRowsReachIntoTheView) {
  // Rows of 110 px every 124 px from 8 px down: row r spans [8 + 124 r, 118 + 124 r).
  const TabSwitcherShape grid{3, 100, 110};
  // The view covers the lines from top up to but not including bottom, and the expected pair is
  // likewise half open: the first card and the one after the last.
  struct Case {
    qsizetype count;
    int top;
    int bottom;
    std::pair<qsizetype, qsizetype> cards;
  };
  // An empty range still has a position: a view in the gap gives {3, 3}, one below the grid {10,
  // 10}. Ten cards fill three rows and one place of a fourth, so the view from 300 down starts
  // with row 2, whose lines end at 366, and stops at the count of 10 instead of the full row's 12.
  const Case cases[] = {
      {10, 0, 8, {0, 0}},      // only the margin above the first row
      {10, 0, 9, {0, 3}},      // the first row's top line
      {10, 118, 132, {3, 3}},  // the gap between two rows
      {10, 117, 133, {0, 6}},  // the last line of row 0 and the first of row 1
      {10, 200, 380, {3, 9}},  // rows 1 and 2; row 3 starts on the bottom line
      {10, 300, 9000, {6, 10}}, {10, 5000, 6000, {10, 10}}, {0, 0, 500, {0, 0}}, {10, 50, 50, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TabSwitcherRules::cardsWithin(grid, c.count, c.top, c.bottom), c.cards)
        << c.count << " " << c.top << ".." << c.bottom;
  }
}

// Holds an app container, a window and the sheet under test. A test first opens its tabs, then
// calls show(), and after that may look up cards or drag them; the counters record what the sheet
// reports through its callbacks.
class TabSwitcherTest : public ::testing::Test {
 protected:
  // Ids are handed out as t1, t2 and so on in the order they are asked for. The counter lives in
  // the lambda, so it starts again with each test.
  TabSwitcherTest() : app_([next = 0]() mutable { return QStringLiteral("t%1").arg(++next); }) {}

  // Runs the creation to its end and returns the new tab's id. The new tab also becomes the active
  // one, which several tests rely on when they treat the last opened tab as active.
  QString open(const QString& url, const QString& title, bool isPrivate = false) {
    NewTab tab;
    tab.url = url;
    tab.title = title;
    tab.isPrivate = isPrivate;
    return test::runTask(app_.tabs->createTab(tab));
  }

  // No layout is involved, so the sheet is sized by hand to fill the window. It does not remove an
  // earlier sheet: a test that calls it twice has to delete the old one first.
  TabSwitcherSheet& show(int width = 1000) {
    window_.resize(width, 700);
    sheet_ = new TabSwitcherSheet(app_.tabs, &window_);
    sheet_->setGeometry(0, 0, width, 700);
    // The second callback notes how many closings had been counted when it was called, which lets
    // a test tell the order of the two calls.
    sheet_->setCallbacks({[this] { ++closed_; }, [this] { asked_.append(closed_); }});
    window_.show();
    QApplication::processEvents();
    return *sheet_;
  }

  // Finds the card by its object name and gives null if the tab has no card at present, as for a
  // closed tab or one far out of view. Needs show() to have been called.
  TabSwitcherCard* card(const QString& id) const {
    return sheet_->findChild<TabSwitcherCard*>(QStringLiteral("tab_") + id);
  }

  // Runs several rounds because handling one event can post further ones. It does not wait for
  // time to pass, so an animation or a delayed write needs QTest::qWaitFor instead.
  static void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  // Drags sideways from the middle of the card by a share of its width, to the left if negative:
  // on a card 300 px wide, -0.25 moves from x = 150 to x = 75.
  void drag(TabSwitcherCard* c, double fraction) {
    const QPoint from(c->width() / 2, c->height() / 2);
    const QPoint to = from + QPoint(static_cast<int>(fraction * c->width()), 0);
    QTest::mousePress(c, Qt::LeftButton, {}, from);
    // A move event has no button that changed, hence NoButton, but lists the left one as held
    // down. Without that entry it would describe plain hovering and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), c->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &move);
    QTest::mouseRelease(c, Qt::LeftButton, {}, to);
    settle();
  }

  // Declared before the window, so it is destroyed after it: the sheet, a child of the window,
  // goes while the tab manager it was given still exists.
  test::AppContainer app_;
  QWidget window_;
  // Owned by the window through the Qt parent relation. Null until show() has run.
  TabSwitcherSheet* sheet_ = nullptr;
  int closed_ = 0;
  QList<int> asked_;
};

TEST_F(TabSwitcherTest, ColumnsOfTheSheetFollowItsWindow) {
  open(QString(), QStringLiteral("New Tab"));
  for (const auto& [width, columns] : {std::pair{359, 1}, {600, 2}, {1000, 3}, {1040, 4}}) {
    // On the first pass the pointer is still null and this does nothing; later it removes the
    // previous sheet before show() makes the next.
    delete sheet_;
    EXPECT_EQ(show(width).columnCount(), columns) << width;
  }
}

TEST_F(TabSwitcherTest, SearchFiltersByTitleOrAddressInAnyCaseAndClosingItShowsAllAgain) {
  const QString news = open(QStringLiteral("https://news.example/"), QStringLiteral("Morning NEWS"));
  const QString shop = open(QStringLiteral("https://shop.example/Cart"), QStringLiteral("Basket"));
  open(QStringLiteral("https://other.example/"), QStringLiteral("Other"));
  auto& sheet = show();
  EXPECT_EQ(sheet.headerText(), QStringLiteral("Tabs (3)"));
  sheet.toggleSearch();
  ASSERT_TRUE(sheet.searchField()->isVisible());
  // A widget has keyboard focus only while its window is active, and a test run may not get its
  // window activated, so focus is required just in that case.
  EXPECT_TRUE(sheet.searchField()->hasFocus() || !window_.isActiveWindow());
  QTest::keyClicks(sheet.searchField(), QStringLiteral("news"));
  settle();
  ASSERT_EQ(sheet.cards().size(), 1);
  EXPECT_EQ(sheet.cards().front()->tab().tabId, news);
  sheet.searchField()->setText(QStringLiteral("cart"));
  settle();
  ASSERT_EQ(sheet.cards().size(), 1);
  EXPECT_EQ(sheet.cards().front()->tab().tabId, shop);
  EXPECT_EQ(sheet.headerText(), QStringLiteral("Tabs (3)")) << "the header counts every tab";
  sheet.searchField()->setText(QStringLiteral("nothing like it"));
  settle();
  EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("tab-switcher-empty")));
  // The second toggle closes the search and must clear the query too, otherwise the cards would
  // stay filtered with no field in sight to undo it.
  sheet.toggleSearch();
  settle();
  EXPECT_EQ(sheet.query(), QString());
  EXPECT_EQ(sheet.cards().size(), 3);
}

// Forty tabs in three columns make 14 rows, far more than a window 700 px high can show, so the
// sheet has to add cards as it is scrolled.
TEST_F(TabSwitcherTest, ManyTabsGetTheirCardsAsTheyComeIntoViewInStripOrder) {
  QStringList ids;
  for (int i = 0; i < 40; ++i) {
    ids.append(open(QStringLiteral("https://site%1.example/").arg(i), QStringLiteral("Site %1").arg(i)));
  }
  auto& sheet = show();
  settle();
  auto* scroll = sheet.findChild<QScrollArea*>(QStringLiteral("tab-switcher-grid"));
  ASSERT_TRUE(scroll);
  // Compares the cards that exist with the range the rules give for the current scroll position. A
  // failing ASSERT leaves just this lambda and not the whole test, which is why it returns
  // nothing.
  const auto inSight = [&] {
    QStringList shown;
    for (TabSwitcherCard* c : sheet.cards()) shown.append(c->tab().tabId);
    ASSERT_FALSE(shown.isEmpty());
    const TabSwitcherCard* first = sheet.cards().front();
    // Takes the card size from a real card, as the room left beside the scroll bar depends on the
    // platform's style.
    const TabSwitcherShape shape{sheet.columnCount(), first->width(), first->height()};
    const int top = scroll->verticalScrollBar()->value();
    const auto [from, to] =
        TabSwitcherRules::cardsWithin(shape, ids.size(), top, top + scroll->viewport()->height());
    ASSERT_LT(from, to);
    for (qsizetype i = from; i < to; ++i) {
      const TabSwitcherCard* c = card(ids.at(i));
      ASSERT_TRUE(c && c->isVisible()) << "no card for tab " << i << " in sight";
      EXPECT_EQ(c->geometry(), TabSwitcherRules::cardRect(shape, i)) << i;
    }
    // Whatever is built follows the strip, each card in its tab's place.
    QStringList strip = ids;
    // Dropping the ids without a card leaves the rest in strip order. The comparison then fails on
    // a wrong order and also on a tab that has two cards.
    strip.removeIf([&](const QString& id) { return !shown.contains(id); });
    EXPECT_EQ(shown, strip);
    for (qsizetype i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(sheet.cards().at(i)->geometry(), TabSwitcherRules::cardRect(shape, ids.indexOf(shown.at(i))));
    }
  };
  inSight();
  EXPECT_LT(sheet.cards().size(), ids.size()) << "cards far below wait until they come into view";
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
  settle();
  inSight();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  settle();
  inSight();
  EXPECT_TRUE(card(ids.last()));
}

TEST_F(TabSwitcherTest, SearchMovesTheSameCardsIntoPlaceAndBringsThemBack) {
  QStringList ids;
  for (const char* title : {"Alpha", "Morning news", "Beta", "Gamma", "News at noon", "Delta"}) {
    // The hosts are plain numbers, 0.example to 5.example, so the query below can match by title
    // alone.
    ids.append(open(QStringLiteral("https://%1.example/").arg(ids.size()), QString::fromUtf8(title)));
  }
  auto& sheet = show();
  settle();
  const QList<TabSwitcherCard*> before = sheet.cards();
  ASSERT_EQ(before.size(), 6);
  sheet.setQuery(QStringLiteral("NEWS"));
  settle();
  // Compares pointers: the two matches must be the very widgets from before, moved into the first
  // two places, and not new cards for the same tabs.
  ASSERT_EQ(sheet.cards(), (QList<TabSwitcherCard*>{before.at(1), before.at(4)}));
  EXPECT_EQ(before.at(1)->pos(), QPoint(TabSwitcherRules::kSide, TabSwitcherRules::kTop));
  EXPECT_EQ(before.at(4)->pos(),
            QPoint(TabSwitcherRules::kSide + before.at(4)->width() + TabSwitcherRules::kGap,
                   TabSwitcherRules::kTop));
  for (int hidden : {0, 2, 3, 5}) EXPECT_FALSE(before.at(hidden)->isVisible()) << hidden;
  EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("tab-switcher-empty"))->isVisible());
  sheet.setQuery(QString());
  settle();
  // Again by pointer, so the hidden cards must have been kept through the search and shown again.
  EXPECT_EQ(sheet.cards(), before);
  for (qsizetype i = 0; i < before.size(); ++i) {
    EXPECT_TRUE(before.at(i)->isVisible()) << i;
    const TabSwitcherShape shape{sheet.columnCount(), before.at(i)->width(), before.at(i)->height()};
    EXPECT_EQ(before.at(i)->geometry(), TabSwitcherRules::cardRect(shape, i)) << i;
  }
}

TEST_F(TabSwitcherTest, CardsFollowTheirTabsWhileTheSwitcherIsOpen) {
  const QString a = open(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  const QString b = open(QStringLiteral("https://b.example/"), QStringLiteral("B"));
  const QString c = open(QStringLiteral("https://c.example/"), QStringLiteral("C"));
  auto& sheet = show();
  settle();
  TabUpdate update;
  update.title = QStringLiteral("Renamed");
  app_.tabs->updateTab(a, update);
  // The last opened tab c is active until here, so the switch has to change two cards: a gains the
  // active look and c loses it.
  app_.tabs->switchTab(a);
  settle();
  ASSERT_TRUE(card(a));
  EXPECT_EQ(card(a)->tab().title, QStringLiteral("Renamed"));
  EXPECT_EQ(card(a)->accessibleName(), QStringLiteral("Renamed"));
  EXPECT_TRUE(card(a)->look().active);
  EXPECT_FALSE(card(c)->look().active);
  EXPECT_EQ(sheet.findChildren<TabSwitcherCard*>(QStringLiteral("tab_") + a).size(), 1)
      << "the old card is gone";

  // A tab closed while filtered out does not come back with the query.
  sheet.setQuery(QStringLiteral("c.example"));
  settle();
  // The filter shows c alone at this point, so b is closed while its card is out of sight.
  test::runTask(app_.tabs->closeTab(b));
  settle();
  sheet.setQuery(QString());
  settle();
  EXPECT_FALSE(card(b));
  ASSERT_EQ(sheet.cards().size(), 2);
  EXPECT_EQ(sheet.cards().at(0)->tab().tabId, a);
  EXPECT_EQ(sheet.cards().at(1)->tab().tabId, c);
}

TEST_F(TabSwitcherTest, EveryCardDrawsTheOutlineOfItsOwnTab) {
  const QString plain = open(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  const QString secret = open(QStringLiteral("https://p.example/"), QStringLiteral("P"), true);
  const QString active = open(QStringLiteral("https://b.example/"), QStringLiteral("B"));
  show();
  settle();
  const auto edge = [&](const QString& id) {
    const QImage image = card(id)->grab().toImage();
    // One pixel in from the left edge at half height falls on the outline, away from the rounded
    // corners and the card's content.
    return image.pixelColor(1, image.height() / 2).rgb();
  };
  // Cards of one size share their painted frame: each must still get the one of its own kind.
  EXPECT_EQ(edge(active), QColor(0x57, 0x48, 0xFF).rgb());
  EXPECT_EQ(edge(secret), QColor(0x7C, 0x4D, 0xFF).rgb());
  EXPECT_NE(edge(plain), edge(active));
  EXPECT_NE(edge(plain), edge(secret));
}

TEST_F(TabSwitcherTest, PickingTabsForTheAssistantTogglesMarksWithoutSwitching) {
  const QString a = open(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  const QString b = open(QStringLiteral("https://b.example/"), QStringLiteral("B"));
  // Starts from an empty selection, whatever opening the tabs has put into it, so that the counts
  // on the button come from the clicks below.
  app_.tabs->clearAllContextTabs();
  auto& sheet = show();
  sheet.toggleSelecting();
  settle();
  EXPECT_EQ(sheet.bottomButton()->text(), QStringLiteral("Select tabs to ask AI"));
  EXPECT_FALSE(sheet.bottomButton()->isEnabled());
  QTest::mouseClick(card(a), Qt::LeftButton);
  settle();
  QTest::mouseClick(card(b), Qt::LeftButton);
  settle();
  EXPECT_EQ(app_.tabs->state().activeTabId, b) << "no switch while picking";
  EXPECT_EQ(app_.tabs->state().contextSelectedTabIds, (QStringList{a, b}));
  EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("tab-selection-") + a));
  EXPECT_EQ(sheet.bottomButton()->text(), QStringLiteral("\u2726 Ask AI (2 tabs)"));
  QTest::mouseClick(card(a), Qt::LeftButton);
  settle();
  EXPECT_EQ(sheet.bottomButton()->text(), QStringLiteral("\u2726 Ask AI (1 tab)"));
  QTest::mouseClick(sheet.bottomButton(), Qt::LeftButton);
  // The entry is the number of closings at the moment of asking: 1 means the sheet had already
  // reported its close, 0 would mean the reverse order.
  EXPECT_EQ(asked_, QList<int>{1}) << "the sheet closes before the assistant is asked";
}

TEST_F(TabSwitcherTest, TheCloseButtonSitsAtTheRightEndOfItsCard) {
  const QString a = open(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  show();
  settle();
  const QWidget* close = card(a)->findChild<QWidget*>(QStringLiteral("tab-card-close"));
  ASSERT_TRUE(close);
  // The card takes its size from the grid after it was built: the button follows it there.
  EXPECT_EQ(close->geometry().right() + 1, card(a)->width() - 8);
}

TEST_F(TabSwitcherTest, AClickSwitchesAndClosesAndTheNewTabFollowsTheActivePrivacy) {
  const QString a = open(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  open(QStringLiteral("https://p.example/"), QStringLiteral("P"), true);
  auto& sheet = show();
  QTest::mouseClick(card(a), Qt::LeftButton);
  settle();
  EXPECT_EQ(app_.tabs->state().activeTabId, a);
  EXPECT_EQ(closed_, 1);
  // The close callback merely counts, so the sheet is still there and can be used again, now with
  // the private tab as the active one.
  app_.tabs->switchTab(app_.tabs->state().tabs.last().tabId);
  settle();
  QTest::mouseClick(sheet.bottomButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(app_.tabs->state().tabs.size(), 3);
  // The new tab is itself active and private, because the tab that was active at the click was
  // private.
  EXPECT_TRUE(app_.tabs->state().activeTab()->isPrivate);
  EXPECT_EQ(closed_, 2);
}

// The two drags lie on either side of the limit, 0.18 below it and 0.25 above, and go in opposite
// directions.
TEST_F(TabSwitcherTest, ASwipeClosesOnlyFromTwentyTwoHundredthsOfTheCardWidth) {
  const QString a = open(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  open(QStringLiteral("https://b.example/"), QStringLiteral("B"));
  show();
  drag(card(a), 0.18);
  ASSERT_TRUE(card(a));
  // The card returns by animation, so its offset is polled until it reaches zero.
  EXPECT_TRUE(QTest::qWaitFor([&] { return card(a)->offset() == 0; }, test::kEventWaitMs))
      << "it springs back";
  EXPECT_EQ(app_.tabs->state().tabs.size(), 2);
  drag(card(a), -0.25);
  EXPECT_TRUE(QTest::qWaitFor([&] { return app_.tabs->state().tabs.size() == 1; }, test::kEventWaitMs));
  EXPECT_EQ(app_.tabs->state().indexOf(a), -1);
}

TEST_F(TabSwitcherTest, CloseAllLeavesOneNewRegularTabAndDuplicateKeepsPrivacy) {
  for (int i = 0; i < 4; ++i) open(QStringLiteral("https://x%1.example/").arg(i), QStringLiteral("X"));
  const QString secret = open(QStringLiteral("https://p.example/"), QStringLiteral("Secret"), true);
  auto& sheet = show();
  card(secret)->showOptions(QPoint(10, 10));
  settle();
  auto* options = sheet.findChild<QMenu*>(QStringLiteral("tab-card-options"));
  ASSERT_TRUE(options);
  // The first entry of the menu duplicates the tab; the copy is appended at the end of the strip.
  options->actions().at(0)->trigger();
  settle();
  const BrowserTab copy = app_.tabs->state().tabs.last();
  EXPECT_TRUE(copy.isPrivate);
  EXPECT_EQ(copy.url, QStringLiteral("https://p.example/"));
  // The copy keeps the address but not the title "Secret": it is stored under the neutral name.
  EXPECT_EQ(copy.title, QStringLiteral("Private tab"));

  sheet.closeAllTabs();
  EXPECT_TRUE(QTest::qWaitFor([this] { return app_.tabs->state().tabs.size() == 1; }, test::kEventWaitMs));
  ASSERT_EQ(app_.tabs->state().tabs.size(), 1);
  const BrowserTab left = app_.tabs->state().tabs.front();
  // The remaining tab is a fresh one without an address, not a survivor of the six that were open,
  // and it is regular although private tabs were among them.
  EXPECT_TRUE(left.url.isEmpty());
  EXPECT_FALSE(left.isPrivate);
  EXPECT_EQ(app_.tabs->state().activeTabId, left.tabId);
  settle();
  EXPECT_EQ(sheet.cards().size(), 1);
}

// A slow disk holds up no close: the strip is down to the fresh tab at once, and the list stored once
// the writes are through is that tab alone.
TEST_F(TabSwitcherTest, CloseAllEmptiesTheStripAtOnceWhileTheListIsBeingStored) {
  for (int i = 0; i < 5; ++i) open(QStringLiteral("https://x%1.example/").arg(i), QStringLiteral("X"));
  auto& sheet = show();
  // Set after the tabs were opened, so the delay applies to the writes that closing them causes.
  app_.prefs.setWriteDelay(std::chrono::milliseconds(200));

  sheet.closeAllTabs();
  // Checked straight after the call, without running events, so the strip must have shrunk before
  // closeAllTabs returned.
  ASSERT_EQ(app_.tabs->state().tabs.size(), 1);
  const QString left = app_.tabs->state().tabs.front().tabId;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Loads the stored list afresh on each poll, as it may still hold the old tabs while the
        // delayed writes are under way. Comparing the id makes sure the one entry is the new tab.
        const auto stored = test::runTask(app_.store->loadTabs());
        return stored.size() == 1 && stored.front().tabId == left;
      },
      test::kEventWaitMs));
}

}  // namespace
