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
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::BrowserTab;
using varnel::browser::NewTab;
using varnel::browser::TabSwitcherCard;
using varnel::browser::TabSwitcherRules;
using varnel::browser::TabSwitcherSheet;

TEST(TabSwitcherRulesTest, ColumnsFollowTheWindowWidth) {
  const std::pair<int, int> cases[] = {{300, 1},  {359, 1},  {360, 2}, {600, 2},
                                       {1000, 3}, {1040, 4}, {2400, 4}};
  for (const auto& [width, columns] : cases) EXPECT_EQ(TabSwitcherRules::columns(width), columns) << width;
}

TEST(TabSwitcherRulesTest, CardsNameTheirTabAndHost) {
  BrowserTab privateTab;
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
  EXPECT_EQ(TabSwitcherRules::askLabel(0), QStringLiteral("Select tabs to ask AI"));
  EXPECT_EQ(TabSwitcherRules::askLabel(1), QStringLiteral("\u2726 Ask AI (1 tab)"));
  EXPECT_EQ(TabSwitcherRules::askLabel(2), QStringLiteral("\u2726 Ask AI (2 tabs)"));
}

class TabSwitcherTest : public ::testing::Test {
 protected:
  TabSwitcherTest() : app_([next = 0]() mutable { return QStringLiteral("t%1").arg(++next); }) {}

  QString open(const QString& url, const QString& title, bool isPrivate = false) {
    NewTab tab;
    tab.url = url;
    tab.title = title;
    tab.isPrivate = isPrivate;
    return test::runTask(app_.tabs->createTab(tab));
  }

  TabSwitcherSheet& show(int width = 1000) {
    window_.resize(width, 700);
    sheet_ = new TabSwitcherSheet(app_.tabs, &window_);
    sheet_->setGeometry(0, 0, width, 700);
    sheet_->setCallbacks({[this] { ++closed_; }, [this] { asked_.append(closed_); }});
    window_.show();
    QApplication::processEvents();
    return *sheet_;
  }

  TabSwitcherCard* card(const QString& id) const {
    return sheet_->findChild<TabSwitcherCard*>(QStringLiteral("tab_") + id);
  }

  static void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  void drag(TabSwitcherCard* c, double fraction) {
    const QPoint from(c->width() / 2, c->height() / 2);
    const QPoint to = from + QPoint(static_cast<int>(fraction * c->width()), 0);
    QTest::mousePress(c, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), c->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &move);
    QTest::mouseRelease(c, Qt::LeftButton, {}, to);
    settle();
  }

  test::AppContainer app_;
  QWidget window_;
  TabSwitcherSheet* sheet_ = nullptr;
  int closed_ = 0;
  QList<int> asked_;
};

TEST_F(TabSwitcherTest, ColumnsOfTheSheetFollowItsWindow) {
  open(QString(), QStringLiteral("New Tab"));
  for (const auto& [width, columns] : {std::pair{359, 1}, {600, 2}, {1000, 3}, {1040, 4}}) {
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
  sheet.toggleSearch();
  settle();
  EXPECT_EQ(sheet.query(), QString());
  EXPECT_EQ(sheet.cards().size(), 3);
}

TEST_F(TabSwitcherTest, PickingTabsForTheAssistantTogglesMarksWithoutSwitching) {
  const QString a = open(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  const QString b = open(QStringLiteral("https://b.example/"), QStringLiteral("B"));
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
  app_.tabs->switchTab(app_.tabs->state().tabs.last().tabId);
  settle();
  QTest::mouseClick(sheet.bottomButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(app_.tabs->state().tabs.size(), 3);
  EXPECT_TRUE(app_.tabs->state().activeTab()->isPrivate);
  EXPECT_EQ(closed_, 2);
}

TEST_F(TabSwitcherTest, ASwipeClosesOnlyFromTwentyTwoHundredthsOfTheCardWidth) {
  const QString a = open(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  open(QStringLiteral("https://b.example/"), QStringLiteral("B"));
  show();
  drag(card(a), 0.18);
  ASSERT_TRUE(card(a));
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
  options->actions().at(0)->trigger();
  settle();
  const BrowserTab copy = app_.tabs->state().tabs.last();
  EXPECT_TRUE(copy.isPrivate);
  EXPECT_EQ(copy.url, QStringLiteral("https://p.example/"));
  EXPECT_EQ(copy.title, QStringLiteral("Private tab"));

  sheet.closeAllTabs();
  EXPECT_TRUE(QTest::qWaitFor([this] { return app_.tabs->state().tabs.size() == 1; }, test::kEventWaitMs));
  ASSERT_EQ(app_.tabs->state().tabs.size(), 1);
  const BrowserTab left = app_.tabs->state().tabs.front();
  EXPECT_TRUE(left.url.isEmpty());
  EXPECT_FALSE(left.isPrivate);
  EXPECT_EQ(app_.tabs->state().activeTabId, left.tabId);
  settle();
  EXPECT_EQ(sheet.cards().size(), 1);
}

}  // namespace
