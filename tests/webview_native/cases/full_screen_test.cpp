/*
 * Drives a real web page into full screen and out again, checking both sides of the handover: the
 * Qt windows and the page's own document. A click on the page's button makes it request full
 * screen, which moves its page object from the browser's view into a separate top-level window.
 * Each way of leaving must bring that same page object back, still scriptable. The rounds share
 * one loaded page, so each has to end out of full screen before the next click.
 */
#include "native_webview_fixture.h"

#include "foundation/subscription.h"
#include "plugins/webview/composition/window_composition.h"
#include "plugins/webview/full_screen_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWindow>

#include <functional>
#include <vector>

namespace {

using test::html;
using test::NativeWebviewTest;
using webview_windows::LoadingState;

// Hidden windows are skipped, so nullptr means none is on screen, even if a window object still
// exists.
plugins::webview::FullScreenWindow* fullScreenWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<plugins::webview::FullScreenWindow*>(widget);
        window && window->isVisible()) {
      return window;
    }
  }
  return nullptr;
}

// Escape ends full screen, pressed in the full-screen window; so does coming back to the browser window,
// whose view of the page would otherwise stand empty while its keys are in the address field.
TEST_F(NativeWebviewTest, APageAskingForFullScreenFillsTheScreenUntilEscape) {
  server_.route(
      "GET", "/video",
      html("<html><head><title>Video</title></head><body style='margin:0'>"
           "<button id='b' style='width:800px;height:600px' "
           "onclick='document.documentElement.requestFullscreen()'>full screen</button></body></html>"));
  auto controller = createView();
  QWebEngineView* view = shownView(*controller);
  QWebEnginePage* page = view->page();
  QWidget browser;
  plugins::webview::prepareWindowForWebViews(&browser);
  auto* layout = new QVBoxLayout(&browser);
  auto* address = new QLineEdit(&browser);
  layout->addWidget(address);
  layout->addWidget(view);
  browser.resize(800, 640);
  browser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser, test::kEventWaitMs));
  // Listening starts before the load, so its completion cannot be missed.
  std::vector<LoadingState> states;
  auto loading = controller->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
  test::runTask(controller->loadUrl(server_.url("/video").toString()));
  ASSERT_TRUE(
      waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));
  const auto pageIsFullScreen = [&controller] {
    return test::runTask(controller->executeScript(QStringLiteral("document.fullscreenElement !== null")))
        .get<bool>();
  };

  const struct {
    const char* where;
    // Returns void because ASSERT_TRUE needs that; a failed one leaves only the lambda, and the
    // test goes on to its next wait.
    std::function<void(plugins::webview::FullScreenWindow*)> pressEscape;
  } cases[] = {
      {"in the full-screen window",
       [](plugins::webview::FullScreenWindow* window) {
         // Qt WebEngine takes input through the view's focus proxy, so keys go there when one
         // exists.
         QWidget* keys = window->view()->focusProxy() ? window->view()->focusProxy() : window->view();
         QTest::keyClick(keys, Qt::Key_Escape);
       }},
      {"back in the browser window",
       [&browser, address](plugins::webview::FullScreenWindow*) {
         browser.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&browser, test::kEventWaitMs));
         address->setFocus();
         // Sent to the window rather than to the field, so the key takes the route of a real
         // press, through whatever has focus.
         QTest::keyClick(browser.windowHandle(), Qt::Key_Escape);
       }},
  };
  for (const auto& [where, pressEscape] : cases) {
    SCOPED_TRACE(where);
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    // A real click, since browsers refuse requestFullscreen() without a user gesture. With no body
    // margin, (200, 200) falls inside the 800x600 button.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_TRUE(waitFor([] { return fullScreenWindow() != nullptr; }, 30000));
    auto* window = fullScreenWindow();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(window->view()->page(), page);
    // The document changes asynchronously, so a visible window does not yet prove that
    // fullscreenElement is set.
    ASSERT_TRUE(waitFor(pageIsFullScreen, 30000)) << "the page was told it is on the whole screen";

    pressEscape(window);
    ASSERT_TRUE(waitFor([] { return fullScreenWindow() == nullptr; }, 30000));
    EXPECT_EQ(view->page(), page) << "the page is back in the browser's view";
    EXPECT_TRUE(waitFor([&pageIsFullScreen] { return !pageIsFullScreen(); }, 30000));
    EXPECT_EQ(test::runTask(controller->executeScript(QStringLiteral("document.title"))), "Video");
  }
  // The view goes with its controller, not with this window.
  view->setParent(nullptr);
}

}  // namespace
