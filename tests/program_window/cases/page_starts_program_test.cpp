#include "page_server_fixture.h"
#include "print_qstring.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A page that fills the window with one button, tells the server once it is ready, and runs `onClick`
// (a script) when the button is clicked.
test::FakeReply buttonPage(const QByteArray& onClick, const QByteArray& colour = "#30a0f0") {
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

  // Clicks the page's button as a person does, once its page said it is ready.
  void clickWhenReady(const char* colour) {
    expectShown(colour, "the page");
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/ready").has_value(); }, test::kEventWaitMs)) << seen();
    click(0.45, 0.6, 1);
    click(0.5, 0.6, 1);
  }

  // The program's visible window of that title, if there is one.
  std::optional<QString> windowTitled(const QString& title) {
    const QStringList found =
        test::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                       QString::number(program_->processId()), QStringLiteral("--name"), QStringLiteral(".")})
            .split(u'\n', Qt::SkipEmptyParts);
    // The search matches more than names: each is read back.
    for (const QString& id : found) {
      if (test::xdotool({QStringLiteral("getwindowname"), id}) == title) return id;
    }
    return std::nullopt;
  }
  bool warningShown(bool shown) {
    return QTest::qWaitFor(
        [&] { return windowTitled(QStringLiteral("Download this file?")).has_value() == shown; },
        test::kEventWaitMs);
  }

  // The stored record of the download of that name, newest first.
  QJsonObject storedDownload(const QString& fileName) const {
    for (const QJsonValue& record : storedDownloads()) {
      if (record[u"fileName"].toString() == fileName) return record.toObject();
    }
    return {};
  }

  // The files the browser holds apart until the user chose, in its data folder.
  QStringList held() const {
    return QDir(dir_.filePath(QStringLiteral("data/varnel/held-downloads"))).entryList(QDir::Files);
  }

  QByteArray bytesOf(const QString& name) const {
    QFile file(QDir(folder()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

const QByteArray kScript = "#!/bin/sh\necho installed\n";
const QByteArray kProgram = QByteArray::fromHex("7f454c4602010100") + QByteArray(6000, 'p');
const QByteArray kFirmware = QByteArray(6000, '\x01');
const QByteArray kReport = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";

test::FakeReply attachment(const QByteArray& body) {
  test::FakeReply reply = test::FakeReply::text(body, 200, "application/octet-stream");
  reply.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment")});
  return reply;
}

// A page that starts a download with its script, `delay` ms after it loaded, or at once.
test::FakeReply startingPage(const QByteArray& script) {
  return test::FakeReply::text(R"html(<html><head><title>Starts</title></head>
<body style="margin:0;background:#d0a0d0"><script>
const save = (href, name) => { const a = document.createElement('a'); a.href = href; a.download = name || '';
  document.body.appendChild(a); a.click(); };
fetch('/ready');
setTimeout(() => {)html" + script + R"html(}, 500);
</script></body></html>)html",
                               200, "text/html");
}

struct DownloadCase {
  const char* how;
  // The page that starts it, which its route serves.
  const char* path;
  test::FakeReply page;
  // The name it is kept under and what it holds.
  QString fileName;
  QByteArray bytes;
  // Whether the user is warned; then what they answer.
  bool warned;
  bool download;
};

class PageDownloadProgramTest : public PageStartsProgramTest,
                                public ::testing::WithParamInterface<DownloadCase> {
 protected:
  void SetUp() override {
    PageStartsProgramTest::SetUp();
    server_.route("GET", "/f/install.sh", attachment(kScript));
    server_.route("GET", "/f/update.sh", attachment(kScript));
    server_.route("GET", "/f/setup.sh", attachment(kScript));
    server_.route("GET", "/f/tool.bin", attachment(kProgram));
    server_.route("GET", "/f/firmware.bin", attachment(kFirmware));
    server_.route("GET", "/f/report.pdf", attachment(kReport));
    server_.route("GET", "/redirect", test::FakeReply::redirect(302, "/f/setup.sh"));
    server_.route("GET", GetParam().path, GetParam().page);
  }

  // Escape, or the Download button reached as a person reaches it: from off it, and again while the
  // warning stays, as the window manager may make it active only after the first try.
  void answer(bool download) {
    QTest::qWait(1000);
    if (!download) {
      pressKeys(QStringLiteral("Escape"));
      return;
    }
    for (int tries = 0; tries < 3; ++tries) {
      const std::optional<QString> dialog = windowTitled(QStringLiteral("Download this file?"));
      if (!dialog) return;
      QHash<QString, int> at;
      const QStringList lines =
          test::xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), *dialog})
              .split(u'\n');
      for (const QString& line : lines) at.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
      // "Download" is the last button, in the lower right corner.
      const int x = at.value("X") + at.value("WIDTH") - 70;
      const int y = at.value("Y") + at.value("HEIGHT") - 40;
      test::xdotool({QStringLiteral("mousemove"), QString::number(x - 60), QString::number(y - 80)});
      QTest::qWait(700);
      test::xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
      QTest::qWait(300);
      test::xdotool({QStringLiteral("click"), QStringLiteral("1")});
      [[maybe_unused]] const bool gone = QTest::qWaitFor(
          [&] { return !windowTitled(QStringLiteral("Download this file?")).has_value(); }, 2000);
    }
  }
};

// However a page starts the download of a file that can run code (a link the user clicks, its script, a
// redirect, a download attribute, a data: or blob: address), the file is kept only once the user chose
// "Download" on the warning: until then nothing of its name is in the download folder and its record waits
// for the user's choice; Escape cancels it and leaves nothing. A file that runs no code, by its name and its
// first bytes, is kept at once, whole.
TEST_P(PageDownloadProgramTest, AFileThatCanRunCodeIsKeptOnlyOnceTheUserChoseIt) {
  const DownloadCase& c = GetParam();
  startWindowManager();
  start(at(c.path));
  if (QByteArray(c.path) == "/link") {
    expectShown("#30a0f0", "the link");
    click(0.45, 0.6, 1);
    click(0.5, 0.6, 1);
  }
  if (!c.warned) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFolder() == QStringList{c.fileName}; }, test::kEventWaitMs))
        << inFolder().join(u',').toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return storedDownload(c.fileName)[u"status"].toString() == u"completed"; },
                        test::kEventWaitMs));
    EXPECT_EQ(bytesOf(c.fileName), c.bytes);
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_FALSE(windowTitled(QStringLiteral("Download this file?")))
        << "a warning for a file that runs no code";
    EXPECT_TRUE(running());
    return;
  }
  ASSERT_TRUE(warningShown(true)) << seen()
                                  << " (screen: " << saveShot(QStringLiteral("warning")).toStdString() << ")";
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedDownload(c.fileName)[u"awaitingChoice"].toBool(); },
                              test::kEventWaitMs))
      << "the record does not wait for the user's choice";
  // The bytes go on arriving meanwhile, apart from the download folder.
  EXPECT_TRUE(QTest::qWaitFor([&] { return held().size() == 1; }, test::kEventWaitMs));
  EXPECT_EQ(inFolder(), QStringList());

  ASSERT_NO_FATAL_FAILURE(answer(c.download));
  EXPECT_TRUE(warningShown(false));
  const QString status = c.download ? QStringLiteral("completed") : QStringLiteral("cancelled");
  EXPECT_TRUE(QTest::qWaitFor([&] { return storedDownload(c.fileName)[u"status"].toString() == status; },
                              test::kEventWaitMs))
      << QJsonDocument(storedDownload(c.fileName)).toJson().toStdString();
  EXPECT_FALSE(storedDownload(c.fileName)[u"awaitingChoice"].toBool());
  EXPECT_TRUE(QTest::qWaitFor([&] { return held().isEmpty(); }, test::kEventWaitMs));
  if (c.download) {
    EXPECT_EQ(inFolder(), QStringList{c.fileName});
    EXPECT_EQ(bytesOf(c.fileName), c.bytes);
  } else {
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_EQ(inFolder(), QStringList());
  }
  EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PageDownloadProgramTest,
    ::testing::Values(
        DownloadCase{
            "link", "/link",
            test::FakeReply::text("<html><body style='margin:0'><a href='/f/install.sh' style='display:block;"
                                  "width:100vw;height:100vh;background:#30a0f0'></a></body></html>",
                                  200, "text/html"),
            QStringLiteral("install.sh"), kScript, true, false},
        DownloadCase{"script", "/script", startingPage("location.href = '/f/update.sh';"),
                     QStringLiteral("update.sh"), kScript, true, false},
        DownloadCase{"redirect", "/redirecting", startingPage("location.href = '/redirect';"),
                     QStringLiteral("setup.sh"), kScript, true, false},
        DownloadCase{"attribute", "/attribute", startingPage("save('/f/tool.bin');"),
                     QStringLiteral("tool.bin"), kProgram, true, true},
        DownloadCase{"data", "/data",
                     startingPage("save('data:application/octet-stream;base64," + kScript.toBase64() +
                                  "', 'run.sh');"),
                     QStringLiteral("run.sh"), kScript, true, false},
        DownloadCase{
            "blob", "/blob",
            startingPage("save(URL.createObjectURL(new Blob([atob('" + kProgram.toBase64() +
                         "')].map((t) => Uint8Array.from(t, (ch) => ch.charCodeAt(0))))), 'x.bin');"),
            QStringLiteral("x.bin"), kProgram, true, false},
        DownloadCase{"firmware", "/firmware", startingPage("save('/f/firmware.bin');"),
                     QStringLiteral("firmware.bin"), kFirmware, false, false},
        DownloadCase{"document", "/document", startingPage("save('/f/report.pdf');"),
                     QStringLiteral("report.pdf"), kReport, false, false}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.how); });

// A file that waits for the user's choice when the program ends, killed or asked to quit, is cancelled:
// the next start reads its record cancelled, and nothing of it is left anywhere.
class UnansweredDownloadProgramTest : public PageStartsProgramTest,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(UnansweredDownloadProgramTest, AFileStillWaitingForTheUsersChoiceWhenTheProgramEndsIsCancelled) {
  const bool killed = GetParam();
  server_.route("GET", "/f/update.sh", attachment(kScript));
  server_.route("GET", "/script", startingPage("location.href = '/f/update.sh';"));
  startWindowManager();
  start(at("/script"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return windowTitled(QStringLiteral("Download this file?")).has_value(); },
                              test::kEventWaitMs))
      << seen();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return storedDownload(QStringLiteral("update.sh"))[u"awaitingChoice"].toBool(); },
                      test::kEventWaitMs));
  if (killed) {
    program_->kill();
  } else {
    program_->terminate();
  }
  ASSERT_TRUE(test::waitForEnd(*program_));

  start(QString());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return storedDownload(QStringLiteral("update.sh"))[u"status"].toString() == u"cancelled"; },
      test::kEventWaitMs))
      << QJsonDocument(storedDownload(QStringLiteral("update.sh"))).toJson().toStdString();
  EXPECT_FALSE(storedDownload(QStringLiteral("update.sh"))[u"awaitingChoice"].toBool());
  EXPECT_TRUE(QTest::qWaitFor([&] { return held().isEmpty(); }, test::kEventWaitMs))
      << held().join(u',').toStdString();
  EXPECT_EQ(inFolder(), QStringList());
  EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(KilledOrQuit, UnansweredDownloadProgramTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Killed") : std::string("Quit");
                         });

// Five downloads a page's script starts one after another, with no click or key of the user's: the first
// is kept, and "Download multiple files?" comes before the second.
TEST_F(PageStartsProgramTest, APageDownloadingOnItsOwnIsAskedBeforeItsSecondFile) {
  for (int n = 1; n <= 5; ++n) {
    test::FakeReply note = test::FakeReply::text("note " + QByteArray::number(n), 200, "text/plain");
    note.headers.append({QByteArray("Content-Disposition"),
                         QByteArray("attachment; filename=\"note") + QByteArray::number(n) + ".txt\""});
    server_.route("GET", QByteArray("/f/note") + QByteArray::number(n), note);
  }
  server_.route("GET", "/five",
                startingPage("for (let n = 1; n <= 5; ++n) setTimeout(() => save('/f/note' + n), n * 150);"));
  startWindowManager();
  start(at("/five"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return windowTitled(QStringLiteral("Download multiple files?")).has_value(); },
                      test::kEventWaitMs))
      << seen();
  QTest::qWait(4 * test::kQuietWaitMs);
  EXPECT_EQ(inFolder(), QStringList{QStringLiteral("note1.txt")});
  EXPECT_TRUE(running());
}

}  // namespace
