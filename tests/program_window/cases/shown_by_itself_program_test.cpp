#include "page_server_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The light theme's accent, which fills the button drawn as a question's default: a prompt's OK, a confirm's
// Cancel.
const QColor kAccent(0x57, 0x48, 0xff);

// What a page asks or brings about at a moment of its own choosing, while the user clicks or types: a
// click or a key meant for what was there before presses nothing that just appeared, and nothing that
// appears moves the page under the pointer.
class ShownByItselfTest : public test::PageServerTest {
 protected:
  // A point of the screen inside the button drawn as a question's default, once one shows: the only place
  // filled with the accent, where the ring round a question that has the keys is a thin line.
  std::optional<QPoint> defaultButton() {
    std::optional<QPoint> found;
    const bool shown = QTest::qWaitFor(
        [&] {
          const QHash<QString, int> window = geometry();
          if (window.isEmpty()) return false;
          lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          const QRect area(window.value("X"), window.value("Y") + window.value("HEIGHT") / 5,
                           window.value("WIDTH") - 12, window.value("HEIGHT") * 7 / 10);
          for (int y = area.top(); y < area.bottom(); y += 2) {
            for (int x = area.left(); x < area.right(); x += 2) {
              const auto filled = [&](int dx, int dy) {
                return test::nearColour(lastShot_.pixelColor(x + dx, y + dy), kAccent);
              };
              if (filled(0, 0) && filled(10, 0) && filled(0, 10) && filled(10, 10)) {
                found = QPoint(x + 5, y + 5);
                return true;
              }
            }
          }
          return false;
        },
        test::kEventWaitMs);
    return shown ? found : std::nullopt;
  }

  // A point inside the button left of OK, at `ok`: past OK's left edge and the gap of the card's surface
  // after it, just inside the next button's edge.
  std::optional<QPoint> besideOk(QPoint ok) const {
    int x = ok.x();
    while (x > 0 && test::nearColour(lastShot_.pixelColor(x, ok.y()), kAccent)) --x;
    const QColor gap = lastShot_.pixelColor(x - 2, ok.y());
    for (x -= 2; x > ok.x() - 200; --x) {
      if (!test::nearColour(lastShot_.pixelColor(x, ok.y()), gap)) return QPoint(x - 10, ok.y());
    }
    return std::nullopt;
  }
};

// A page that puts its confirm up as the user presses the mouse, where the user goes on to click again: the
// second click lands on OK before the question could be read. It presses nothing and takes the keys
// nowhere, so the Space the user presses a moment later presses Cancel, which has them.
TEST_F(ShownByItselfTest, ADoubleClickTheQuestionCameUnderPressesNothingAndMovesNoKeys) {
  server_.route("GET", "/ask",
                test::FakeReply::text(R"html(<html><body style="margin:0">
<div style="height:100vh;background:#10d0d0"></div>
<script>
addEventListener('mousedown', () => {
  fetch('/answered?' + confirm('Subscribe to the paid plan for 49.99 a month?'));
});
</script></body></html>)html",
                                      200, "text/html"));
  startWindowManager();
  start(at("/ask"));
  expectShown("#10d0d0", "the page");
  // Where OK shows: asked twice, and dismissed. Asked again, the question offers to stop the page asking,
  // which moves its buttons down; the third time they stand where they did the second.
  std::optional<QPoint> cancel;
  std::optional<QPoint> ok;
  for (int asked = 0; asked < 2; ++asked) {
    click(0.5, 0.8, 1);
    cancel = defaultButton();
    ASSERT_TRUE(cancel) << seen() << " screen: " << saveShot(QStringLiteral("cancel")).toStdString();
    ok = rightOfFilled(*cancel, kAccent);
    ASSERT_TRUE(ok) << seen() << " screen: " << saveShot(QStringLiteral("ok")).toStdString();
    ASSERT_TRUE(questionHasKeys());
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs))
        << seen();
    since_ = server_.requests().size();
  }
  const auto okShown = [&] {
    return test::nearColour(QGuiApplication::primaryScreen()
                                ->grabWindow(0, cancel->x(), cancel->y(), 1, 1)
                                .toImage()
                                .pixelColor(0, 0),
                            kAccent);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !okShown(); }, test::kEventWaitMs));
  // The Escape is long past when the user clicks again: nothing the user is typing holds the question back
  // from the keys.
  QTest::qWait(1500);

  // The first press of the double click opens the question under the pointer; the second comes once OK is
  // there, well within the time it takes to read it.
  test::xdotool({QStringLiteral("mousemove"), QString::number(ok->x()), QString::number(ok->y()),
                 QStringLiteral("mousedown"), QStringLiteral("1")});
  ASSERT_TRUE(QTest::qWaitFor(okShown, test::kEventWaitMs)) << seen();
  test::xdotool({QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("sleep"),
                 QStringLiteral("0.06"), QStringLiteral("mousedown"), QStringLiteral("1"),
                 QStringLiteral("sleep"), QStringLiteral("0.06"), QStringLiteral("mouseup"),
                 QStringLiteral("1")});
  QTest::qWait(600);
  ASSERT_TRUE(questionHasKeys()) << "screen: " << saveShot(QStringLiteral("double")).toStdString();
  pressKeys(QStringLiteral("space"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs)) << seen();
  EXPECT_EQ(latest("/answered")->toStdString(), "/answered?false");
}

// A page asks again the moment the user answers its prompt with the mouse. The words the user begins to
// type a moment later were meant for the page: none reaches the new prompt, which takes the keys once the
// user stops and gets only the answer the user gives it.
TEST_F(ShownByItselfTest, APromptAskedAgainAsTheUserClicksTakesNoneOfTheTypingThatFollows) {
  server_.route("GET", "/ask",
                test::FakeReply::text(R"html(<html><body style="margin:0">
<div style="height:100vh;background:#10d0d0"></div>
<script>
let asked = 0;
function ask() {
  ++asked;
  const answer = prompt('Your code?');
  fetch('/answered' + asked + '?' + encodeURIComponent(String(answer)));
  if (asked < 2) setTimeout(ask, 0);
}
const poll = setInterval(async () => {
  if (await (await fetch('/go')).text() !== 'yes' || asked) return;
  clearInterval(poll);
  ask();
}, 100);
</script></body></html>)html",
                                      200, "text/html"));
  startWindowManager();
  start(at("/ask"));
  expectShown("#10d0d0", "the page");
  click(0.5, 0.8, 1);
  go_ = true;
  const std::optional<QPoint> ok = defaultButton();
  ASSERT_TRUE(ok) << seen() << " screen: " << saveShot(QStringLiteral("first")).toStdString();
  const std::optional<QPoint> cancel = besideOk(*ok);
  ASSERT_TRUE(cancel) << "screen: " << saveShot(QStringLiteral("cancel")).toStdString();
  // Read, and answered with a click on Cancel.
  QTest::qWait(600);
  test::xdotool({QStringLiteral("mousemove"), QString::number(cancel->x()), QString::number(cancel->y()),
                 QStringLiteral("click"), QStringLiteral("1")});
  QTest::qWait(200);
  test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"),
                 QStringLiteral("secret words")});
  // Once the user stops, the question has the keys, its field as empty as the page left it.
  ASSERT_TRUE(questionHasKeys()) << seen() << " screen: " << saveShot(QStringLiteral("again")).toStdString();
  EXPECT_EQ(latest("/answered1").value_or("none").toStdString(), "/answered1?null") << seen();
  test::xdotool(
      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("ok")});
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered2").has_value(); }, test::kEventWaitMs))
      << seen();
  EXPECT_EQ(latest("/answered2")->toStdString(), "/answered2?ok");
}

// A page opens a window a moment after the pointer comes to its top right corner: the blocked pop-up bar
// appears under the pointer, and the click the user was making presses none of its buttons, so no pop-up
// permission is saved. The same button pressed once the user brought the pointer to it asks whether to allow
// the site always, and "Always allow" there saves it.
TEST_F(ShownByItselfTest, TheBlockedPopupBarTakesNoClickBeforeItCouldBeRead) {
  server_.route("GET", "/page",
                test::FakeReply::text(R"html(<html><body style="margin:0;height:100vh">
<script>
let opened = false;
const poll = setInterval(async () => {
  if (await (await fetch('/go')).text() !== 'yes' || opened) return;
  opened = true;
  clearInterval(poll);
  navigator.sendBeacon('/opening');
  window.open('/elsewhere');
}, 100);
</script></body></html>)html",
                                      200, "text/html"));
  startWindowManager();
  start(at("/page"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/go").has_value(); }, test::kEventWaitMs));
  expectShown("#ffffff", "the page");
  // "Always show" shows near the right end of the bar over the page's top edge.
  const QHash<QString, int> window = geometry();
  int pageTop = -1;
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  for (int y = window.value("HEIGHT") / 2; y > 0 && pageTop < 0; --y) {
    if (!test::nearColour(
            screen.pixelColor(window.value("X") + window.value("WIDTH") / 2, window.value("Y") + y),
            Qt::white))
      pageTop = y + 1;
  }
  ASSERT_GT(pageTop, 0);
  const QPoint allow(window.value("X") + window.value("WIDTH") - 132, window.value("Y") + pageTop + 14);
  test::xdotool({QStringLiteral("mousemove"), QString::number(allow.x()), QString::number(allow.y())});
  const auto barShown = [&] {
    return !test::nearColour(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(
                                 window.value("X") + 4, allow.y()),
                             Qt::white);
  };
  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor(barShown, test::kEventWaitMs)) << seen();
  test::xdotool({QStringLiteral("click"), QStringLiteral("1")});
  // "Always show" pressed lets the page's pop-ups through from now on, and the bar goes.
  QTest::qWait(1000);
  EXPECT_TRUE(barShown()) << "a pop-up permission was saved";

  // The user brings the pointer back onto "Always show" from the page below it, and clicks.
  test::xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("0"), QStringLiteral("80")});
  QTest::qWait(100);
  test::xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"),
                 QStringLiteral("-80"), QStringLiteral("click"), QStringLiteral("1")});
  // "Always allow", right of "Cancel", filled as the default, once the question has slid into place.
  const std::optional<QPoint> alwaysAllow = settled(
      [&] {
        const std::optional<QPoint> cancel = filledIn(
            [&] {
              return QRect(window.value("X"), window.value("Y") + window.value("HEIGHT") / 2,
                           window.value("WIDTH") - 20, window.value("HEIGHT") / 2 - 12);
            },
            kAccent, 0);
        return cancel ? rightOfFilled(*cancel, kAccent) : std::nullopt;
      },
      test::kEventWaitMs);
  ASSERT_TRUE(alwaysAllow) << "no question: " << saveShot(QStringLiteral("allow-question")).toStdString();
  EXPECT_TRUE(barShown()) << "one click saved a pop-up permission";
  QTest::qWait(700);
  test::xdotool({QStringLiteral("mousemove"), QString::number(alwaysAllow->x()),
                 QString::number(alwaysAllow->y() + 60)});
  QTest::qWait(100);
  test::xdotool({QStringLiteral("mousemove"), QString::number(alwaysAllow->x()),
                 QString::number(alwaysAllow->y()), QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !barShown(); }, test::kEventWaitMs))
      << "screen: " << saveShot(QStringLiteral("allow")).toStdString();
}

// A page starts a download a moment after the pointer comes to the bottom of the page: the card that tells of
// it appears under the pointer, and the click the user was making opens nothing, so the risky file it brought
// is not offered to be opened. A click once the user brought the pointer to the card asks "Open this file?".
TEST_F(ShownByItselfTest, TheDownloadCardTakesNoClickBeforeItCouldBeRead) {
  server_.route("GET", "/page",
                test::FakeReply::text(R"html(<html><body style="margin:0;height:100vh;background:#ffffff">
<script>
(async function poll() {
  if (await (await fetch('/go')).text() !== 'yes') return setTimeout(poll, 100);
  const link = document.createElement('a');
  link.href = '/file';
  link.download = 'f.bin';
  document.body.appendChild(link);
  link.click();
})();
</script></body></html>)html",
                                      200, "text/html"));
  test::FakeReply file = test::FakeReply::text(QByteArray(2000, 'x'), 200, "application/octet-stream");
  file.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"f.bin\"")});
  server_.route("GET", "/file", file);
  startWindowManager();
  start(at("/page"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/go").has_value(); }, test::kEventWaitMs));
  expectShown("#ffffff", "the page");
  // The card's row, where the file's tile shows at its left end.
  const QHash<QString, int> window = geometry();
  const QPoint row(window.value("X") + 60, window.value("Y") + window.value("HEIGHT") - 40);
  test::xdotool({QStringLiteral("mousemove"), QString::number(row.x()), QString::number(row.y())});
  const auto cardShown = [&] {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (int x = window.value("X"); x < window.value("X") + window.value("WIDTH") / 2; x += 2) {
      if (!test::nearColour(screen.pixelColor(x, row.y()), Qt::white)) return true;
    }
    return false;
  };
  const auto asked = [&] {
    lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return !test::xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--pid"), QString::number(program_->processId()),
                           QStringLiteral("--name"), QStringLiteral("^Open this file\\?$")})
                .isEmpty();
  };
  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor(cardShown, test::kEventWaitMs)) << seen();
  test::xdotool({QStringLiteral("click"), QStringLiteral("1")});
  QTest::qWait(1000);
  EXPECT_FALSE(asked()) << "the file was offered to be opened";

  // The user brings the pointer back onto the card from the page above it, and clicks.
  test::xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"),
                 QStringLiteral("-120")});
  QTest::qWait(100);
  test::xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("0"), QStringLiteral("120"),
                 QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_TRUE(QTest::qWaitFor(asked, test::kEventWaitMs))
      << "screen: " << saveShot(QStringLiteral("open")).toStdString();
}

}  // namespace
