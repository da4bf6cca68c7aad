#include "page_server_fixture.h"
#include "print_qstring.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What a page starts on its own or from one click of the user's, tried through the real program: the file
// on disk, the download folder, the download's record, the screen and the program itself after it.
class PageStartsProgramTest : public test::PageServerTest {
 protected:
  void SetUp() override {
    PageServerTest::SetUp();
    // The user's Downloads folder, inside the test's own.
    QFile dirs(dir_.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + dir_.filePath(QStringLiteral("downloads")).toUtf8() + "\"\n");
  }

  QString folder() const { return dir_.filePath(QStringLiteral("downloads/Downloads")); }
  QStringList inFolder() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }

  // The stored download records, newest first.
  QJsonArray storedDownloads() const {
    QFile file(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(u"varnel_downloads_v1");
    return QJsonDocument::fromJson(value.toString().toUtf8()).array();
  }

  bool running() const { return program_ && program_->state() == QProcess::Running; }

  // A page that fills the window with one button, tells the server once it is ready, and runs `onClick`
  // (a script) when the button is clicked.
  static test::FakeReply buttonPage(const QByteArray& onClick, const QByteArray& colour = "#30a0f0") {
    return test::FakeReply::text(R"html(<html><head><title>Page</title></head><body style="margin:0">
<button id="b" style="width:100vw;height:100vh;border:0;background:)html" +
                                     colour + R"html("></button>
<script>
const say = (what) => fetch('/said?' + encodeURIComponent(what));
b.onclick = async () => {)html" + onClick +
                                     R"html(};
fetch('/ready');
</script></body></html>)html",
                                 200, "text/html");
  }

  // Clicks the page's button as a person does, once its page said it is ready.
  void clickWhenReady(const char* colour) {
    expectShown(colour, "the page");
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/ready").has_value(); }, test::kEventWaitMs)) << seen();
    click(0.45, 0.6, 1);
    click(0.5, 0.6, 1);
  }

  QString said() const {
    const std::optional<QByteArray> target = latest("/said");
    return target ? QUrl::fromPercentEncoding(target->mid(6)) : QString();
  }
};

// A page's save picker chosen as a page would have the user choose it ("Choose file", then a file that is
// there) empties no file, and the page is told it was refused; the next page of the site, which would use
// the handle the first one kept, finds none, and the program runs on.
TEST_F(PageStartsProgramTest, ASavePickerLeavesTheUsersFileAsItIsAndTheNextPageEndsNothing) {
  const QString precious = dir_.filePath(QStringLiteral("notes.txt"));
  {
    QFile file(precious);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's own notes");
  }
  const QByteArray store = R"js(
  const db = await new Promise((ok, no) => { const r = indexedDB.open('h', 1);
    r.onupgradeneeded = () => r.result.createObjectStore('s'); r.onsuccess = () => ok(r.result); r.onerror = no; });
)js";
  server_.route("GET", "/save", buttonPage(store + R"js(
  try {
    const handle = await showSaveFilePicker({suggestedName: 'notes.txt'});
    await new Promise((ok) => { const t = db.transaction('s', 'readwrite'); t.objectStore('s').put(handle, 'k'); t.oncomplete = ok; });
    say('picked');
  } catch (e) { say(e.name); }
)js"));
  server_.route("GET", "/next",
                buttonPage(store + R"js(
  const handle = await new Promise((ok) => { const r = db.transaction('s').objectStore('s').get('k'); r.onsuccess = () => ok(r.result); });
  if (!handle) { say('no handle'); return; }
  await handle.queryPermission({mode: 'readwrite'}).catch(() => {});
  await handle.getFile().catch(() => {});
  await handle.createWritable().then((w) => w.close(), () => {});
  say('used');
)js",
                           "#30f0a0"));
  startWindowManager();
  start(at("/save"));
  ASSERT_NO_FATAL_FAILURE(clickWhenReady("#30a0f0"));
  // Whatever picker comes up has the keys a moment later; the user picks their file in it.
  QTest::qWait(1500);
  pressKeys(QStringLiteral("ctrl+a"));
  test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), precious});
  QTest::qWait(1000);
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !said().isEmpty(); }, test::kEventWaitMs)) << seen();
  EXPECT_EQ(said(), QStringLiteral("NotAllowedError"));
  QTest::qWait(test::kQuietWaitMs);
  QFile file(precious);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "the user's own notes");
  file.close();

  since_ = server_.requests().size();
  typeAddress(QUrl(at("/next")));
  ASSERT_NO_FATAL_FAILURE(clickWhenReady("#30f0a0"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !said().isEmpty() || !running(); }, test::kEventWaitMs)) << seen();
  EXPECT_EQ(said(), QStringLiteral("no handle"));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_TRUE(running()) << "the program ended";
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "the user's own notes");
}

// A note that fills the page and opens the page's colour field as the user types its first key into it; the
// page tells the server when it opened the picker and of every colour it is given.
const QByteArray kColourPage = R"html(<html><head><title>Colour</title></head><body style="margin:0">
<input id="c" type="color" value="#102030" style="position:absolute;left:0;top:0;width:1px;height:1px">
<textarea id="t" style="box-sizing:border-box;width:100vw;height:100vh;border:0;background:#c0c0f0"></textarea>
<script>
t.addEventListener('keydown', () => { if (!window.opened) { window.opened = true; c.click(); fetch('/opened'); } });
for (const kind of ['input', 'change']) c.addEventListener(kind, () => fetch('/picked?' + kind + c.value.slice(1)));
fetch('/ready');
</script></body></html>)html";

// The colour picker the web engine opens for a page, at the first key the user types into the page, takes
// none of the keys typed after it: the arrows, the letters and the Return choose no colour, the picker
// stays until the user answers it, and once it is gone the user is told of the keys it held back.
TEST_F(PageStartsProgramTest, AColourPickerOpenedAtTheFirstKeyTakesNoneOfTheKeysThatFollow) {
  server_.route("GET", "/colour", test::FakeReply::text(kColourPage, 200, "text/html"));
  startWindowManager();
  start(at("/colour"));
  expectShown("#c0c0f0", "the note");
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/ready").has_value(); }, test::kEventWaitMs)) << seen();
  click(0.45, 0.6, 1);
  click(0.5, 0.6, 1);
  pressKeys(QStringLiteral("h e l l o Right Right Down Down space w o r l d Left Left Up Up x y z Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/opened").has_value(); }, test::kEventWaitMs)) << seen();
  const auto pickerShown = [this] {
    const QStringList found = test::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(program_->processId()),
                                             QStringLiteral("--name"), QStringLiteral("Select Colo")})
                                  .split(u'\n', Qt::SkipEmptyParts);
    // The search matches more than names: each is read back.
    return std::ranges::any_of(found, [](const QString& id) {
      return test::xdotool({QStringLiteral("getwindowname"), id}).startsWith(u"Select Colo");
    });
  };
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_TRUE(pickerShown()) << "the keys answered the picker";
  EXPECT_FALSE(latest("/picked").has_value()) << seen();

  pressKeys(QStringLiteral("Escape"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !pickerShown(); }, test::kEventWaitMs));
  // Told in the message bar at the foot of the window, dark over the page.
  EXPECT_TRUE(screenShows(
      {{0.5, 0.9}}, [](const QColor& seen) { return seen.lightness() < 60; }, test::kEventWaitMs))
      << "no word of the keys held back (screen: " << saveShot(QStringLiteral("colour")).toStdString() << ")";
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_FALSE(latest("/picked").has_value()) << seen();
  EXPECT_TRUE(running());
}

}  // namespace
