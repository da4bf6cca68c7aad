/*
 * Sends events that a page raises through fake web view hosts into a real browser window, then
 * compares widget rectangles to see where each resulting bar lands. The fixture turns an event map
 * into a host message and maps a widget into window coordinates, so that bars and page can be
 * compared directly. One test runs a table of cases through the same measure, trigger, wait and
 * compare steps, then checks the loading line, which must leave the page's rectangle alone.
 */
#include "browser_page_fixture.h"

#include "varnel/browser/widgets/download_indicator.h"
#include "varnel/browser/widgets/popup_blocked_bar.h"

#include <QProgressBar>

#include <functional>
#include <vector>

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using test::BrowserPageTest;

// The bars that tell of what a page did stand in the window's column, above the page or below it, and
// take their room from the page: the page keeps its whole area, and no bar lies over any of it. The
// loading line alone lies over the page's top edge.
class PageBarsTest : public BrowserPageTest {
 protected:
  void event(std::int64_t view, EncodableMap value) {
    hosts_.send(view, QStringLiteral("browserEvent"), EncodableValue(std::move(value)));
  }

  // Where `widget` stands in the page's window.
  QRect placeOf(const QWidget* widget) const {
    // The window must be an ancestor of `widget`, as mapTo requires; sharing its coordinates makes
    // rectangles of widgets with different parents comparable.
    return QRect(widget->mapTo(page_.get(), QPoint(0, 0)), widget->size());
  }
};

TEST_F(PageBarsTest, EachBarAPageBringsAboutStandsBesideThePageAndShrinksIt) {
  start();
  // This tab is loaded first and then left in the background, so its later question comes from a
  // tab that isn't showing.
  const std::int64_t asking = browse(QStringLiteral("https://asks.test/"));
  hosts_.load(asking, QStringLiteral("https://asks.test/"), QStringLiteral("Asks"));
  const QString askingTab = active().tabId;
  newTab();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  hosts_.load(view, QStringLiteral("https://a.test/"), QStringLiteral("A"));
  const QString file = downloadsDir_.path() + QStringLiteral("/Downloads/file.zip");

  struct Case {
    const char* name;
    std::function<QWidget*()> show;
    bool above;
  };
  // The cases run in this order in one window, and the lambdas capture the views and the path by
  // reference.
  const std::vector<Case> cases = {
      {"the blocked pop-up bar",
       [&]() -> QWidget* {
         event(view, {{EncodableValue("kind"), EncodableValue("popup")},
                      {EncodableValue("url"), EncodableValue("https://a.test/win")},
                      {EncodableValue("userGesture"), EncodableValue(false)}});
         return page_->popupBar();
       },
       true},
      {"the announcement of a question in another tab",
       [&]() -> QWidget* {
         event(asking, {{EncodableValue("kind"), EncodableValue("pageAsks")},
                        {EncodableValue("url"), EncodableValue("https://asks.test")}});
         return page_->questionBar();
       },
       true},
      {"the download card",
       [&]() -> QWidget* {
         event(view, {{EncodableValue("kind"), EncodableValue("download")},
                      {EncodableValue("id"), EncodableValue("7")},
                      {EncodableValue("path"), EncodableValue(file)},
                      {EncodableValue("url"), EncodableValue("https://a.test/file.zip")},
                      {EncodableValue("mime"), EncodableValue("application/zip")},
                      {EncodableValue("state"), EncodableValue(0)},
                      {EncodableValue("received"), EncodableValue(10)},
                      {EncodableValue("total"), EncodableValue(20)}});
         return page_->downloadIndicator();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeWebviewHosts::settle();
    // Measured anew for each case, so a bar still up from an earlier one is already counted and
    // only the new bar's height is compared.
    const QRect before = placeOf(page_->currentPage());
    QWidget* bar = c.show();
    // Visibility alone isn't enough: the page's rectangle must also have changed, or the
    // comparisons below could read the old layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && placeOf(page_->currentPage()) != before; },
                                test::kEventWaitMs));
    const QRect page = placeOf(page_->currentPage());
    const QRect shown = placeOf(bar);
    EXPECT_FALSE(page.intersects(shown)) << "the bar lies over the page";
    EXPECT_EQ(page.height(), before.height() - shown.height());
    if (c.above) {
      // QRect::bottom() is top + height - 1, hence the 1: a bar with top 80 and height 40 has
      // bottom 119, and the page must start at 120.
      EXPECT_EQ(page.top(), shown.bottom() + 1);
    } else {
      EXPECT_EQ(page.bottom() + 1, shown.top());
    }
  }
  // The question must not have switched tabs, or currentPage() would have measured another page.
  EXPECT_EQ(active().tabId, tabs().state().tabs.last().tabId);
  EXPECT_NE(active().tabId, askingTab);

  // A load shows its line over the page's top edge, which stays where it is and takes the presses there.
  const QRect steady = placeOf(page_->currentPage());
  hosts_.send(view, QStringLiteral("loadingStateChanged"), EncodableValue(1));
  auto* line = page_->findChild<QProgressBar*>(QStringLiteral("page-loading-line"));
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible(); }, test::kEventWaitMs));
  EXPECT_EQ(placeOf(line).top(), steady.top());
  EXPECT_EQ(placeOf(page_->currentPage()), steady);
  // childAt() passes over widgets that are transparent to the mouse, so a press at the line's
  // centre must find the page or a widget inside it.
  const QWidget* pressed = page_->childAt(placeOf(line).center());
  EXPECT_TRUE(pressed == page_->currentPage() || page_->currentPage()->isAncestorOf(pressed))
      << (pressed ? pressed->metaObject()->className() : "nothing");
}

}  // namespace
