#include "foundation/clock.h"
#include "native_webview_fixture.h"

#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using webview_windows::LoadingState;

// Tells the server the left edge of every press the page got so far, each time it gets one.
const QByteArray kPressReporter = R"html(<html><body style="margin:0;height:100vh"><script>
const seen = [];
addEventListener('mousedown', (e) => {
  seen.push(e.clientX);
  fetch('/pressed?' + seen.join(','));
});
</script></body></html>)html";

constexpr QPoint kEarlyPress(100, 100);
constexpr QPoint kLaterPress(400, 300);

// A tab a page opened comes to the front under the pointer at a time the page chose, and its page can be
// made to take the click the user aimed at the page before: a click right after it showed, or right after
// its first load ended while shown, is kept from its page; one half a second later reaches it.
class OpenedViewHoldTest : public test::NativeWebviewTest {
 protected:
  std::vector<QByteArray> presses() const {
    std::vector<QByteArray> all;
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.path == "/pressed") all.push_back(request.target.mid(9));
    }
    return all;
  }

  // Clicks until the page tells of a press: the engine may take a view's first click for reaching it.
  bool clickUntilPressed(QWebEngineView* view, QPoint at) {
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    return test::runEventsUntil(
        [&] {
          QTest::mouseClick(target, Qt::LeftButton, {}, at);
          return QTest::qWaitFor([&] { return !presses().empty(); }, 300);
        },
        std::chrono::milliseconds(test::kEventWaitMs));
  }

  void load(webview_windows::WebviewController& controller) {
    bool loaded = false;
    auto states = controller.loadingState().listen(
        [&loaded](LoadingState state) { loaded = loaded || state == LoadingState::navigationCompleted; });
    test::runTask(controller.loadUrl(server_.url("/page").toString()));
    ASSERT_TRUE(waitFor([&] { return loaded; }));
  }

  foundation::FakeClock clock_{foundation::Time::fromMicrosecondsSinceEpoch(1'000'000'000)};
  foundation::ClockOverride clockOverride_{clock_};
};

TEST_F(OpenedViewHoldTest, AClickRightAfterAPageOpenedViewShowsOrLoadsIsKeptFromItsPage) {
  struct Case {
    const char* name;
    bool openedByPage;
    bool shownBeforeLoad;
    bool earlyPressReaches;
  };
  server_.route("GET", "/page", test::html(kPressReporter));
  server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
  for (const Case& c :
       {Case{"shown, then its first load ends", true, true, false},
        Case{"loaded, then shown", true, false, false}, Case{"opened by the user", false, true, true}}) {
    SCOPED_TRACE(c.name);
    server_.clearRequests();
    auto controller = createView();
    if (c.openedByPage) test::runTask(controller->holdClicksAsOpened());
    QWebEngineView* view = nullptr;
    if (c.shownBeforeLoad) view = shownView(*controller);
    clock_.advance(600ms);
    load(*controller);
    if (!c.shownBeforeLoad) view = shownView(*controller);

    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    if (c.openedByPage) {
      QTest::mouseClick(target, Qt::LeftButton, {}, kEarlyPress);
      clock_.advance(500ms);
      ASSERT_TRUE(clickUntilPressed(view, kLaterPress));
    } else {
      ASSERT_TRUE(clickUntilPressed(view, kEarlyPress));
    }
    const std::vector<QByteArray> seen = presses();
    EXPECT_EQ(std::any_of(seen.cbegin(), seen.cend(),
                          [](const QByteArray& one) { return one.split(',').contains("100"); }),
              c.earlyPressReaches);
    view->hide();
  }
}

}  // namespace
