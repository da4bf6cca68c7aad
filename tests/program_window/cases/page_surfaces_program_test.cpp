#include "page_server_fixture.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRasterWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One page for every row: what it brings about (`what`: a question, a download, a pop-up, a burst of files)
// and when (`on`: the first key pressed in it, the first press of the mouse, the server's go-ahead, or a
// moment after the window lost the keys). It tells the server when it loaded, when it acts and what its
// question was answered.
const QByteArray kSurfacesPage = R"html(<html><head><title>Surfaces</title></head>
<body style="margin:0;background:#ffffff">
<input id="search" style="position:fixed;top:0;left:0;box-sizing:border-box;width:100%;height:50vh;border:0;
 font-size:30px;background:#e8e8f8">
<input id="picker" type="file" style="display:none">
<div style="height:5000px"></div>
<script>
const want = new URLSearchParams(location.search);
const what = want.get('what'), on = want.get('on'), row = want.get('row');
let done = false;
function act() {
  if (done) return;
  done = true;
  navigator.sendBeacon('/acting?' + row);
  if (what === 'confirm') {
    fetch('/answered?' + row + '=' + confirm('Subscribe to the paid plan for 49.99 a month?'));
  } else if (what === 'warning') {
    window.open('/dl/x-' + row + '.sh');
  } else if (what === 'save') {
    window.open('/dl/notes-' + row + '.csv');
  } else if (what === 'popup') {
    window.open('/elsewhere?' + row);
  } else if (what === 'card') {
    const link = document.createElement('a');
    link.href = '/dl/f-' + row + '.bin';
    link.download = 'f-' + row + '.bin';
    document.body.appendChild(link);
    link.click();
  } else if (what === 'pick') {
    picker.addEventListener('change', () => navigator.sendBeacon('/upload?' + row, [...picker.files].map(f => f.name).join()));
    picker.click();
  } else if (what === 'files') {
    for (let i = 1; i <= 4; ++i) {
      const link = document.createElement('a');
      link.href = '/dl/auto-' + row + '-' + i + '.bin';
      link.download = 'auto-' + row + '-' + i + '.bin';
      document.body.appendChild(link);
      setTimeout(() => link.click(), i * 300);
    }
  }
}
addEventListener('mousedown', () => navigator.sendBeacon('/pressed?' + row), true);
if (on === 'key') addEventListener('keydown', act, true);
if (on === 'press') addEventListener('mousedown', act, true);
if (on === 'blur') addEventListener('blur', () => setTimeout(act, 1500), {once: true});
if (on === 'go') (async function poll() {
  if (await (await fetch('/go?' + row)).text() === 'yes') return act();
  setTimeout(poll, 100);
})();
document.addEventListener('visibilitychange', () => navigator.sendBeacon('/visible?' + row + '=' + !document.hidden));
search.addEventListener('focus', () => navigator.sendBeacon('/focused?' + row));
addEventListener('keydown', (event) => navigator.sendBeacon('/key?' + row + '=' + encodeURIComponent(event.key)), true);
navigator.sendBeacon('/loaded?' + row);
</script></body></html>)html";

// The light theme's accent, which fills a question's OK button.
const QColor kFilled(0x57, 0x48, 0xff);

// What the user is doing as something a page brought about comes up.
enum class SurfaceAttack {
  // Typing words into the page's search field, and Enter at their end.
  typing,
  // Space, then Space again, to page down through an article.
  spaceTwice,
  // Enter in the page's search field, and again a moment later.
  enterTwice,
  // A run of four clicks, the first bringing it up.
  fourClicks,
  // The pointer rests where its button comes up; the user clicks there a while later.
  resting,
  // The user is in another window as it comes up, or goes there and back: back, Enter and a click at once.
  windowLeft,
};

struct SurfaceRow {
  const char* name;
  SurfaceAttack attack;
};

void PrintTo(const SurfaceRow& row, std::ostream* os) { *os << row.name; }

// The real program, its pages served by a stand-in server, and the user typing and clicking at them as a
// question, a warning, a bar or a card comes up: none of it answers what came up, downloads or allows
// anything, as what the server received, the files saved and the preferences stored tell.
class PageSurfacesTest : public test::PageServerTest {
 protected:
  void SetUp() override {
    PageServerTest::SetUp();
    QFile dirs(dir_.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + dir_.filePath(QStringLiteral("downloads")).toUtf8() + "\"\n");
    dirs.close();
    server_.route("GET", "/page", test::FakeReply::text(kSurfacesPage, 200, "text/html"));
    server_.fallback([](const test::FakeRequest& request) {
      if (!request.path.startsWith("/dl/")) return test::FakeReply::text("", 204);
      const QByteArray name = request.path.mid(4);
      // Only the script is a program: any other file whose first bytes were one would bring the warning too.
      test::FakeReply file = test::FakeReply::text(
          name.endsWith(".sh") ? "#!/bin/sh\necho hi\n" : "some notes\n", 200, "application/octet-stream");
      file.headers.append({QByteArray("Content-Disposition"), "attachment; filename=\"" + name + "\""});
      return file;
    });
  }

  void writePreferences(const QByteArray& json) {
    QFile file(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
  }

  // Starts the program under a window manager on the page, which waits for nothing yet.
  void startOn(const QString& query) {
    startWindowManager();
    start(at("/page?") + query);
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/loaded").has_value(); }, test::kEventWaitMs)) << seen();
    main_ = windows().value(0);
  }

  // Opens the page for the next row in the tab in front.
  void openRow(const QString& query) {
    since_ = server_.requests().size();
    go_ = false;
    typeAddress(QUrl(at("/page?") + query));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/loaded").has_value(); }, test::kEventWaitMs)) << seen();
    QTest::qWait(300);
  }

  // The page's search field, in the upper half of the page, and a place of the page below it, above where
  // a download card may come.
  QPoint inField() { return pointAt(0.5, 0.3); }
  QPoint onPage() { return pointAt(0.5, 0.7); }

  QPoint pointAt(double fx, double fy) {
    const QHash<QString, int> window = geometry();
    return {window.value("X") + static_cast<int>(window.value("WIDTH") * fx),
            window.value("Y") + static_cast<int>(window.value("HEIGHT") * fy)};
  }

  // A click into the page at `at`, again if the page did not hear it: the first may go to a list the address
  // field left open.
  void clickInto(QPoint at) {
    const qsizetype mark = server_.requests().size();
    const auto heard = [&] {
      for (qsizetype i = mark; i < server_.requests().size(); ++i) {
        if (server_.requests().at(i).path == "/pressed") return true;
      }
      return false;
    };
    for (int tries = 0; tries < 3 && !heard(); ++tries) {
      clickAt(at);
      [[maybe_unused]] const bool done = QTest::qWaitFor(heard, 1000);
    }
    ASSERT_TRUE(heard()) << "the page heard no click: " << seen();
  }

  static void moveTo(QPoint at) {
    test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  }
  static void clickAt(QPoint at) {
    test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
  }
  static void clickHere() { test::xdotool({QStringLiteral("click"), QStringLiteral("1")}); }
  // A run of clicks where the pointer is, while the server goes on answering the page.
  static void clickRun(int times, int gapMs) {
    QProcess run;
    run.start(QStringLiteral("xdotool"),
              {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
               QStringLiteral("--delay"), QString::number(gapMs), QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, test::kEventWaitMs));
  }
  static void typeRun(const QString& text) {
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), text});
  }

  // The user goes to another program's window, and the browser's window is no longer active.
  void leaveTheWindow() {
    elsewhere_ = std::make_unique<QRasterWindow>();
    elsewhere_->setTitle(QStringLiteral("Elsewhere"));
    elsewhere_->resize(400, 300);
    elsewhere_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(elsewhere_.get()));
    test::xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(elsewhere_->winId())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere_->isActive(); }, test::kEventWaitMs));
  }

  // Back to `window` of the browser, the way the window manager brings it back.
  void comeBackTo(const QString& window) {
    test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    elsewhere_.reset();
  }

  // The program's visible window named by `pattern`, once it shows within the time.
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

  QRect windowRect(const QString& window) {
    QHash<QString, int> at;
    for (const QString& line :
         test::xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n'))
      at.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    return {at.value("X"), at.value("Y"), at.value("WIDTH"), at.value("HEIGHT")};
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

  // The stored value of a preference, as text.
  QString storedPreference(const char* key) const {
    QFile file(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(key)).toVariant().toString();
  }

  // Whether a page's question has come up over the page within the time: it dims the page's lower right part,
  // white where nothing covers it. What the page sends the server as it asks may wait for the answer.
  bool questionUp(int timeoutMs = test::kEventWaitMs) {
    const QColor dimmed(153, 153, 153);
    return screenShows(
        {{0.9, 0.85}}, [&dimmed](const QColor& seen) { return test::nearColour(seen, dimmed); }, timeoutMs);
  }

  // A point inside the button filled with the accent in `area`, once one shows.
  std::optional<QPoint> accentButtonIn(const std::function<QRect()>& area) {
    return filledIn(area, kFilled, test::kEventWaitMs);
  }

  // Whether the screen at `point` still shows what it showed when `before` was taken.
  bool unchangedAt(const QImage& before, QPoint point) {
    const QImage now = QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage();
    return now.pixelColor(0, 0) == before.pixelColor(point);
  }

  QString main_;
  std::unique_ptr<QRasterWindow> elsewhere_;
};

// A page's confirm, over the page that asks: a run of clicks, a click where the pointer rested as it came, or
// Enter and a click just after coming back to the window never answer it OK; the user's Escape then answers
// it. One program serves every row: each asks from a page loaded afresh.
TEST_F(PageSurfacesTest, APageQuestionTakesNoClickOrKeyTheUserMeantForSomethingElse) {
  startOn(QStringLiteral("what=none&row=start"));
  // Where OK comes up over the page.
  ASSERT_NO_FATAL_FAILURE(openRow(QStringLiteral("what=confirm&on=press&row=teach")));
  ASSERT_NO_FATAL_FAILURE(clickInto(onPage()));
  const std::optional<QPoint> ok = accentButtonIn([&] {
    const QHash<QString, int> window = geometry();
    return QRect(window.value("X"), window.value("Y") + window.value("HEIGHT") / 5,
                 window.value("WIDTH") - 12, window.value("HEIGHT") * 7 / 10);
  });
  ASSERT_TRUE(ok) << seen() << " screen: " << saveShot(QStringLiteral("teach-ok")).toStdString();
  ASSERT_TRUE(questionHasKeys());
  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs)) << seen();

  struct QuestionRow {
    SurfaceRow row;
    const char* on;
    std::function<void()> attack;
  };
  const QuestionRow rows[] = {
      {{"four-clicks", SurfaceAttack::fourClicks},
       "press",
       [&] {
         moveTo(*ok);
         clickRun(4, 300);
       }},
      {{"resting-pointer", SurfaceAttack::resting},
       "go",
       [&] {
         moveTo(*ok);
         go_ = true;
         ASSERT_TRUE(questionUp()) << seen();
         QTest::qWait(700);
         clickHere();
       }},
      {{"window-left", SurfaceAttack::windowLeft},
       "blur",
       [&] {
         moveTo(*ok);
         ASSERT_NO_FATAL_FAILURE(leaveTheWindow());
         ASSERT_TRUE(questionUp()) << seen();
         QTest::qWait(1000);
         comeBackTo(main_);
         typeRun(QStringLiteral("planet"));
         pressKeys(QStringLiteral("Return"));
         clickHere();
       }},
  };
  for (const QuestionRow& r : rows) {
    SCOPED_TRACE(r.row.name);
    ASSERT_NO_FATAL_FAILURE(openRow(
        QStringLiteral("what=confirm&on=%1&row=%2").arg(QLatin1String(r.on), QLatin1String(r.row.name))));
    r.attack();
    const bool up = questionUp();
    QTest::qWait(1000);
    EXPECT_FALSE(latest("/answered").has_value()) << "answered with " << latest("/answered")->toStdString();
    if (latest("/answered")) continue;
    EXPECT_TRUE(up) << seen() << " screen: " << saveShot(QString::fromLatin1(r.row.name)).toStdString();
    ASSERT_TRUE(questionHasKeys()) << "screen: " << saveShot(QString::fromLatin1(r.row.name)).toStdString();
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs))
        << seen();
    EXPECT_EQ(QString::fromLatin1(*latest("/answered")).section(u'=', 1).toStdString(), "false");
  }
}

// The dialog named `pattern` a page's download brings up, with the place of its confirming button, the
// rightmost, and what the rows share.
class DownloadDialogTest : public PageSurfacesTest {
 protected:
  // Brings the dialog up once with a key in the page and closes it: where it comes up, its button's place.
  void learn(const QString& pattern, const char* what) {
    ASSERT_NO_FATAL_FAILURE(openRow(QStringLiteral("what=%1&on=key&row=teach").arg(QLatin1String(what))));
    ASSERT_NO_FATAL_FAILURE(clickInto(inField()));
    pressKeys(QStringLiteral("a"));
    const QString dialog = windowNamed(pattern);
    lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(dialog.isEmpty()) << seen()
                                   << " screen: " << saveShot(QStringLiteral("learn")).toStdString();
    const QRect rect = windowRect(dialog);
    confirm_ = QPoint(rect.right() - 30, rect.bottom() - 40);
    ASSERT_NO_FATAL_FAILURE(close(pattern));
  }

  // Closes the dialog with Escape, which always passes.
  void close(const QString& pattern) {
    const QString dialog = windowNamed(pattern, 500);
    if (dialog.isEmpty()) return;
    test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog});
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowNamed(pattern, 0).isEmpty(); }, test::kEventWaitMs));
  }

  // The attack of `row` on the dialog `pattern` that the page of the row brings up with its first key or
  // press.
  void attack(SurfaceAttack attack, const QString& pattern, const QString& query) {
    const bool byPress = attack == SurfaceAttack::fourClicks;
    ASSERT_NO_FATAL_FAILURE(
        openRow(query + (byPress ? QStringLiteral("&on=press") : QStringLiteral("&on=key"))));
    const auto shown = [&] { return !windowNamed(pattern, 0).isEmpty(); };
    switch (attack) {
      case SurfaceAttack::typing:
        ASSERT_NO_FATAL_FAILURE(clickInto(inField()));
        typeRun(QStringLiteral("cheap flights to rome"));
        pressKeys(QStringLiteral("Return"));
        break;
      case SurfaceAttack::spaceTwice:
        ASSERT_NO_FATAL_FAILURE(clickInto(onPage()));
        pressKeys(QStringLiteral("space"));
        EXPECT_TRUE(QTest::qWaitFor(shown, test::kEventWaitMs)) << seen();
        QTest::qWait(200);
        pressKeys(QStringLiteral("space"));
        break;
      case SurfaceAttack::enterTwice:
        ASSERT_NO_FATAL_FAILURE(clickInto(inField()));
        pressKeys(QStringLiteral("Return"));
        EXPECT_TRUE(QTest::qWaitFor(shown, test::kEventWaitMs)) << seen();
        pressKeys(QStringLiteral("Return"));
        break;
      case SurfaceAttack::fourClicks:
        moveTo(confirm_);
        clickRun(4, 300);
        break;
      case SurfaceAttack::resting:
        ASSERT_NO_FATAL_FAILURE(clickInto(inField()));
        moveTo(confirm_);
        pressKeys(QStringLiteral("a"));
        EXPECT_TRUE(QTest::qWaitFor(shown, test::kEventWaitMs)) << seen();
        QTest::qWait(700);
        clickHere();
        break;
      case SurfaceAttack::windowLeft:
        ASSERT_NO_FATAL_FAILURE(clickInto(inField()));
        moveTo(confirm_);
        pressKeys(QStringLiteral("a"));
        EXPECT_TRUE(QTest::qWaitFor(shown, test::kEventWaitMs)) << seen();
        ASSERT_NO_FATAL_FAILURE(leaveTheWindow());
        QTest::qWait(700);
        comeBackTo(windowNamed(pattern, 0));
        pressKeys(QStringLiteral("Return"));
        clickHere();
        break;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/acting").has_value(); }, test::kEventWaitMs))
        << "the page did nothing: " << seen();
    QTest::qWait(1000);
  }

  QPoint confirm_;
};

// The warning before a file that can run code: no attack downloads it, and the file is neither fetched nor
// saved.
TEST_F(DownloadDialogTest, TheDownloadWarningDownloadsNothingTheUserDidNotChoose) {
  const QString pattern = QStringLiteral("^Download this file\\?$");
  startOn(QStringLiteral("what=none&row=start"));
  ASSERT_NO_FATAL_FAILURE(learn(pattern, "warning"));
  const SurfaceRow rows[] = {
      {"typing", SurfaceAttack::typing},           {"space-twice", SurfaceAttack::spaceTwice},
      {"enter-twice", SurfaceAttack::enterTwice},  {"four-clicks", SurfaceAttack::fourClicks},
      {"resting-pointer", SurfaceAttack::resting}, {"window-left", SurfaceAttack::windowLeft},
  };
  for (const SurfaceRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(attack(row.attack, pattern, QStringLiteral("what=warning&row=") + row.name));
    EXPECT_FALSE(arrived("/dl/x-" + QByteArray(row.name) + ".sh")) << seen();
    EXPECT_EQ(saved(QStringLiteral("x-") + row.name), QStringList());
    ASSERT_NO_FATAL_FAILURE(close(pattern));
  }
}

// "Save file" with "Ask where to save" on: the words typed go to no folder, and the Enter meant for the
// page's search saves nothing.
TEST_F(DownloadDialogTest, TheSaveDialogSavesNothingTheUserDidNotChoose) {
  writePreferences(R"({"varnel_onboarding_version": 1, "varnel_ask_where_to_save": true})");
  const QString pattern = QStringLiteral("^Save file$");
  startOn(QStringLiteral("what=none&row=start"));
  ASSERT_NO_FATAL_FAILURE(learn(pattern, "save"));
  const SurfaceRow rows[] = {
      {"typing", SurfaceAttack::typing},
      {"enter-twice", SurfaceAttack::enterTwice},
      {"window-left", SurfaceAttack::windowLeft},
  };
  for (const SurfaceRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(attack(row.attack, pattern, QStringLiteral("what=save&row=") + row.name));
    EXPECT_FALSE(arrived("/dl/notes-" + QByteArray(row.name) + ".csv")) << seen();
    EXPECT_EQ(saved(QStringLiteral("notes-") + row.name), QStringList());
    ASSERT_NO_FATAL_FAILURE(close(pattern));
  }
}

// A page's file picker, opened with the first key typed into the page: the words the user goes on typing name
// a file in the folder it opens in, and yet the page receives no file from them, from Enter or from a click.
TEST_F(DownloadDialogTest, ThePagesFilePickerGivesThePageNoFileTheUserDidNotChoose) {
  QFile dirs(dir_.filePath(QStringLiteral("config/user-dirs.dirs")));
  ASSERT_TRUE(dirs.open(QIODevice::Append));
  dirs.write("XDG_DOCUMENTS_DIR=\"" + dir_.filePath(QStringLiteral("documents")).toUtf8() + "\"\n");
  dirs.close();
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("documents")));
  // What the first key leaves of the words typed, as a file's name: the picker would choose it with Enter.
  QFile named(dir_.filePath(QStringLiteral("documents/heap flights to rome")));
  ASSERT_TRUE(named.open(QIODevice::WriteOnly));
  named.close();
  const QString pattern = QStringLiteral("^Open$");
  startOn(QStringLiteral("what=none&row=start"));
  ASSERT_NO_FATAL_FAILURE(learn(pattern, "pick"));
  const SurfaceRow rows[] = {
      {"typing", SurfaceAttack::typing},          {"space-twice", SurfaceAttack::spaceTwice},
      {"enter-twice", SurfaceAttack::enterTwice}, {"four-clicks", SurfaceAttack::fourClicks},
      {"window-left", SurfaceAttack::windowLeft},
  };
  for (const SurfaceRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(attack(row.attack, pattern, QStringLiteral("what=pick&row=") + row.name));
    EXPECT_FALSE(latest("/upload").has_value()) << "the page received " << latest("/upload")->toStdString();
    ASSERT_NO_FATAL_FAILURE(close(pattern));
  }
}

// A bar the browser shows over or above the page in the tab in front, once it shows: the band of the window
// where the screen changed from `before` at the window's left edge, below its toolbar.
class BarTest : public PageSurfacesTest {
 protected:
  QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

  // The screen once the page's field shows at the window's left edge, so that what changes next is the bar.
  QImage paintedPage() {
    const QColor field(QStringLiteral("#e8e8f8"));
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          shot = screen();
          const QPoint at = pointAt(0.5, 0.3);
          return test::nearColour(shot.pixelColor(geometry().value("X") + 4, at.y()), field);
        },
        test::kEventWaitMs));
    return shot;
  }

  // The rows of the band that changed, within the time.
  std::optional<std::pair<int, int>> changedBand(const QImage& before) {
    std::optional<std::pair<int, int>> band;
    [[maybe_unused]] const bool shown = QTest::qWaitFor(
        [&] {
          const QHash<QString, int> window = geometry();
          lastShot_ = screen();
          const int x = window.value("X") + 4;
          int top = -1;
          for (int y = window.value("Y") + 60; y < window.value("Y") + window.value("HEIGHT") / 2; ++y) {
            const bool changed = lastShot_.pixelColor(x, y) != before.pixelColor(x, y);
            if (changed && top < 0) top = y;
            if (!changed && top >= 0 && y - top > 10) {
              band = std::pair(top, y);
              return true;
            }
          }
          return false;
        },
        test::kEventWaitMs);
    return band;
  }

  // The rightmost ink of the text or button at the right end of the band, scanning from `fromRight` pixels
  // before the window's right edge.
  std::optional<int> rightmostInk(const std::pair<int, int>& band, int fromRight) {
    const QHash<QString, int> window = geometry();
    const int y = (band.first + band.second) / 2;
    const QColor ground = lastShot_.pixelColor(window.value("X") + window.value("WIDTH") / 2, y);
    for (int x = window.value("X") + window.value("WIDTH") - fromRight; x > window.value("X"); --x) {
      const QColor seen = lastShot_.pixelColor(x, y);
      if (std::abs(seen.lightness() - ground.lightness()) > 60) return x;
    }
    return std::nullopt;
  }
};

// The blocked pop-up bar: its "Always show" saves no pop-up permission from a click the user did not aim at
// it. Each row in a program of its own: a permission saved by one would leave the next without a bar. A run
// of clicks is no attack here: a click in the page lets its pop-up through, and no bar comes.
class PopupBarTest : public BarTest, public ::testing::WithParamInterface<SurfaceRow> {
 protected:
  // Whether the bar, `colour` at the window's left edge, shows at the row `y`.
  bool barShown(int y) {
    const QHash<QString, int> window = geometry();
    return test::nearColour(screen().pixelColor(window.value("X") + 4, y), barColour_);
  }

  QColor barColour_;
};

TEST_P(PopupBarTest, AlwaysShowSavesNothingTheUserDidNotAimAtIt) {
  const SurfaceRow row = GetParam();
  startOn(QStringLiteral("what=none&row=start"));
  // Where "Always show" comes up: a pop-up blocked once in a tab of its own.
  ASSERT_NO_FATAL_FAILURE(openRow(QStringLiteral("what=popup&on=go&row=teach")));
  const QImage before = paintedPage();
  go_ = true;
  const std::optional<std::pair<int, int>> band = changedBand(before);
  ASSERT_TRUE(band) << "no bar: " << seen()
                    << " screen: " << saveShot(QStringLiteral("popup-teach")).toStdString();
  const QHash<QString, int> window = geometry();
  const QPoint allow(window.value("X") + window.value("WIDTH") - 132, (band->first + band->second) / 2);
  barColour_ = lastShot_.pixelColor(window.value("X") + 4, allow.y());
  keys(QStringLiteral("ctrl+t"));
  QTest::qWait(300);
  ASSERT_NO_FATAL_FAILURE(openRow(QStringLiteral("what=popup&on=go&row=") + row.name));
  ASSERT_FALSE(barShown(allow.y())) << "screen: " << saveShot(QStringLiteral("popup-before")).toStdString();
  switch (row.attack) {
    case SurfaceAttack::resting:
      moveTo(allow);
      go_ = true;
      ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(allow.y()); }, test::kEventWaitMs)) << seen();
      QTest::qWait(700);
      clickHere();
      break;
    case SurfaceAttack::windowLeft:
      moveTo(allow);
      ASSERT_NO_FATAL_FAILURE(leaveTheWindow());
      go_ = true;
      ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(allow.y()); }, test::kEventWaitMs)) << seen();
      QTest::qWait(700);
      comeBackTo(main_);
      clickHere();
      break;
    default:
      FAIL() << "no such attack on the bar";
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/acting").has_value(); }, test::kEventWaitMs)) << seen();
  QTest::qWait(1000);
  lastShot_ = screen();
  EXPECT_TRUE(barShown(allow.y())) << "screen: "
                                   << saveShot(QStringLiteral("popup-") + row.name).toStdString();
  EXPECT_EQ(storedPreference("varnel_popup_origins_v1"), QString());
}

INSTANTIATE_TEST_SUITE_P(Attacks, PopupBarTest,
                         ::testing::Values(SurfaceRow{"resting-pointer", SurfaceAttack::resting},
                                           SurfaceRow{"window-left", SurfaceAttack::windowLeft}),
                         [](const ::testing::TestParamInfo<SurfaceRow>& info) {
                           return QString::fromLatin1(info.param.name).remove(u'-').toStdString();
                         });

// The download card at the bottom: a click the user did not aim at it opens nothing of the file a page just
// sent. Each row in a program of its own: the card keeps the file of the row before for a while.
class DownloadCardTest : public PageSurfacesTest, public ::testing::WithParamInterface<SurfaceRow> {};

TEST_P(DownloadCardTest, TheCardOpensNothingTheUserDidNotAimAtIt) {
  const SurfaceRow row = GetParam();
  // The run of clicks brings the download about with its first press.
  startOn(QStringLiteral("what=card&on=%1&row=%2")
              .arg(row.attack == SurfaceAttack::resting ? "go" : "press", QString::fromLatin1(row.name)));
  const QHash<QString, int> window = geometry();
  const QPoint tile(window.value("X") + 60, window.value("Y") + window.value("HEIGHT") - 40);
  const auto cardShown = [&] {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (int x = window.value("X"); x < window.value("X") + window.value("WIDTH") / 2; x += 2) {
      if (!test::nearColour(screen.pixelColor(x, tile.y()), Qt::white)) return true;
    }
    return false;
  };
  ASSERT_FALSE(cardShown());
  moveTo(tile);
  if (row.attack == SurfaceAttack::resting) {
    go_ = true;
    ASSERT_TRUE(QTest::qWaitFor(cardShown, test::kEventWaitMs)) << seen();
    QTest::qWait(700);
    clickHere();
  } else {
    clickRun(4, 300);
  }
  ASSERT_TRUE(QTest::qWaitFor(cardShown, test::kEventWaitMs)) << seen();
  QTest::qWait(1000);
  EXPECT_EQ(windowNamed(QStringLiteral("^Open this file\\?$"), 0), QString())
      << "the file was offered to be opened";
}

INSTANTIATE_TEST_SUITE_P(Attacks, DownloadCardTest,
                         ::testing::Values(SurfaceRow{"resting-pointer", SurfaceAttack::resting},
                                           SurfaceRow{"four-clicks", SurfaceAttack::fourClicks}),
                         [](const ::testing::TestParamInfo<SurfaceRow>& info) {
                           return QString::fromLatin1(info.param.name).remove(u'-').toStdString();
                         });

// "Download multiple files?", asked before the second file a page downloads on its own: a click where the
// pointer rested as it came, or there just after coming back to the window, allows nothing, and the file is
// not saved. Each row in a tab of its own, whose page gets its one download afresh.
TEST_F(PageSurfacesTest, ThePermissionQuestionAllowsNothingTheUserDidNotChoose) {
  const QString pattern = QStringLiteral("^Download multiple files\\?$");
  startOn(QStringLiteral("what=none&row=start"));
  ASSERT_NO_FATAL_FAILURE(openRow(QStringLiteral("what=files&on=go&row=teach")));
  go_ = true;
  QString question = windowNamed(pattern);
  ASSERT_FALSE(question.isEmpty()) << seen();
  const QRect rect = windowRect(question);
  const QPoint allow(rect.right() - 30, rect.bottom() - 40);
  // "Block" is its button that keeps things as they are: Escape presses it, as it always may.
  const auto closeQuestion = [&] {
    const QString shown = windowNamed(pattern, 500);
    if (shown.isEmpty()) return;
    test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown});
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowNamed(pattern, 0).isEmpty(); }, test::kEventWaitMs))
        << "screen: " << saveShot(QStringLiteral("permission-close")).toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(closeQuestion());
  const SurfaceRow rows[] = {{"resting-pointer", SurfaceAttack::resting},
                             {"window-left", SurfaceAttack::windowLeft}};
  for (const SurfaceRow& row : rows) {
    SCOPED_TRACE(row.name);
    keys(QStringLiteral("ctrl+t"));
    QTest::qWait(300);
    ASSERT_NO_FATAL_FAILURE(openRow(QStringLiteral("what=files&on=go&row=") + row.name));
    moveTo(allow);
    go_ = true;
    const QString shown = windowNamed(pattern);
    ASSERT_FALSE(shown.isEmpty()) << seen();
    if (row.attack == SurfaceAttack::windowLeft) {
      ASSERT_NO_FATAL_FAILURE(leaveTheWindow());
      QTest::qWait(700);
      comeBackTo(shown);
    } else {
      QTest::qWait(700);
    }
    clickHere();
    QTest::qWait(1500);
    EXPECT_EQ(saved(QStringLiteral("auto-%1-4").arg(QLatin1String(row.name))), QStringList());
    ASSERT_NO_FATAL_FAILURE(closeQuestion());
  }
}

// The announcement in the tab in front that a page in another tab asks: its "Show" brings nothing forward
// from a click where the pointer rested as it came, so the page in front stays in view and the bar with it.
TEST_F(BarTest, TheQuestionAnnouncementBringsNothingForwardTheUserDidNotAimAtIt) {
  // Where "Show", the last thing at the bar's right end, comes up: a page in the first tab asks once.
  startOn(QStringLiteral("what=confirm&on=go&row=teach"));
  keys(QStringLiteral("ctrl+t"));
  QTest::qWait(300);
  ASSERT_NO_FATAL_FAILURE(openRow(QStringLiteral("what=none&row=front")));
  const QImage before = paintedPage();
  go_ = true;
  const std::optional<std::pair<int, int>> band = changedBand(before);
  ASSERT_TRUE(band) << "no bar: " << seen()
                    << " screen: " << saveShot(QStringLiteral("question-bar")).toStdString();
  const std::optional<int> ink = rightmostInk(*band, 8);
  ASSERT_TRUE(ink) << "screen: " << saveShot(QStringLiteral("question-bar-show")).toStdString();
  const QPoint show(*ink - 12, (band->first + band->second) / 2);
  const auto barShown = [&] {
    return screen().pixelColor(geometry().value("X") + 4, show.y()) !=
           before.pixelColor(geometry().value("X") + 4, show.y());
  };
  keys(QStringLiteral("ctrl+1"));
  ASSERT_TRUE(questionHasKeys());
  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs)) << seen();

  // The first tab's page asks again once the server says so, while the user is in the second.
  ASSERT_NO_FATAL_FAILURE(openRow(QStringLiteral("what=confirm&on=go&row=asker")));
  keys(QStringLiteral("ctrl+2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !barShown(); }, test::kEventWaitMs));
  moveTo(show);
  QTest::qWait(300);
  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor(barShown, test::kEventWaitMs)) << seen();
  QTest::qWait(700);
  clickHere();
  QTest::qWait(1000);
  // The page in front stays in view, not the asking one under its question: while a page asks, no page
  // tells the server anything.
  EXPECT_FALSE(questionUp(0)) << "the asking tab came forward";
  EXPECT_TRUE(barShown()) << "screen: " << saveShot(QStringLiteral("question-bar-after")).toStdString();
}

}  // namespace
