#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QColor kFullScreenColour(0x10, 0x10, 0xd0);

// A page that is one box of its colour, which asks for the whole screen when clicked and takes another
// colour there; it tells the server each time it enters or leaves full screen.
const QByteArray kBoxPage = R"html(<html><head><title>Box</title>
<style>#box{height:4000px;background:#10b010} #box:fullscreen{background:#1010d0}</style></head>
<body style="margin:0"><div id="box" onclick="this.requestFullscreen()"></div>
<script>document.addEventListener('fullscreenchange',
  () => fetch('/full-screen?' + (document.fullscreenElement !== null)));</script></body></html>)html";

// A form whose Enter in field A puts the page in full screen; there "x" has the page leave it and "n" has it
// go to another page. It tells the server of every key press and where it landed.
const QByteArray kFormPage = R"html(<html><head><title>Form</title>
<style>body{margin:0;background:#c08010} :fullscreen body{background:#1010d0} #a{width:100%;height:100px}</style></head>
<body><input id="a"><input id="b"><button id="c">C</button>
<script>
document.getElementById('a').addEventListener('keydown', e => {
  if (e.key === 'Enter') document.documentElement.requestFullscreen();
});
addEventListener('keydown', e => {
  fetch('/key?' + encodeURIComponent(e.key) + '@' + (e.target.id || e.target.tagName));
  if (document.fullscreenElement && e.key === 'x') document.exitFullscreen();
  if (document.fullscreenElement && e.key === 'n') location.href = '/after';
}, true);
document.addEventListener('fullscreenchange',
  () => fetch('/full-screen?' + (document.fullscreenElement !== null)));
fetch('/ready');
</script></body></html>)html";

// A long page that tells the server of every key press and where it is scrolled to.
const QByteArray kAfterPage = R"html(<html><head><title>After</title></head>
<body style="margin:0"><div style="height:6000px;background:#10b0b0"></div>
<script>
addEventListener('keydown', e => fetch('/after-key?' + encodeURIComponent(e.key) + '@' + e.target.tagName));
addEventListener('scroll', () => fetch('/scrolled?' + Math.round(scrollY)));
</script></body></html>)html";

// A box that asks for the whole screen again as soon as it has left it, and tells the server how that went.
const QByteArray kReenterPage = R"html(<html><head><title>Again</title>
<style>#box{height:4000px;background:#10b010} #box:fullscreen{background:#1010d0}</style></head>
<body style="margin:0"><div id="box" onclick="this.requestFullscreen()"></div>
<script>
const box = document.getElementById('box');
document.addEventListener('fullscreenchange', () => {
  fetch('/full-screen?' + (document.fullscreenElement !== null));
  if (!document.fullscreenElement)
    box.requestFullscreen().then(() => fetch('/asked-again?entered'), () => fetch('/asked-again?refused'));
});
</script></body></html>)html";

// A box that keeps every key for itself once it has the whole screen, Escape too, and draws a browser of its
// own there, with a bank's address in its address bar.
const QByteArray kKeepingPage = R"html(<html><head><title>Bank</title></head>
<style>#box{height:4000px;background:#10b010} #box:fullscreen{background:#1010d0}
#bar{display:none;position:fixed;top:0;left:0;right:0;height:80px;background:#f0f0f0;font:40px sans-serif}
#box:fullscreen #bar{display:block}</style>
<body style="margin:0"><div id="box" onclick="this.requestFullscreen()"><div id="bar">https://bank.example/signin</div></div>
<script>
addEventListener('keydown', (e) => { e.preventDefault(); e.stopImmediatePropagation(); }, true);
document.addEventListener('fullscreenchange', () => {
  if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(() => {});
  fetch('/full-screen?' + (document.fullscreenElement !== null));
});
</script></body></html>)html";

class FullScreenProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    const auto page = [](const QByteArray& html) {
      return test::FakeReply::text(html, 200, "text/html; charset=utf-8");
    };
    server_.route("GET", "/box", page(kBoxPage));
    server_.route("GET", "/form", page(kFormPage));
    server_.route("GET", "/after", page(kAfterPage));
    server_.route("GET", "/again", page(kReenterPage));
    server_.route("GET", "/keeping", page(kKeepingPage));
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

  // Whether the browser's notice over the page, dark at the top of the screen in the middle, is `shown`
  // within the time.
  bool noticeShown(bool shown) {
    return QTest::qWaitFor(
        [&] {
          lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          // Above its words, in the middle.
          const auto dark = [this](int x) {
            const QColor seen = lastShot_.pixelColor(x, 30);
            return seen.red() < 70 && seen.green() < 70 && seen.blue() < 90;
          };
          const int middle = lastShot_.width() / 2;
          return (dark(middle - 20) && dark(middle + 20)) == shown;
        },
        test::kEventWaitMs);
  }

  // The queries of the requests to `path` so far, in the order they came.
  QStringList queries(const QByteArray& path) const {
    QStringList found;
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.path == path) found.append(QUrl::fromPercentEncoding(request.target.mid(path.size() + 1)));
    }
    return found;
  }

  // Whether the browser window is the one the window manager gives the keyboard to, within the time.
  bool browserWindowActive(const QString& browserWindow) {
    return QTest::qWaitFor(
        [&] { return test::xdotool({QStringLiteral("getactivewindow")}) == browserWindow; },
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

// However full screen ends, the keys stay in the page where the user left them: typing goes on in the
// field it went to before, or the next page takes PgDn. Moving the page between the windows presses no key
// in it, which would move its focus on to the next field or out of the page.
TEST_F(FullScreenProgramTest, LeavingFullScreenLeavesTheKeysWhereTheyWereInThePage) {
  startWindowManager();
  start(server_.url(QStringLiteral("/box")).toString());
  expectShown("#10b010", "the start address");
  const QString browserWindow = windows().first();

  const auto press = [](const char* keys) { return [keys] { pressKeys(QString::fromLatin1(keys)); }; };
  const struct {
    const char* how;
    std::function<void()> leave;
    bool newPage;
  } ways[] = {
      {"Escape in the full-screen window", press("Escape"), false},
      {"the user coming back to the browser window",
       [&] {
         test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), browserWindow});
       },
       false},
      {"the page's own exitFullscreen()", press("x"), false},
      {"the page going to another page", press("n"), true},
      {"the window manager closing the full-screen window", press("alt+F4"), false},
  };
  int tried = 0;
  for (const auto& [how, leave, newPage] : ways) {
    SCOPED_TRACE(how);
    server_.clearRequests();
    typeAddress(server_.url(QStringLiteral("/form?") + QString::number(++tried)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queries("/ready").isEmpty(); }, test::kEventWaitMs));
    expectShown("#c08010", "the form");
    click(0.5, 0.22, 1);
    pressKeys(QStringLiteral("a Return"));
    ASSERT_TRUE(pageSaid(true)) << "the page did not enter full screen";
    ASSERT_TRUE(cornerShows(kFullScreenColour, true))
        << "the page does not cover the screen (screen: " << saveShot(QStringLiteral("form")).toStdString()
        << ")";

    leave();
    ASSERT_TRUE(cornerShows(kFullScreenColour, false))
        << "the full-screen window still covers the screen (screen: "
        << saveShot(QStringLiteral("still-full-screen")).toStdString() << ")";
    ASSERT_TRUE(browserWindowActive(browserWindow)) << "the browser window did not come back";
    expectShown(newPage ? "#10b0b0" : "#c08010", "the browser window after full screen");

    if (newPage) {
      pressKeys(QStringLiteral("Next"));
      EXPECT_TRUE(QTest::qWaitFor([&] { return !queries("/scrolled").isEmpty(); }, test::kEventWaitMs))
          << "PgDn did not scroll the next page; its keys: "
          << queries("/after-key").join(u' ').toStdString();
      EXPECT_EQ(queries("/after-key").join(u' ').toStdString(), "PageDown@BODY");
    } else {
      pressKeys(QStringLiteral("c d"));
      EXPECT_TRUE(QTest::qWaitFor([&] { return queries("/key").contains(QStringLiteral("d@a")); },
                                  test::kEventWaitMs))
          << "the keys did not reach field A; the page's keys: " << queries("/key").join(u' ').toStdString();
      EXPECT_TRUE(queries("/key").contains(QStringLiteral("c@a")))
          << queries("/key").join(u' ').toStdString();
    }
    for (const QString& key : queries("/key"))
      EXPECT_FALSE(key.startsWith(u"Tab@")) << "the page got " << key.toStdString();
  }
}

// A page that asks for full screen again as soon as it has left it is refused, however the user left it:
// leaving it was no user's click or key in the page.
TEST_F(FullScreenProgramTest, APageCannotTakeTheScreenBackWithoutTheUser) {
  startWindowManager();
  start(server_.url(QStringLiteral("/again")).toString());
  expectShown("#10b010", "the start address");
  const QString browserWindow = windows().first();

  const struct {
    const char* how;
    std::function<void()> leave;
  } ways[] = {
      {"Escape in the full-screen window", [] { pressKeys(QStringLiteral("Escape")); }},
      {"the user coming back to the browser window",
       [&] {
         test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), browserWindow});
       }},
  };
  for (const auto& [how, leave] : ways) {
    SCOPED_TRACE(how);
    server_.clearRequests();
    click(0.5, 0.6, 1);
    ASSERT_TRUE(pageSaid(true)) << "the page did not enter full screen";
    ASSERT_TRUE(cornerShows(kFullScreenColour, true)) << "the page does not cover the screen";

    leave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queries("/asked-again").isEmpty(); }, test::kEventWaitMs))
        << "the page did not ask again";
    EXPECT_EQ(queries("/asked-again").join(u' ').toStdString(), "refused");
    EXPECT_TRUE(browserWindowActive(browserWindow));
    EXPECT_TRUE(cornerShows(kFullScreenColour, false))
        << "the page took the screen back (screen: " << saveShot(QStringLiteral("again")).toStdString()
        << ")";
  }
}

// Whatever the page draws on the whole screen, a browser of its own included, the browser tells over it
// whose page it is and that Escape leaves: for a few seconds as the page takes the screen, and again when
// the pointer reaches the top of the screen. Escape leaves though the page keeps every key for itself.
TEST_F(FullScreenProgramTest, TheBrowserTellsOverThePageWhoseItIsAndEscapeLeaves) {
  startWindowManager();
  start(server_.url(QStringLiteral("/keeping")).toString());
  expectShown("#10b010", "the start address");
  const QString browserWindow = windows().first();

  click(0.5, 0.6, 1);
  ASSERT_TRUE(pageSaid(true)) << "the page did not enter full screen";
  ASSERT_TRUE(cornerShows(kFullScreenColour, true)) << "the page does not cover the screen";
  EXPECT_TRUE(noticeShown(true)) << "no notice as the page took the screen (screen: "
                                 << saveShot(QStringLiteral("notice")).toStdString() << ")";
  EXPECT_TRUE(noticeShown(false)) << "the notice stays over the page";

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  test::xdotool({QStringLiteral("mousemove"), QString::number(screen.center().x()), QStringLiteral("300")});
  QTest::qWait(200);
  test::xdotool({QStringLiteral("mousemove"), QString::number(screen.center().x()), QStringLiteral("0")});
  EXPECT_TRUE(noticeShown(true)) << "no notice as the pointer reached the top (screen: "
                                 << saveShot(QStringLiteral("notice-again")).toStdString() << ")";
  test::xdotool({QStringLiteral("mousemove"), QString::number(screen.center().x()), QStringLiteral("300")});

  pressKeys(QStringLiteral("Escape"));
  EXPECT_TRUE(pageSaid(false)) << "Escape did not leave full screen";
  EXPECT_TRUE(cornerShows(kFullScreenColour, false));
  EXPECT_TRUE(browserWindowActive(browserWindow));
}

}  // namespace
