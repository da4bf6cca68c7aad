#include "page_server_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <utility>

namespace {

const QColor kUpper(QStringLiteral("#e0a0e0"));
const QColor kLower(QStringLiteral("#a0a0e0"));

// A page with a band at its top edge and a bar fixed to its bottom edge. It tells the server of every press
// on it: on a band by the band's name, elsewhere as "page". When the server says so, it opens a window of its
// own or starts a download.
const QByteArray kBandsPage =
    R"html(<html><head><title>Bands</title></head><body style="margin:0;background:#ffffff">
<a id="upper" href="#" style="position:absolute;top:0;left:0;width:100%;height:24px;background:#e0a0e0"></a>
<button id="lower" style="position:fixed;bottom:0;left:0;width:100%;height:30px;background:#a0a0e0;border:0"></button>
<script>
let presses = 0;
addEventListener('mousedown', (e) => {
  e.preventDefault();
  navigator.sendBeacon('/clicked?' + (e.target.id || 'page') + '-' + (++presses));
});
const done = new Set();
setInterval(async () => {
  const what = await (await fetch('/what')).text();
  if (done.has(what)) return;
  done.add(what);
  if (what === 'popup') window.open('/elsewhere');
  if (what === 'download') {
    const link = document.createElement('a');
    link.href = '/file';
    link.download = 'f.bin';
    document.body.appendChild(link);
    link.click();
  }
}, 100);
</script></body></html>)html";

// A page that asks once the server says so, and tells it the answer. Its polls overlap while the server is
// slow to answer, and more than one may hear "ask": only the first asks, or the page would ask again as soon
// as it is answered, and every page would wait once more.
const QByteArray kAskingPage = R"html(<html><head><title>Asker</title></head><body><script>
let asked = false;
const poll = setInterval(async () => {
  if (await (await fetch('/what')).text() !== 'ask' || asked) return;
  asked = true;
  clearInterval(poll);
  fetch('/answered?' + confirm('Still there?'));
}, 100);
</script></body></html>)html";

// Where the page's bands show in the window's middle column, in rows from the window's top.
struct Bands {
  int upperTop = -1;
  int upperBottom = -1;
  int lowerTop = -1;
  int lowerBottom = -1;

  bool seen() const { return upperTop >= 0 && lowerTop >= 0; }
  bool operator==(const Bands&) const = default;
};

// The page keeps its whole area whatever the browser tells of: the blocked pop-up bar and the announcement
// of a question in another tab stand above it and the download card below it, so the band at its top edge
// and the bar at its bottom edge stay in view and take clicks, and the page shrinks instead. A click that
// reaches the page just after a bar moved it is not delivered; clicks a moment later are.
class PageAreaProgramTest : public test::PageServerTest {
 protected:
  void SetUp() override {
    PageServerTest::SetUp();
    server_.route("GET", "/what", [this](const test::FakeRequest&) { return test::FakeReply::text(what_); });
    server_.route("GET", "/page", test::FakeReply::text(kBandsPage, 200, "text/html"));
    server_.route("GET", "/ask", test::FakeReply::text(kAskingPage, 200, "text/html"));
    server_.route("GET", "/elsewhere",
                  test::FakeReply::text("<html><body>Elsewhere</body></html>", 200, "text/html"));
    // A download that runs as long as the test: its card stays. Its length is told, so the card's progress
    // line stands at half: a line of unknown length moves sixty times a second, and on the pass that
    // composes the window through OpenGL, drawn on this machine's processor, each move takes from the
    // pages the time they need to answer within the test's waits.
    test::FakeReply file = test::FakeReply::text(QByteArray(2000, 'x'), 200, "application/octet-stream");
    file.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"f.bin\"")});
    file.declaredLength = 4000;
    file.stallAfterBody = true;
    server_.route("GET", "/file", file);
  }

  Bands bands() { return bands(geometry()); }

  // The bands in `window`, the window's place on the screen. Asking for the place takes three runs of
  // xdotool, far longer than a look at the screen on a busy machine.
  Bands bands(const QHash<QString, int>& window) {
    Bands found;
    if (window.isEmpty()) return found;
    lastShot_ = QGuiApplication::primaryScreen()
                    ->grabWindow(0, window.value("X") + window.value("WIDTH") / 2, window.value("Y"), 1,
                                 window.value("HEIGHT"))
                    .toImage();
    for (int y = 0; y < lastShot_.height(); ++y) {
      const QColor seen = lastShot_.pixelColor(0, y);
      if (test::nearColour(seen, kUpper)) {
        if (found.upperTop < 0) found.upperTop = y;
        found.upperBottom = y;
      } else if (test::nearColour(seen, kLower)) {
        if (found.lowerTop < 0) found.lowerTop = y;
        found.lowerBottom = y;
      }
    }
    return found;
  }

  // The whole screen now, saved for a failure's message; answers where.
  QString screenShot(const QString& name) {
    lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return saveShot(name);
  }

  // The bands once the page is drawn as it now lies: the same on two looks `apart` from each other.
  std::optional<Bands> settled(std::chrono::milliseconds apart = std::chrono::milliseconds(100)) {
    Bands last;
    Bands now;
    const bool steady = QTest::qWaitFor(
        [&] {
          last = std::exchange(now, bands());
          QTest::qWait(static_cast<int>(apart.count()));
          return now.seen() && now == last;
        },
        test::kEventWaitMs);
    return steady ? std::optional(now) : std::nullopt;
  }

  void clickAt(int x, int y) {
    const QHash<QString, int> window = geometry();
    test::xdotool({QStringLiteral("mousemove"), QString::number(window.value("X") + x),
                   QString::number(window.value("Y") + y), QStringLiteral("click"), QStringLiteral("1")});
  }

  // Clicks the band whose rows are `top` to `bottom`, and waits for the page to tell of it.
  void clickBand(const char* name, int top, int bottom) {
    const qsizetype before = clicks(name);
    clickAt(geometry().value("WIDTH") / 2, (top + bottom) / 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks(name) == before + 1; }, test::kEventWaitMs))
        << name << " took no click: " << clicked();
  }

  // How many presses on `name` the page told of.
  qsizetype clicks(const char* name) const {
    qsizetype count = 0;
    for (const test::FakeRequest& request : server_.requests()) {
      count += request.path == "/clicked" && request.target.startsWith("/clicked?" + QByteArray(name) + '-');
    }
    return count;
  }

  // The presses the page told of, in order.
  std::string clicked() const {
    QByteArrayList told;
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.path == "/clicked") told.append(request.target.mid(9));
    }
    return told.join(' ').toStdString();
  }

  QByteArray what_;
};

TEST_F(PageAreaProgramTest, EachBarStandsBesideThePageAndAClickJustAfterItMovedThePageIsNotDelivered) {
  startWindowManager();
  start(at("/ask", QStringLiteral("localhost")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/what").has_value(); }, test::kEventWaitMs));
  keys(QStringLiteral("ctrl+t"));
  QTest::qWait(300);
  typeAddress(QUrl(at("/page")));
  std::optional<Bands> shown = settled();
  ASSERT_TRUE(shown) << "screen: " << screenShot(QStringLiteral("bands")).toStdString();
  Bands before = *shown;
  const int popupBarAt = before.upperTop;
  int popupBarHeight = 0;

  struct Case {
    const char* name;
    QByteArray what;
    bool above;
  };
  for (const Case& c :
       {Case{"the blocked pop-up bar", "popup", true}, Case{"the download card", "download", false},
        Case{"the announcement of a question in another tab", "ask", true}}) {
    SCOPED_TRACE(c.name);
    shown = settled();
    ASSERT_TRUE(shown);
    before = *shown;
    // The pointer rests on the page, between the bands.
    const QHash<QString, int> window = geometry();
    test::xdotool({QStringLiteral("mousemove"),
                   QString::number(window.value("X") + window.value("WIDTH") / 2),
                   QString::number(window.value("Y") + (before.upperBottom + before.lowerTop) / 2)});
    what_ = c.what;
    // Each look until the page moved is a look at the screen only, so that the click below comes just after
    // it moved on a busy machine too, not a look's three runs of xdotool later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bands(window) != before; }, test::kEventWaitMs))
        << "nothing was shown (screen: " << screenShot(QStringLiteral("told")).toStdString() << ")";
    // The click the user was making as the page moved.
    test::xdotool({QStringLiteral("click"), QStringLiteral("1")});
    shown = settled();
    ASSERT_TRUE(shown);
    Bands after = *shown;

    EXPECT_EQ(after.upperBottom - after.upperTop, before.upperBottom - before.upperTop)
        << "the band at the page's top edge is covered";
    // While a page asks no page is drawn anew, as every page waits for the answer: the page in front shows
    // the frame it had, cut at the bottom, until the question is answered.
    const bool drawn = c.what != "ask";
    if (drawn) {
      EXPECT_EQ(after.lowerBottom - after.lowerTop, before.lowerBottom - before.lowerTop)
          << "the bar at the page's bottom edge is covered";
    }
    if (c.above) {
      EXPECT_GT(after.upperTop, before.upperTop)
          << "screen: " << screenShot(QStringLiteral("above")).toStdString();
      if (drawn) {
        EXPECT_EQ(after.lowerBottom, before.lowerBottom);
      }
    } else {
      EXPECT_EQ(after.upperTop, before.upperTop);
      EXPECT_LT(after.lowerBottom, before.lowerBottom)
          << "screen: " << screenShot(QStringLiteral("below")).toStdString();
    }
    if (c.what == "popup") popupBarHeight = after.upperTop - before.upperTop;

    if (c.what == "ask") {
      // Pages wait while a page asks: the question is answered, and its tab left again, before clicking on.
      keys(QStringLiteral("ctrl+1"));
      ASSERT_TRUE(questionHasKeys()) << "screen: " << saveShot(QStringLiteral("asking")).toStdString();
      pressKeys(QStringLiteral("Escape"));
      ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs));
      keys(QStringLiteral("ctrl+2"));
    }
    // A moment on, both edges of the page take clicks where they now are.
    shown = settled(std::chrono::milliseconds(700));
    ASSERT_TRUE(shown);
    clickBand("upper", shown->upperTop, shown->upperBottom);
    clickBand("lower", shown->lowerTop, shown->lowerBottom);
  }
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(clicks("page"), 0) << "a click reached the page as a bar moved it: " << clicked();

  // "Always show" asks, over the page, whether to allow the site always; confirmed, the pop-up the page
  // tried opens, and the site keeps the permission.
  ASSERT_GT(popupBarHeight, 0);
  clickAt(geometry().value("WIDTH") - 132, popupBarAt + popupBarHeight / 2);
  // Its "Always allow" stands right of "Cancel", filled as its default, low in the window, once the question
  // has slid into place.
  const QColor filled(0x57, 0x48, 0xff);
  const std::optional<QPoint> alwaysAllow = ProgramWindowTest::settled(
      [&] {
        const std::optional<QPoint> cancel = filledIn(
            [&] {
              const QHash<QString, int> window = geometry();
              return QRect(window.value("X"), window.value("Y") + window.value("HEIGHT") / 2,
                           window.value("WIDTH") - 20, window.value("HEIGHT") / 2 - 12);
            },
            filled, 0);
        return cancel ? rightOfFilled(*cancel, filled) : std::nullopt;
      },
      test::kEventWaitMs);
  ASSERT_TRUE(alwaysAllow) << "screen: " << screenShot(QStringLiteral("always")).toStdString();
  EXPECT_FALSE(latest("/elsewhere").has_value()) << "one click allowed the site";
  // Clicked once it could be read, the pointer brought onto it.
  QTest::qWait(700);
  test::xdotool({QStringLiteral("mousemove"), QString::number(alwaysAllow->x()),
                 QString::number(alwaysAllow->y() + 60)});
  QTest::qWait(100);
  test::xdotool(
      {QStringLiteral("mousemove"), QString::number(alwaysAllow->x()), QString::number(alwaysAllow->y())});
  QTest::qWait(100);
  test::xdotool({QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_TRUE(QTest::qWaitFor([&] { return latest("/elsewhere").has_value(); }, test::kEventWaitMs))
      << seen();
  QFile preferences(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
  const QByteArray origin = at("").toUtf8();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        if (!preferences.open(QIODevice::ReadOnly)) return false;
        const QByteArray stored = preferences.readAll();
        preferences.close();
        return stored.contains("varnel_popup_origins_v1") && stored.contains(origin);
      },
      test::kEventWaitMs))
      << origin.toStdString();
}

}  // namespace
