#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QWindow>

namespace {

const QColor kFieldColour(0xd0, 0x10, 0x10);
// The field under the dark veil the page's question lays over the page.
const QColor kVeiledFieldColour(0x7d, 0x0a, 0x0a);

// A page scrolled down to a tall field, the only thing in view. Before it, out of sight, is another site's
// frame: the first thing a Tab into the page reaches. Enter in the field puts the page in full screen, and
// "ask" there puts a question. The page and the frame tell the server of every key press, where it landed,
// and where the page is scrolled to.
const QByteArray kFieldPage = R"html(<html><head><title>Field</title>
<style>body{margin:0} #b{display:block;width:100%;height:3000px;border:0;background:#d01010}
:fullscreen #b{background:#1010d0}</style></head>
<body><iframe src="http://localhost:{PORT}/frame" style="position:absolute;left:-200px;top:0;width:100px;height:100px;border:0"></iframe>
<div style="height:1500px"></div><textarea id="b"></textarea><div style="height:3000px"></div>
<script>
const log = (what, text) => fetch('/' + what + '?' + encodeURIComponent(text));
addEventListener('keydown', e => log('key', e.key + '@' + (e.target.id || e.target.tagName)), true);
document.getElementById('b').addEventListener('keydown', e => {
  if (e.key === 'Enter') document.documentElement.requestFullscreen();
  if (e.key === '?') setTimeout(() => log('answer', prompt('Name?', '')), 0);
});
document.addEventListener('fullscreenchange', () => log('full-screen', document.fullscreenElement !== null));
addEventListener('scroll', () => log('scrolled', Math.round(scrollY)));
scrollTo(0, 1500);
log('ready', '');
</script></body></html>)html";

const QByteArray kFramePage = R"html(<html><body style="margin:0;height:3000px">
<script>addEventListener('keydown', e => fetch('http://127.0.0.1:{PORT}/frame-key?' + encodeURIComponent(e.key),
  {mode: 'no-cors'}));</script></body></html>)html";

class KeysBackProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    const QByteArray port = QByteArray::number(server_.url().port());
    const auto page = [&port](QByteArray html) {
      return test::FakeReply::text(html.replace("{PORT}", port), 200, "text/html; charset=utf-8");
    };
    server_.route("GET", "/field", page(kFieldPage));
    server_.route("GET", "/frame", page(kFramePage));
    server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
  }

  // The queries of the requests to `path` so far, in the order they came.
  QStringList queries(const QByteArray& path) const {
    QStringList found;
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.path == path) found.append(QUrl::fromPercentEncoding(request.target.mid(path.size() + 1)));
    }
    return found;
  }

  bool heard(const QByteArray& path, const QString& query) {
    return QTest::qWaitFor([&] { return queries(path).contains(query); }, test::kEventWaitMs);
  }

  // Opens the page with the keys in its field, scrolled to it, and the user's "a" typed there.
  void openTheField() {
    start(server_.url(QStringLiteral("/field")).toString());
    ASSERT_TRUE(heard("/ready", QString()));
    expectShown("#d01010", "the start address");
    click(0.5, 0.6, 1);
    pressKeys(QStringLiteral("a"));
    ASSERT_TRUE(heard("/key", QStringLiteral("a@b"))) << queries("/key").join(u' ').toStdString();
  }

  // The top of the page area: the first row, down the middle of the window, that shows the field in
  // `colour`.
  int pageTop(const QColor& colour = kFieldColour) {
    const QHash<QString, int> at = geometry();
    lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const int x = at.value("X") + at.value("WIDTH") / 2;
    for (int y = at.value("Y"); y < at.value("Y") + at.value("HEIGHT"); ++y) {
      if (test::nearColour(lastShot_.pixelColor(x, y), colour)) return y;
    }
    return -1;
  }

  // The keys typed next reach the field where they were, the page stays where it was scrolled to, and the
  // other site's frame gets none of them.
  void expectTheKeysInTheField(const char* keys, const QString& last) {
    server_.clearRequests();
    pressKeys(QString::fromLatin1(keys));
    EXPECT_TRUE(heard("/key", last)) << "the page's keys: " << queries("/key").join(u' ').toStdString();
    for (const QString& key : queries("/key")) EXPECT_TRUE(key.endsWith(u"@b")) << key.toStdString();
    EXPECT_EQ(queries("/frame-key").join(u' ').toStdString(), "");
    EXPECT_EQ(queries("/scrolled").join(u' ').toStdString(), "");
  }

  test::FakeHttpServer server_;
};

// Leaving Find, by Escape or by the bar's close button, gives the keys back to the field they were in. Keys
// handed on as a Tab would go to the first thing the page has, here another site's frame out of sight.
TEST_F(KeysBackProgramTest, LeavingFindLeavesTheKeysAndTheScrollWhereTheyWere) {
  openTheField();
  const int top = pageTop();
  ASSERT_GE(top, 0) << "no page (screen: " << saveShot(QStringLiteral("field")).toStdString() << ")";

  const struct {
    const char* how;
    std::function<void(int barBottom)> leave;
  } ways[] = {
      {"Escape", [](int) { pressKeys(QStringLiteral("Escape")); }},
      {"the close button",
       [&](int barBottom) {
         const QHash<QString, int> at = geometry();
         // The button is the bar's last, 32 pixels wide, 12 from the window's right edge.
         test::xdotool({QStringLiteral("mousemove"), QString::number(at.value("X") + at.value("WIDTH") - 28),
                        QString::number((top + barBottom) / 2), QStringLiteral("click"),
                        QStringLiteral("1")});
       }},
  };
  for (const auto& [how, leave] : ways) {
    SCOPED_TRACE(how);
    pressKeys(QStringLiteral("ctrl+f"));
    int barBottom = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (barBottom = pageTop()) > top + 10; }, test::kEventWaitMs))
        << "no find bar (screen: " << saveShot(QStringLiteral("find")).toStdString() << ")";
    pressKeys(QStringLiteral("z z"));
    leave(barBottom);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(pageTop() - top) <= 2; }, test::kEventWaitMs))
        << "the find bar stays (screen: " << saveShot(QStringLiteral("find-stays")).toStdString() << ")";
    expectTheKeysInTheField("c d", QStringLiteral("d@b"));
  }
}

// A question the page put keeps the keys through Find: what is typed after leaving Find, and a pause, is the
// answer.
TEST_F(KeysBackProgramTest, LeavingFindGivesTheKeysBackToThePagesQuestion) {
  openTheField();
  const int top = pageTop();
  pressKeys(QStringLiteral("question"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return std::abs(pageTop(kVeiledFieldColour) - top) <= 2; }, test::kEventWaitMs))
      << "no question (screen: " << saveShot(QStringLiteral("question")).toStdString() << ")";
  // The question takes the keys once the user has stopped typing into the page.
  ASSERT_TRUE(questionHasKeys()) << "screen: " << saveShot(QStringLiteral("question-keys")).toStdString();
  pressKeys(QStringLiteral("x"));
  pressKeys(QStringLiteral("ctrl+f"));
  // The find bar pushes the veiled page down while it is there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pageTop(kVeiledFieldColour) > top + 10; }, test::kEventWaitMs))
      << "no find bar (screen: " << saveShot(QStringLiteral("question-find")).toStdString() << ")";
  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return std::abs(pageTop(kVeiledFieldColour) - top) <= 2; }, test::kEventWaitMs))
      << "the find bar stays (screen: " << saveShot(QStringLiteral("question-find-stays")).toStdString()
      << ")";
  // Each key the question takes comes after a pause in the typing elsewhere, Find's Escape too.
  QTest::qWait(1200);
  pressKeys(QStringLiteral("y Return"));
  EXPECT_TRUE(heard("/answer", QStringLiteral("xy")))
      << "the answer: " << queries("/answer").join(u' ').toStdString()
      << " (screen: " << saveShot(QStringLiteral("answer")).toStdString() << ")";
}

// The user comes back to the browser window from a page's full screen, which ends it, and presses Escape
// as they would to leave it: the keys stay in the page's field, where typing goes on. The click that
// brought them back is part of coming back, not a move on that would let the browser take that Escape.
TEST_F(KeysBackProgramTest, EscapeAfterComingBackFromFullScreenLeavesTheKeysInThePage) {
  startWindowManager();
  openTheField();
  const QString browserWindow = windows().first();
  QWindow elsewhere;
  elsewhere.resize(200, 150);

  const struct {
    const char* how;
    std::function<void()> comeBack;
  } ways[] = {
      {"the browser window activated",
       [&] {
         test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), browserWindow});
       }},
      // Another window in front takes the full screen's place on top; the browser window raised above it
      // shows an empty page area, and the user clicks there.
      {"a click on the page area",
       [&] {
         elsewhere.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
         test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                        QString::number(elsewhere.winId())});
         test::xdotool({QStringLiteral("windowraise"), browserWindow});
         const QHash<QString, int> at = geometry();
         test::xdotool({QStringLiteral("mousemove"), QString::number(at.value("X") + at.value("WIDTH") / 2),
                        QString::number(at.value("Y") + at.value("HEIGHT") * 7 / 10), QStringLiteral("click"),
                        QStringLiteral("1")});
       }},
  };
  for (const auto& [how, comeBack] : ways) {
    SCOPED_TRACE(how);
    server_.clearRequests();
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(heard("/full-screen", QStringLiteral("true"))) << "the page did not enter full screen";

    comeBack();
    ASSERT_TRUE(heard("/full-screen", QStringLiteral("false"))) << "the full screen did not end";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return test::xdotool({QStringLiteral("getactivewindow")}) == browserWindow; },
                        test::kEventWaitMs));
    expectShown("#d01010", "the browser window after full screen");
    pressKeys(QStringLiteral("Escape"));
    expectTheKeysInTheField("e f", QStringLiteral("f@b"));
    elsewhere.hide();
  }

  // A click elsewhere after coming back is the user moving on: the Escape after it is the browser's own.
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(heard("/full-screen", QStringLiteral("true"))) << "the page did not enter full screen";
  test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), browserWindow});
  ASSERT_TRUE(heard("/full-screen", QStringLiteral("false"))) << "the full screen did not end";
  expectShown("#d01010", "the browser window after full screen");
  click(0.3, 0.85, 1);
  server_.clearRequests();
  pressKeys(QStringLiteral("Escape g"));
  click(0.5, 0.6, 1);
  pressKeys(QStringLiteral("h"));
  ASSERT_TRUE(heard("/key", QStringLiteral("h@b"))) << queries("/key").join(u' ').toStdString();
  EXPECT_FALSE(queries("/key").contains(QStringLiteral("g@b"))) << "the Escape did not reach the browser";
}

}  // namespace
