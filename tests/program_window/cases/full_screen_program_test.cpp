#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <gtest/gtest.h>

namespace {

const QColor kFullScreenColour(0x10, 0x10, 0xd0);

// A page that is one box of its colour, which asks for the whole screen when clicked and takes another
// colour there; it tells the server each time it enters or leaves full screen.
const QByteArray kBoxPage = R"html(<html><head><title>Box</title>
<style>#box{height:4000px;background:#10b010} #box:fullscreen{background:#1010d0}</style></head>
<body style="margin:0"><div id="box" onclick="this.requestFullscreen()"></div>
<script>document.addEventListener('fullscreenchange',
  () => fetch('/full-screen?' + (document.fullscreenElement !== null)));</script></body></html>)html";

class FullScreenProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    server_.route("GET", "/box", test::FakeReply::text(kBoxPage, 200, "text/html; charset=utf-8"));
    server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
  }

  // Whether the page last told the server that it is in full screen (true) or left it (false).
  bool pageSaid(bool fullScreen) {
    return QTest::qWaitFor(
        [&] {
          for (qsizetype i = server_.requests().size() - 1; i >= 0; --i) {
            const test::FakeRequest& request = server_.requests().at(i);
            if (request.path == "/full-screen")
              return request.target.endsWith(fullScreen ? "?true" : "?false");
          }
          return false;
        },
        test::kEventWaitMs);
  }

  // Whether the screen's corner, outside the browser window, shows the colour within the time.
  bool cornerShows(const QColor& colour, bool wanted) {
    return QTest::qWaitFor(
        [&] {
          lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          const QColor seen = lastShot_.pixelColor(lastShot_.width() - 20, lastShot_.height() - 20);
          return test::nearColour(seen, colour) == wanted;
        },
        test::kEventWaitMs);
  }

  test::FakeHttpServer server_;
};

// The user leaves a page's full screen for the browser window (Alt+Tab or a click, which the window
// manager turns into its activation), then presses Escape there: the page is back in its tab and drawn.
TEST_F(FullScreenProgramTest, ComingBackToTheBrowserWindowEndsFullScreenAndShowsThePage) {
  startWindowManager();
  start(server_.url(QStringLiteral("/box")).toString());
  expectShown("#10b010", "the start address");
  const QString browserWindow = windows().first();

  click(0.5, 0.6, 1);
  ASSERT_TRUE(pageSaid(true)) << "the page did not enter full screen";
  ASSERT_TRUE(cornerShows(kFullScreenColour, true))
      << "the page does not cover the screen (screen: "
      << saveShot(QStringLiteral("full-screen")).toStdString() << ")";

  test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), browserWindow});
  pressKeys(QStringLiteral("Escape"));

  expectShown("#10b010", "the browser window after full screen");
  EXPECT_TRUE(pageSaid(false)) << "the page was not told that full screen ended";
  EXPECT_TRUE(cornerShows(kFullScreenColour, false))
      << "the full-screen window still covers the screen (screen: "
      << saveShot(QStringLiteral("after-full-screen")).toStdString() << ")";
}

}  // namespace
