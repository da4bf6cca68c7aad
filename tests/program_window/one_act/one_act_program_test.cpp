#include "page_server_fixture.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

// A page with a band at its top edge that, when the server says so or at the first key pressed in it, brings
// up what its address names: a pop-up the browser blocks, a confirm, a prompt offering "Groceries", or the
// download of a file that can run code. It tells the server when it loaded, every key it got and what its
// question was answered.
const QByteArray kOneActPage = R"html(<html><head><title>One act</title></head>
<body style="margin:0;background:#ffffff">
<div style="height:40px;background:#e0a0e0"></div><div style="height:5000px"></div>
<script>
const want = new URLSearchParams(location.search);
const what = want.get('what'), on = want.get('on'), row = want.get('row');
let done = false;
function act() {
  if (done) return;
  done = true;
  navigator.sendBeacon('/acting?' + row);
  if (what === 'popup') {
    window.open('/elsewhere?' + row);
  } else if (what === 'confirm') {
    fetch('/answered?' + row + '=' + confirm('Subscribe to the paid plan for 49.99 a month?'));
  } else if (what === 'prompt') {
    fetch('/answered?' + row + '=' + encodeURIComponent(String(prompt('What to buy?', 'Groceries'))));
  } else if (what === 'warning') {
    window.open('/dl/x-' + row + '.sh');
  }
}
if (on === 'key') addEventListener('keydown', act, true);
if (on === 'go') (async function poll() {
  if (await (await fetch('/go?' + row)).text() === 'yes') return act();
  setTimeout(poll, 100);
})();
addEventListener('keydown', (event) => navigator.sendBeacon('/key?' + row + '=' + encodeURIComponent(event.key)), true);
navigator.sendBeacon('/loaded?' + row);
</script></body></html>)html";

const QColor kTopBand(QStringLiteral("#e0a0e0"));
// The light theme's accent, which fills the button drawn as a question's default.
const QColor kDefaultFill(0x57, 0x48, 0xff);
// White under a question's scrim.
const QColor kUnderScrim(153, 153, 153);

// The real program under a window manager, driven only through real keys and clicks, its page served by a
// stand-in server; what the preferences hold, what the server received and what the screen shows tell what
// a key or a click did.
class OneActProgramTest : public test::PageServerTest {
 public:
  // What the rows of the table below use of the program and its server.
  using PageServerTest::arrived;
  using PageServerTest::at;
  using PageServerTest::go_;
  using PageServerTest::latest;
  using PageServerTest::seen;
  using PageServerTest::server_;
  using PageServerTest::since_;
  using ProgramWindowTest::click;
  using ProgramWindowTest::geometry;
  using ProgramWindowTest::keys;
  using ProgramWindowTest::lastShot_;
  using ProgramWindowTest::pressKeys;
  using ProgramWindowTest::questionHasKeys;
  using ProgramWindowTest::saveShot;
  using ProgramWindowTest::typeAddress;

  void SetUp() override {
    PageServerTest::SetUp();
    QFile dirs(dir_.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + dir_.filePath(QStringLiteral("downloads")).toUtf8() + "\"\n");
    dirs.close();
    server_.route("GET", "/page", test::FakeReply::text(kOneActPage, 200, "text/html"));
    server_.fallback([](const test::FakeRequest& request) {
      if (!request.path.startsWith("/dl/")) return test::FakeReply::text("", 204);
      test::FakeReply file = test::FakeReply::text("#!/bin/sh\necho hi\n", 200, "application/octet-stream");
      file.headers.append(
          {QByteArray("Content-Disposition"), "attachment; filename=\"" + request.path.mid(4) + "\""});
      return file;
    });
  }

  // The program on the page that brings `what` about when `on` says, under a window manager.
  void startOn(const QString& what, const QString& on) {
    startWindowManager();
    start(at("/page?what=") + what + QStringLiteral("&on=") + on + QStringLiteral("&row=row"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/loaded").has_value(); }, test::kEventWaitMs)) << seen();
    main_ = windows().value(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageTop() >= 0; }, test::kEventWaitMs));
    pageTopBefore_ = pageTop();
  }

  // Opens another page of the same site in the tab, as the user does with the address field.
  void openLaterPage() {
    since_ = server_.requests().size();
    typeAddress(QUrl(at("/page?what=none&row=later")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/loaded").has_value(); }, test::kEventWaitMs)) << seen();
  }

  QPoint pointAt(double fx, double fy) {
    const QHash<QString, int> window = geometry();
    return {window.value("X") + static_cast<int>(window.value("WIDTH") * fx),
            window.value("Y") + static_cast<int>(window.value("HEIGHT") * fy)};
  }

  // The first row of the screen, in the window's left column below the toolbar, where the page's band
  // begins; -1 while it shows nowhere.
  int pageTop() {
    const QHash<QString, int> window = geometry();
    lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (int y = window.value("Y") + 60; y < window.value("Y") + window.value("HEIGHT") / 2; ++y) {
      if (test::nearColour(lastShot_.pixelColor(window.value("X") + 4, y), kTopBand)) return y;
    }
    return -1;
  }

  // The blocked pop-up bar comes as the server says: where its "Always show" is.
  void bringTheBar() {
    go_ = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageTop() > pageTopBefore_; }, test::kEventWaitMs))
        << "no bar: " << seen() << " screen: " << saveShot(QStringLiteral("one-act-bar")).toStdString();
    const QHash<QString, int> window = geometry();
    alwaysShow_ = QPoint(window.value("X") + window.value("WIDTH") - 132, (pageTopBefore_ + pageTop()) / 2);
    barColour_ = lastShot_.pixelColor(window.value("X") + 4, alwaysShow_.y());
  }

  // Whether the bar still shows where it came, in its own colour, whatever the page under it did.
  bool barShown() {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return test::nearColour(screen.pixelColor(geometry().value("X") + 4, alwaysShow_.y()), barColour_);
  }

  // Whether the short line a surface tells when it refuses a key or a click shows below `button`, within a
  // moment: the window's ink on what lies under it.
  bool toldBelow(QPoint button) {
    return QTest::qWaitFor(
        [&] {
          lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          for (int dy = 16; dy < 60; ++dy) {
            if (lastShot_.pixelColor(button.x(), button.y() + dy).lightness() < 90) return true;
          }
          return false;
        },
        3000);
  }

  // Where "Always show" comes up, before the bar does: at the top of the page as it lies now.
  QPoint whereAlwaysShowComes() {
    const QHash<QString, int> window = geometry();
    return {window.value("X") + window.value("WIDTH") - 132, pageTopBefore_ + 13};
  }

  // The program's window named by `pattern` once it shows within the time, or none.
  QString windowNamed(const QString& pattern, int timeoutMs = test::kEventWaitMs) {
    QString found;
    [[maybe_unused]] const bool shown = QTest::qWaitFor(
        [&] {
          found = test::xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(program_->processId()), QStringLiteral("--name"), pattern})
                      .section(u'\n', 0, 0);
          return !found.isEmpty();
        },
        timeoutMs);
    return found;
  }

  void activate(const QString& window) {
    test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  }

  // Where "Always allow" shows, once the question whether to allow the site always is up over the page and
  // has slid into place within the time: right of its "Cancel", which is filled as its default, in the lower
  // half of the window. With no time, where it shows now, if anywhere.
  std::optional<QPoint> alwaysAllow(int timeoutMs = test::kEventWaitMs) {
    const auto look = [this] {
      const std::optional<QPoint> cancel = filledIn(
          [&] {
            const QHash<QString, int> window = geometry();
            return QRect(window.value("X"), window.value("Y") + window.value("HEIGHT") / 2,
                         window.value("WIDTH") - 20, window.value("HEIGHT") / 2 - 12);
          },
          kDefaultFill, 0);
      return cancel ? rightOfFilled(*cancel, kDefaultFill) : std::nullopt;
    };
    return timeoutMs > 0 ? settled(look, timeoutMs) : look();
  }

  // Escape closes the question, answering it no, as it always may.
  void closeTheConfirmation() {
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alwaysAllow(0); }, test::kEventWaitMs))
        << "screen: " << saveShot(QStringLiteral("one-act-close")).toStdString();
  }

  // The origins whose pop-ups the preferences keep.
  QStringList storedOrigins() const {
    QFile file(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList origins;
    for (const QJsonValue& origin : QJsonDocument::fromJson(file.readAll())
                                        .object()
                                        .value(QLatin1String("varnel_popup_origins_v1"))
                                        .toArray())
      origins.append(origin.toString());
    return origins;
  }

  // A pause in the user's typing and clicking, longer than a run of keys lasts.
  static void pause() { QTest::qWait(1300); }

  static void moveTo(QPoint at) {
    test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  }
  // The pointer brought onto `at` from just beside it, then a click.
  static void aimAndClick(QPoint at) {
    moveTo(at + QPoint(0, 60));
    QTest::qWait(100);
    moveTo(at);
    QTest::qWait(100);
    clickHere();
  }
  static void clickHere(int times = 1) {
    test::xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
                   QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("1")});
  }

  // Whether a page's question has come up over the page: it dims the page's lower right part.
  bool questionUp(int timeoutMs = test::kEventWaitMs) {
    return screenShows(
        {{0.9, 0.85}}, [](const QColor& seen) { return test::nearColour(seen, kUnderScrim); }, timeoutMs);
  }

  // A point inside the button filled as the default of a page's question, once it is up, and where the
  // question's card ends right of it.
  std::optional<std::pair<QPoint, int>> questionButtons() {
    const std::optional<QPoint> filled = filledIn(
        [&] {
          const QHash<QString, int> window = geometry();
          return QRect(window.value("X"), window.value("Y") + window.value("HEIGHT") / 5,
                       window.value("WIDTH") - 12, window.value("HEIGHT") * 3 / 5);
        },
        kDefaultFill, test::kEventWaitMs);
    if (!filled) return std::nullopt;
    int cardEnd = filled->x();
    while (cardEnd < filled->x() + 600 &&
           !test::nearColour(lastShot_.pixelColor(cardEnd, filled->y()), kUnderScrim))
      ++cardEnd;
    return std::pair(*filled, cardEnd);
  }

  // Where OK of a page's question shows: the last of its buttons, at the right end of its card.
  QPoint learnOk() {
    EXPECT_TRUE(questionUp()) << seen();
    const std::optional<std::pair<QPoint, int>> buttons = questionButtons();
    EXPECT_TRUE(buttons) << "screen: " << saveShot(QStringLiteral("one-act-buttons")).toStdString();
    return buttons ? QPoint(buttons->second - 60, buttons->first.y()) : QPoint();
  }

  // Whether the button filled as the question's default is its last, OK: nothing but the card's edge lies
  // right of it.
  bool okDrawnAsTheDefault() {
    const std::optional<std::pair<QPoint, int>> buttons = questionButtons();
    if (!buttons) return false;
    const QPoint filled = buttons->first;
    int edge = filled.x();
    for (int x = filled.x(); x < buttons->second && x - edge <= 6; ++x) {
      if (test::nearColour(lastShot_.pixelColor(x, filled.y()), kDefaultFill)) edge = x;
    }
    return buttons->second - edge < 40;
  }

  // Whether the bottom of the window tells of keys that went nowhere, in the message at its foot.
  bool toldOfKeys() {
    return QTest::qWaitFor(
        [&] {
          const QHash<QString, int> window = geometry();
          lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          for (int y = window.value("Y") + window.value("HEIGHT") * 4 / 5;
               y < window.value("Y") + window.value("HEIGHT"); ++y) {
            if (lastShot_.pixelColor(window.value("X") + window.value("WIDTH") / 2, y).lightness() < 60)
              return true;
          }
          return false;
        },
        5000);
  }

  // Files saved anywhere in the test's folders whose names start with `prefix`.
  QStringList saved(const QString& prefix) const {
    QStringList found;
    QDirIterator files(dir_.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      if (QFileInfo(path).fileName().startsWith(prefix)) found.append(path);
    }
    return found;
  }

  QString main_;
  int pageTopBefore_ = -1;
  QPoint alwaysShow_;
  QColor barColour_;
};

// What the user does, and what must have come of it.
struct OneActRow {
  const char* name;
  // What the page brings about, and when.
  const char* what;
  const char* on;
  std::function<void(OneActProgramTest&)> act;
  // Whether the site's pop-ups are kept in the preferences afterwards.
  bool stored;
  // What the server must have received, and must not have.
  QByteArrayList received;
  QByteArrayList notReceived;
  // What the screen shows afterwards; asserted by the row itself.
  std::function<void(OneActProgramTest&)> screen;
};

void PrintTo(const OneActRow& row, std::ostream* os) { *os << row.name; }

class OneActTableTest : public OneActProgramTest, public ::testing::WithParamInterface<OneActRow> {};

// No single key or click makes a lasting choice, the keys and the pointer agree on what is pressed, and no
// button feels dead: each row is one way a person, by keyboard or by pointer, meets what a page brought
// about, in a program of its own.
TEST_P(OneActTableTest, OneActOneChoice) {
  const OneActRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(startOn(QString::fromLatin1(row.what), QString::fromLatin1(row.on)));
  ASSERT_NO_FATAL_FAILURE(row.act(*this));
  QTest::qWait(test::kQuietWaitMs);
  const QByteArray origin = at("").toUtf8();
  if (row.stored) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedOrigins().contains(QString::fromUtf8(origin)); },
                                test::kEventWaitMs))
        << storedOrigins().join(u' ').toStdString();
  } else {
    EXPECT_EQ(storedOrigins(), QStringList());
  }
  for (const QByteArray& target : row.received)
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived(target); }, test::kEventWaitMs))
        << target.toStdString() << " never came: " << seen();
  for (const QByteArray& target : row.notReceived) EXPECT_FALSE(arrived(target)) << seen();
  ASSERT_NO_FATAL_FAILURE(row.screen(*this));
}

void barStays(OneActProgramTest& t) {
  EXPECT_TRUE(t.barShown()) << "screen: " << t.saveShot(QStringLiteral("one-act-bar-gone")).toStdString();
  EXPECT_FALSE(t.alwaysAllow(0)) << "the question whether to allow the site always is still up";
}

void barGone(OneActProgramTest& t) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !t.barShown(); }, test::kEventWaitMs))
      << "screen: " << t.saveShot(QStringLiteral("one-act-bar-stays")).toStdString();
}

// The keys go to the bar with F6 from the page, through the toolbar's field and buttons, and "Always show"
// brings up the question whether to allow the site always once the user paused.
void f6ToTheConfirmation(OneActProgramTest& t) {
  ASSERT_NO_FATAL_FAILURE(t.bringTheBar());
  t.pause();
  t.pressKeys(QStringLiteral("F6 F6 F6"));
  t.pause();
  t.pressKeys(QStringLiteral("space"));
  ASSERT_TRUE(t.alwaysAllow()) << "no question: " << t.saveShot(QStringLiteral("one-act-f6")).toStdString();
}

// A page's question up and holding the keys.
void questionHasTheKeys(OneActProgramTest& t) {
  t.go_ = true;
  ASSERT_TRUE(t.questionUp()) << t.seen();
  ASSERT_TRUE(t.questionHasKeys()) << "screen: " << t.saveShot(QStringLiteral("one-act-keys")).toStdString();
}

// The pointer rests where OK of the page's question comes up, as learned from the same question asked once.
void restOnOk(OneActProgramTest& t) {
  t.go_ = true;
  const QPoint ok = t.learnOk();
  t.pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.arrived("/answered?row=false"); }, test::kEventWaitMs));
  t.go_ = false;
  t.since_ = t.server_.requests().size();
  t.typeAddress(QUrl(t.at("/page?what=confirm&on=go&row=again")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.latest("/loaded").has_value(); }, test::kEventWaitMs));
  t.moveTo(ok);
  t.go_ = true;
  ASSERT_TRUE(t.questionUp()) << t.seen();
}

const OneActRow kRows[] = {
    // The blocked pop-up bar.
    {"TabFromTheAddressFieldThenSpace",
     "popup",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(t.bringTheBar());
       t.keys(QStringLiteral("ctrl+l"));
       QTest::qWait(300);
       t.pressKeys(QStringLiteral("Tab space"));
       ASSERT_TRUE(QTest::qWaitFor([&] { return t.arrived("/key?row=%20"); }, test::kEventWaitMs))
           << "the page never got the Space: " << t.seen();
     },
     false,
     {"/key?row=%20"},
     {"/elsewhere?row"},
     barStays},
    {"F6ThenSpaceAtOnce",
     "popup",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(t.bringTheBar());
       t.pause();
       t.pressKeys(QStringLiteral("F6 F6 F6 space"));
       EXPECT_TRUE(t.toldBelow(t.alwaysShow_))
           << "no line says to wait: " << t.saveShot(QStringLiteral("one-act-told")).toStdString();
     },
     false,
     {},
     {"/elsewhere?row", "/key?row=%20"},
     barStays},
    {"F6SpaceAndTheConfirmationsTabAndEnter",
     "popup",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(f6ToTheConfirmation(t));
       t.pause();
       t.pressKeys(QStringLiteral("Tab Return"));
     },
     true,
     {"/elsewhere?row"},
     {},
     barGone},
    {"F6SpaceAndSpaceAtOnceOnTheConfirmation",
     "popup",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(t.bringTheBar());
       t.pause();
       t.pressKeys(QStringLiteral("F6 F6 F6"));
       t.pause();
       // The Space that brings the question up, and Tab and Space on it at once.
       t.pressKeys(QStringLiteral("space Tab space"));
       ASSERT_TRUE(t.alwaysAllow()) << "no question: "
                                    << t.saveShot(QStringLiteral("one-act-at-once")).toStdString();
       QTest::qWait(1000);
       ASSERT_NO_FATAL_FAILURE(t.closeTheConfirmation());
     },
     false,
     {},
     {"/elsewhere?row"},
     barStays},
    {"AClickAsTheBarCameThenASecondClick",
     "popup",
     "go",
     [](OneActProgramTest& t) {
       // The pointer rests where "Always show" comes up.
       t.moveTo(t.whereAlwaysShowComes());
       ASSERT_NO_FATAL_FAILURE(t.bringTheBar());
       t.clickHere();
       EXPECT_TRUE(t.toldBelow(t.alwaysShow_))
           << "no line says what to do: " << t.saveShot(QStringLiteral("one-act-early")).toStdString();
       EXPECT_FALSE(QTest::qWaitFor([&] { return t.alwaysAllow(0).has_value(); }, 500))
           << "a click as it came counted";
       QTest::qWait(700);
       t.clickHere();
       const std::optional<QPoint> alwaysAllow = t.alwaysAllow();
       ASSERT_TRUE(alwaysAllow) << "the second click did nothing";
       QTest::qWait(700);
       t.aimAndClick(*alwaysAllow);
     },
     true,
     {"/elsewhere?row"},
     {},
     barGone},
    {"ADoubleClickOnAlwaysShow",
     "popup",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(t.bringTheBar());
       QTest::qWait(700);
       t.moveTo(t.alwaysShow_ + QPoint(-200, 0));
       QTest::qWait(100);
       t.moveTo(t.alwaysShow_);
       t.clickHere(2);
       ASSERT_TRUE(t.alwaysAllow()) << "a click the user aimed did nothing";
       QTest::qWait(1000);
       EXPECT_EQ(t.storedOrigins(), QStringList()) << "the double click allowed the site";
       ASSERT_NO_FATAL_FAILURE(t.closeTheConfirmation());
     },
     false,
     {},
     {"/elsewhere?row"},
     barStays},
    {"APointerMovingOntoWhereTheButtonAppears",
     "popup",
     "go",
     [](OneActProgramTest& t) {
       // The user heads for the page's own button at the top right as the bar pushes the page down.
       t.moveTo(t.pointAt(0.5, 0.5));
       ASSERT_NO_FATAL_FAILURE(t.bringTheBar());
       QTest::qWait(600);
       for (int step = 4; step >= 0; --step) {
         t.moveTo(t.alwaysShow_ + QPoint(-60 * step, 40 * step));
         QTest::qWait(50);
       }
       t.clickHere();
       ASSERT_TRUE(t.alwaysAllow()) << "a click the user aimed did nothing";
       QTest::qWait(1000);
       EXPECT_EQ(t.storedOrigins(), QStringList()) << "one click allowed the site";
       ASSERT_NO_FATAL_FAILURE(t.closeTheConfirmation());
     },
     false,
     {},
     {"/elsewhere?row"},
     barStays},
    {"ABarLeftFromAnEarlierPageOfTheSite",
     "popup",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(t.bringTheBar());
       ASSERT_NO_FATAL_FAILURE(t.openLaterPage());
       QTest::qWait(1000);
       t.aimAndClick(t.alwaysShow_);
       EXPECT_FALSE(QTest::qWaitFor([&] { return t.alwaysAllow(0).has_value(); }, 2000))
           << "the earlier page's bar asked to allow the site";
     },
     false,
     {},
     {"/elsewhere?row"},
     barGone},
    // A page's confirm.
    {"EnterOnAConfirm",
     "confirm",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(questionHasTheKeys(t));
       t.pause();
       // The button filled as the default is Cancel, left of OK.
       EXPECT_FALSE(t.okDrawnAsTheDefault())
           << "OK is drawn as the default: " << t.saveShot(QStringLiteral("one-act-default")).toStdString();
       t.pressKeys(QStringLiteral("Return"));
     },
     false,
     {"/answered?row=false"},
     {"/answered?row=true"},
     [](OneActProgramTest& t) { EXPECT_FALSE(t.questionUp(0)); }},
    {"TabAndEnterOnAConfirm",
     "confirm",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(questionHasTheKeys(t));
       t.pause();
       t.pressKeys(QStringLiteral("Tab Return"));
     },
     false,
     {"/answered?row=true"},
     {"/answered?row=false"},
     [](OneActProgramTest& t) { EXPECT_FALSE(t.questionUp(0)); }},
    {"TabAndSpaceOnAConfirm",
     "confirm",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(questionHasTheKeys(t));
       t.pause();
       t.pressKeys(QStringLiteral("Tab space"));
     },
     false,
     {"/answered?row=true"},
     {"/answered?row=false"},
     [](OneActProgramTest& t) { EXPECT_FALSE(t.questionUp(0)); }},
    {"AClickAsTheConfirmCameThenASecondClick",
     "confirm",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(restOnOk(t));
       t.clickHere();
       QTest::qWait(700);
       EXPECT_FALSE(t.arrived("/answered?again=true")) << "a click as it came answered";
       t.clickHere();
     },
     false,
     {"/answered?again=true"},
     {},
     [](OneActProgramTest& t) { EXPECT_FALSE(t.questionUp(0)); }},
    {"ADoubleClickAsTheConfirmCame",
     "confirm",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(restOnOk(t));
       const QPoint ok = QCursor::pos();
       t.clickHere(2);
       EXPECT_TRUE(t.toldBelow(ok)) << "no line says what to do: "
                                    << t.saveShot(QStringLiteral("one-act-double")).toStdString();
       QTest::qWait(700);
       EXPECT_TRUE(t.questionUp(0)) << "the double click answered";
       t.pressKeys(QStringLiteral("Escape"));
     },
     false,
     {"/answered?again=false"},
     {"/answered?again=true"},
     [](OneActProgramTest&) {}},
    {"KeysIntoAConfirmWithoutAField",
     "confirm",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(questionHasTheKeys(t));
       t.pause();
       test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"),
                      QStringLiteral("hello")});
       QTest::qWait(700);
       EXPECT_TRUE(t.questionUp(0));
       t.pressKeys(QStringLiteral("Escape"));
     },
     false,
     {"/answered?row=false"},
     {"/key?row=h"},
     [](OneActProgramTest& t) {
       EXPECT_TRUE(t.toldOfKeys()) << "the keys that reached nothing were not told: "
                                   << t.saveShot(QStringLiteral("one-act-keys-told")).toStdString();
     }},
    // A page's prompt offering an answer.
    {"EnterOnAPromptsOfferedAnswer",
     "prompt",
     "go",
     [](OneActProgramTest& t) {
       ASSERT_NO_FATAL_FAILURE(questionHasTheKeys(t));
       t.pause();
       t.pressKeys(QStringLiteral("Return"));
     },
     false,
     {"/answered?row=Groceries"},
     {"/answered?row=null"},
     [](OneActProgramTest& t) { EXPECT_FALSE(t.questionUp(0)); }},
    // The warning before a file that can run code, which a page's download brings.
    {"TabAndEnterOnTheDownloadWarning",
     "warning",
     "key",
     [](OneActProgramTest& t) {
       t.click(0.5, 0.5, 1);
       ASSERT_TRUE(QTest::qWaitFor([&] { return t.pageTop() >= 0; }, test::kEventWaitMs));
       QTest::qWait(300);
       t.pressKeys(QStringLiteral("a"));
       const QString warning = t.windowNamed(QStringLiteral("^Download this file\\?$"));
       ASSERT_FALSE(warning.isEmpty()) << t.seen();
       t.activate(warning);
       t.pause();
       t.pressKeys(QStringLiteral("Tab Return"));
     },
     false,
     {"/dl/x-row.sh"},
     {},
     [](OneActProgramTest& t) {
       EXPECT_TRUE(
           QTest::qWaitFor([&] { return !t.saved(QStringLiteral("x-row")).isEmpty(); }, test::kEventWaitMs));
       EXPECT_TRUE(t.windowNamed(QStringLiteral("^Download this file\\?$"), 0).isEmpty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Paths, OneActTableTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<OneActRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
