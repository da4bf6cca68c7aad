/*
 * Clicks each button of a bottom bar and checks the index its callback gets, along with the
 * button's place, height, tooltip and accessible name.
 */
#include "varnel/browser/widgets/bottom_nav.h"
#include "varnel_design/kit/plain_text.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(BottomNavTest, EachButtonReportsItsIndexWithItsTooltipAndName) {
  QList<int> tapped;
  varnel::browser::VarnelBottomNav nav([&](int index) { tapped.append(index); }, 0);
  nav.resize(400, 64);
  nav.show();
  struct Row {
    const char* name;
    int index;
    const char* tooltip;
    const char* accessible;
  };
  // Rows must stay in the bar's left-to-right order, which the loop checks. Search and AI both
  // report 2, so an index alone does not tell them apart.
  const Row rows[] = {{"bottom-nav-home", 0, "Home", "Home"},
                      {"bottom-nav-search", 2, "Search", "Search"},
                      {"bottom-nav-ai", 2, "AI", "AI"},
                      {"bottom-nav-tabs", 1, "Tabs (0) · Hold for new tab", "0 open tabs"},
                      {"bottom-nav-menu", 3, "Menu", "Menu"}};
  // Below 0, so a first button at x = 0 still passes.
  int left = -1;
  for (const Row& row : rows) {
    auto* button = nav.findChild<QAbstractButton*>(QString::fromUtf8(row.name));
    ASSERT_TRUE(button) << row.name;
    EXPECT_GT(button->x(), left) << "in order, left to right";
    left = button->x();
    EXPECT_GE(button->height(), 56);
    EXPECT_EQ(button->toolTip(), varnel::design::plainToolTip(QString::fromUtf8(row.tooltip)));
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(row.accessible));
    // Emptied per row, so a click that reports twice or not at all fails the comparison.
    tapped.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(tapped, QList<int>{row.index}) << row.name;
  }
}

}  // namespace
