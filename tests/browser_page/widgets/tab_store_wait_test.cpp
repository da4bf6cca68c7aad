#include "browser_page_fixture.h"
#include "event_wait.h"
#include "varnel/browser/widgets/browser_menu.h"
#include "varnel/browser/widgets/browser_menu_row.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/tab_strip.h"
#include "varnel/browser/widgets/toolbar.h"

#include <QAbstractButton>
#include <QApplication>

#include <functional>

namespace {

// What the user does with the tab strip while the disk is slow: a write of the tab list that never
// answers must hold up nothing they see or type.
class TabStoreWaitTest : public test::BrowserPageTest {
 protected:
  VarnelBrowser& startWithWritesHanging() {
    VarnelBrowser& page = start();
    QApplication::setActiveWindow(page_.get());
    test::FakeWebviewHosts::settle();
    app_.prefs.holdWrites();
    return page;
  }
  // The held writes go on before the store goes: the conversations' writes of every store wait in one
  // line, and one that never ends would hold up those of the tests after this one.
  void TearDown() override {
    app_.prefs.releaseWrites();
    test::FakeWebviewHosts::settle();
  }
};

TEST_F(TabStoreWaitTest, EveryWayToOpenABlankTabLeavesTheKeysInItsAddressFieldBeforeTheListIsStored) {
  VarnelBrowser& page = startWithWritesHanging();
  const struct {
    const char* way;
    std::function<void()> open;
  } ways[] = {
      {"Ctrl+T", [this] { key(QKeySequence(Qt::CTRL | Qt::Key_T)); }},
      {"Ctrl+Shift+N", [this] { key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)); }},
      {"the strip's + button", [&page] { page.tabStrip()->newTabButton()->click(); }},
      {"the menu's New tab",
       [&page] {
         page.openMenuSheet();
         test::FakeWebviewHosts::settle();
         QTest::mouseClick(page.menu()->row(QStringLiteral("New tab")), Qt::LeftButton);
       }},
  };
  auto* field = page.toolbar()->field();
  for (const auto& way : ways) {
    const qsizetype before = tabs().state().tabs.size();
    page_->setFocus();
    way.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == before + 1; }, test::kEventWaitMs))
        << way.way;
    EXPECT_EQ(QApplication::focusWidget(), field) << way.way;
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("compost"));
    EXPECT_EQ(field->text(), QStringLiteral("compost")) << way.way;
  }
}

}  // namespace
