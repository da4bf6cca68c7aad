/*
 * Checks two ways of reading open tabs through scripts: a watch observes an element of the page as
 * it is rendered, and a hand-off records a tab's scroll position and puts it back. Both tests
 * first open a routed page and wait for its title, because a script run earlier could hit a page
 * that is still loading. Scroll positions are polled, as they may settle some time after the call
 * that sets them.
 */
#include "automation_web_fixture.h"
#include "clobbering_elements.h"
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "foundation/errors.h"
#include "varnel/agent/agent_page.h"
#include "varnel/browser/handoff_tabs.h"
#include "varnel/browser/page/browser_automation_host.h"
#include "varnel/browser/tab_watch_observer.h"

#include <gtest/gtest.h>

namespace test {
namespace {

using varnel::services::AutomationRef;
using varnel::services::AutomationWatch;
using varnel::services::PageObservation;

// A shop page whose visible stock line differs from what its server sends: the watch must see the page
// the user has open. It names elements after what the scripts read of the document and the window.
const QByteArray kShopPage = R"(<html><head><title>Phone</title></head>
<body><div id="stock">Sold out</div><script>document.getElementById('stock').textContent = 'In stock';</script>
)" + kClobberingElements + "</body></html>";

// The body is 6000 pixels tall in a window 760 high, so a scroll to 1500 is within reach and is
// not clamped.
const QByteArray kLong = R"html(<html><head><title>Long read</title></head>
<body style="margin:0"><div style="height:6000px;background:linear-gradient(#fff,#ccc)">Top</div></body></html>)html";

class TabReadsWebTest : public AutomationWebTest {
 protected:
  void SetUp() override {
    AutomationWebTest::SetUp();
    pages_.route("GET", "/shop", FakeReply::text(kShopPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/long", FakeReply::text(kLong, 200, "text/html; charset=utf-8"));
  }

  // The script's answer comes back encoded, so decodeResult turns it into JSON before a number can
  // be taken from it.
  double scrollOf(const QString& tabId) {
    return varnel::agent::AgentPage::decodeResult(
               runTask(live_.page().evaluateJsOnTab(tabId, QStringLiteral("window.scrollY"))))
        .get<double>();
  }
};

TEST_F(TabReadsWebTest, AWatchReadsTheElementTheOpenTabShowsWithoutFetching) {
  auto& browser = open(pages_.url(QStringLiteral("/shop")).toString());
  ASSERT_TRUE(live_.activeShows(QStringLiteral("Phone")));
  AutomationWatch watch;
  watch.id = QStringLiteral("w");
  watch.name = QStringLiteral("Phone");
  watch.url = live_.active().url;
  watch.selector = QStringLiteral("#stock");
  bool fetched = false;
  // The observer gets the open tabs, a way to run scripts in them and a fetch to fall back on. The
  // fetch here only records that it was called and returns an empty observation, so taking that
  // path fails the text check as well.
  const PageObservation seen = runTask(varnel::browser::TabWatchObserver::observe(
      std::make_shared<const AutomationWatch>(watch), live_.tabs().state().tabs,
      [&browser](QString tabId, QString script) {
        return browser.evaluateJsOnTab(std::move(tabId), std::move(script));
      },
      [&fetched](AutomationRef<AutomationWatch>) -> QCoro::Task<PageObservation> {
        fetched = true;
        co_return PageObservation{};
      }));
  EXPECT_FALSE(fetched);
  EXPECT_TRUE(seen.text.contains(QStringLiteral("In stock"))) << seen.text.toStdString();
  EXPECT_FALSE(seen.text.contains(QStringLiteral("Sold out"))) << "the live page, not the server's copy";
}

TEST_F(TabReadsWebTest, AHandoffReopensItsTabsAtTheirReadingPositions) {
  auto& browser = open(pages_.url(QStringLiteral("/long")).toString());
  ASSERT_TRUE(live_.activeShows(QStringLiteral("Long read")));
  const QString first = live_.active().tabId;
  runTask(browser.evaluateJsOnTab(first, QStringLiteral("window.scrollTo(0, 1500)")));
  // The capture below reads the live position, so the test first waits until the page reports
  // exactly 1500.
  ASSERT_TRUE(QTest::qWaitFor([&] { return scrollOf(first) == 1500; }, test::kEventWaitMs));

  auto host = std::make_shared<varnel::browser::BrowserAutomationHost>(browser, live_.container());
  varnel::services::AutomationHandoff handoff;
  handoff.name = QStringLiteral("Reading");
  handoff.tabs = runTask(varnel::browser::HandoffTabs::capture(host));
  ASSERT_EQ(handoff.tabs.size(), 1);
  EXPECT_EQ(handoff.tabs.first().scrollY, 1500);
  EXPECT_EQ(handoff.tabs.first().title, QStringLiteral("Long read"));

  runTask(varnel::browser::HandoffTabs::restore(host, handoff, foundation::async::currentTimerSource()));
  const varnel::BrowserTab reopened = live_.active();
  // A new ID shows that the last check reads a reopened tab, not the first one, which already
  // stood at 1500.
  EXPECT_NE(reopened.tabId, first);
  EXPECT_EQ(reopened.url, handoff.tabs.first().url);
  EXPECT_TRUE(QTest::qWaitFor([&] { return scrollOf(reopened.tabId) == 1500; }, test::kEventWaitMs));
}

}  // namespace
}  // namespace test
