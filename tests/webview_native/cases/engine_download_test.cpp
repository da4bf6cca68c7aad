#include "native_webview_fixture.h"

#include "plugins/webview/automatic_download_gate.h"
#include "plugins/webview/download_state.h"
#include "webview_windows/webview_enums.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoroTimer>
#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using plugins::webview::AutomaticDownloadGate;
using test::html;
using test::NativeWebviewTest;
using webview_windows::WebviewPermissionDecision;
using webview_windows::WebviewPermissionKind;

// The download events of one view, kept as they come; also after the view is disposed.
class DownloadEvents {
 public:
  explicit DownloadEvents(webview_windows::WebviewController& controller)
      : subscription_(controller.browserEvents().listen(
            [this](const nlohmann::ordered_json& event) {
              if (event.value("kind", "") == "download") events.push_back(event);
            },
            {}, [this] { ended = true; })) {}

  // The last event of the download of that id.
  std::optional<nlohmann::ordered_json> last(const std::string& id) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if ((*it)["id"] == id) return *it;
    }
    return std::nullopt;
  }
  std::set<std::string> ids() const {
    std::set<std::string> out;
    for (const auto& event : events) out.insert(event["id"].get<std::string>());
    return out;
  }
  bool reached(const std::string& id, int state) const {
    const auto event = last(id);
    return event && (*event)["state"] == state;
  }
  // Whether some download has stopped, as completed or as failed.
  bool anyStopped() const {
    return std::ranges::any_of(events, [](const auto& event) { return event["state"] != 0; });
  }

  std::vector<nlohmann::ordered_json> events;
  bool ended = false;

 private:
  foundation::Subscription subscription_;
};

// A body of `chunks` pieces of 2 KiB sent `delay` apart, with no length announced.
test::FakeReply slowBody(int chunks, std::chrono::milliseconds delay) {
  QList<QByteArray> pieces;
  for (int i = 0; i < chunks; ++i) pieces.append(QByteArray(2048, 'z'));
  test::FakeReply reply = test::FakeReply::chunkedBody(pieces, delay);
  reply.headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
  reply.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"big.bin\"")});
  return reply;
}

test::FakeReply attachment(const QByteArray& disposition, const QByteArray& body = "body") {
  test::FakeReply reply = test::FakeReply::text(body, 200, "application/octet-stream");
  reply.headers.append({QByteArray("Content-Disposition"), disposition});
  return reply;
}

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The download belongs to the profile: closing its view neither stops it nor silences it, and the
// app can still cancel it through the closed view's id.
TEST_F(NativeWebviewTest, ADownloadGoesOnAfterItsViewIsDisposedAndReportsItsEnd) {
  // Long enough for the engine's progress reports, about a second apart, to come before the end.
  server_.route("GET", "/big.bin", slowBody(200, 25ms));
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  auto controller = createView();
  DownloadEvents downloads(*controller);
  test::runTask(controller->setDownloadDirectory(folder));
  test::runTask(controller->loadUrl(server_.url("/big.bin").toString()));
  ASSERT_TRUE(waitFor([&] { return !downloads.events.empty() && downloads.events.back()["received"] > 0; }));
  const std::string id = downloads.events.front()["id"];
  // Unknown sizes are reported as 0, never as a guess.
  EXPECT_EQ(downloads.events.back()["total"], 0);

  test::runTask(controller->dispose());
  ASSERT_TRUE(waitFor([&] { return downloads.reached(id, 2); }));
  const auto done = *downloads.last(id);
  EXPECT_EQ(done["received"], 200 * 2048);
  EXPECT_EQ(QFileInfo(QString::fromStdString(done["path"].get<std::string>())).size(), 200 * 2048);
  // Nothing more will come: the view's events end with its last download.
  EXPECT_TRUE(waitFor([&] { return downloads.ended; }));
}

TEST_F(NativeWebviewTest, ADownloadOfADisposedViewIsCancelledThroughItsId) {
  // The pieces keep the engine reporting progress; then the server holds the end of the body, so only
  // the cancel can end this download.
  test::FakeReply endless = slowBody(400, 25ms);
  endless.stallAfterBody = true;
  server_.route("GET", "/big.bin", endless);
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  auto controller = createView();
  DownloadEvents downloads(*controller);
  test::runTask(controller->setDownloadDirectory(folder));
  test::runTask(controller->loadUrl(server_.url("/big.bin").toString()));
  ASSERT_TRUE(waitFor([&] { return !downloads.events.empty() && downloads.events.back()["received"] > 0; }));
  const std::string id = downloads.events.front()["id"];

  test::runTask(controller->dispose());
  test::runTask(controller->cancelDownload(QString::fromStdString(id)));
  ASSERT_TRUE(waitFor([&] { return downloads.reached(id, 1); }));
  EXPECT_TRUE(waitFor([&] { return downloads.ended; }));
  EXPECT_TRUE(waitFor([&] { return filesIn(folder).isEmpty(); })) << filesIn(folder).join(u',').toStdString();
}

// A connection the server cuts mid-body is picked up again by the engine on its own: the download
// goes on under the id and the name it had, and the file arrives once, whole.
TEST_F(NativeWebviewTest, ADownloadWhoseConnectionIsCutGoesOnUnderItsOwnIdAndName) {
  static constexpr qsizetype kWhole = 3 << 20;
  int served = 0;
  server_.route("GET", "/cut.bin", [&served](const test::FakeRequest&) {
    test::FakeReply reply = attachment("attachment; filename=\"cut.bin\"", QByteArray(kWhole, 'c'));
    reply.headers.append({QByteArray("Last-Modified"), QByteArray("Tue, 15 Dec 2026 10:00:00 GMT")});
    // The first answer promises the whole file and closes after a third of it.
    if (served++ == 0) {
      reply.body.truncate(kWhole / 3);
      reply.declaredLength = kWhole;
    }
    return reply;
  });
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  auto controller = createView();
  DownloadEvents downloads(*controller);
  test::runTask(controller->setDownloadDirectory(folder));
  test::runTask(controller->loadUrl(server_.url("/cut.bin").toString()));
  ASSERT_TRUE(waitFor([&] { return downloads.anyStopped(); }));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(served, 2);
  ASSERT_EQ(downloads.ids().size(), 1u);
  const auto done = *downloads.last(*downloads.ids().begin());
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["path"], QDir(folder).filePath(QStringLiteral("cut.bin")).toStdString());
  EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("cut.bin")});
  EXPECT_EQ(QFileInfo(QDir(folder).filePath(QStringLiteral("cut.bin"))).size(), kWhole);
}

// So does the download of a page already closed: the engine picks it up again past its view.
TEST_F(NativeWebviewTest, ADownloadWhoseConnectionIsCutAfterItsViewClosedGoesOnUnderItsOwnId) {
  static constexpr qsizetype kWhole = 3 << 20;
  // A third of the file, then the connection stays silent until it is cut.
  test::FakeReply first = attachment("attachment; filename=\"cut.bin\"", QByteArray(kWhole / 3, 'c'));
  first.declaredLength = kWhole;
  first.stallAfterBody = true;
  server_.route("GET", "/cut.bin", first);
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  auto controller = createView();
  DownloadEvents downloads(*controller);
  test::runTask(controller->setDownloadDirectory(folder));
  test::runTask(controller->loadUrl(server_.url("/cut.bin").toString()));
  ASSERT_TRUE(waitFor([&] { return !downloads.events.empty() && downloads.events.back()["received"] > 0; }));
  test::runTask(controller->dispose());

  // The connection breaks; the same address then answers with the whole file.
  server_.breakConnections();
  server_.route("GET", "/cut.bin", attachment("attachment; filename=\"cut.bin\"", QByteArray(kWhole, 'c')));
  ASSERT_TRUE(waitFor([&] { return downloads.anyStopped(); }));
  ASSERT_EQ(downloads.ids().size(), 1u);
  EXPECT_EQ((*downloads.last(*downloads.ids().begin()))["state"], 2);
  EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("cut.bin")});
  EXPECT_EQ(QFileInfo(QDir(folder).filePath(QStringLiteral("cut.bin"))).size(), kWhole);
  EXPECT_TRUE(waitFor([&] { return downloads.ended; }));
}

// A download that fails for good leaves nothing of itself: the engine keeps what it wrote to pick it up
// again, which nothing here ever does. This server cuts every answer short, so the engine's own
// attempts to pick the download up fail too.
TEST_F(NativeWebviewTest, ADownloadThatFailsLeavesNoPartialFile) {
  test::FakeReply cut = attachment("attachment; filename=\"cut.bin\"", QByteArray(1 << 20, 'c'));
  cut.declaredLength = 3 << 20;
  // What the engine needs to keep a partial file for later.
  cut.headers.append({QByteArray("ETag"), QByteArray("\"v1\"")});
  cut.headers.append({QByteArray("Last-Modified"), QByteArray("Tue, 15 Dec 2026 10:00:00 GMT")});
  server_.route("GET", "/cut.bin", cut);
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  auto controller = createView();
  DownloadEvents downloads(*controller);
  test::runTask(controller->setDownloadDirectory(folder));
  test::runTask(controller->loadUrl(server_.url("/cut.bin").toString()));
  ASSERT_TRUE(waitFor([&] { return downloads.anyStopped(); }));
  EXPECT_EQ(downloads.events.back()["state"], 1);
  EXPECT_FALSE(downloads.events.back().contains("reason"));
  EXPECT_TRUE(waitFor([&] { return filesIn(folder).isEmpty(); })) << filesIn(folder).join(u',').toStdString();
}

// While the app keeps downloads only on its word, nothing of a download is in the download folder before
// that word, finished or still running: its events say it runs and bring its first bytes once, and what the
// app cancels leaves nothing anywhere. Kept, it goes to its own name whole.
TEST_F(NativeWebviewTest, ADownloadKeptOnlyOnTheAppsWordWaitsOutsideTheFolderUntilThen) {
  const QByteArray program = QByteArray::fromHex("7f454c46020101") + QByteArray(6000, 'p');
  test::FakeReply whole = attachment("attachment; filename=\"tool.bin\"", program);
  server_.route("GET", "/whole", whole);
  server_.route("GET", "/slow", slowBody(200, 25ms));
  const QString holding = dataPath(QStringLiteral("held-downloads"));
  const struct {
    const char* path;
    bool keep;
    QString name;
  } cases[] = {{"/whole", true, QStringLiteral("tool.bin")},
               {"/whole", false, QStringLiteral("tool.bin")},
               {"/slow", true, QStringLiteral("big.bin")},
               {"/slow", false, QStringLiteral("big.bin")}};
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.keep ? " kept" : " cancelled"));
    const QString folder = dataPath(QStringLiteral("run%1").arg(++run));
    QDir().mkpath(folder);
    auto controller = createView();
    DownloadEvents downloads(*controller);
    test::runTask(controller->setDownloadDirectory(folder));
    test::runTask(controller->askBeforeKeeping(true));
    test::runTask(controller->loadUrl(server_.url(c.path).toString()));
    const auto headOf = [](const nlohmann::ordered_json& event) {
      return QByteArray::fromBase64(QByteArray::fromStdString(event.value("head", std::string())));
    };
    ASSERT_TRUE(waitFor([&] {
      return std::ranges::any_of(downloads.events,
                                 [&](const auto& event) { return headOf(event).size() == 4096; });
    }));
    const std::string id = downloads.events.front()["id"];
    // The head grows with what arrived, each time the start of the file, until all 4096 bytes are told.
    const QByteArray file = c.path == std::string("/whole") ? program : QByteArray(4096, 'z');
    qsizetype told = 0;
    for (const auto& event : downloads.events) {
      if (!event.contains("head")) continue;
      const QByteArray head = headOf(event);
      EXPECT_GT(head.size(), told);
      EXPECT_EQ(head, file.left(head.size()));
      told = head.size();
    }
    EXPECT_EQ(told, 4096);
    if (c.path == std::string("/whole")) {
      // All there, and still waiting.
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_EQ(downloads.last(id)->at("state"), 0);
      EXPECT_EQ(downloads.last(id)->at("received"), program.size());
      EXPECT_EQ(downloads.last(id)->value("transferred", false), true) << "told as still transferring";
    } else {
      EXPECT_FALSE(downloads.last(id)->contains("transferred")) << "told as transferred while it runs";
    }
    EXPECT_EQ(filesIn(folder), QStringList());
    if (c.keep) {
      test::runTask(controller->keepDownload(QString::fromStdString(id)));
      ASSERT_TRUE(waitFor([&] { return downloads.reached(id, 2); }));
      EXPECT_EQ(filesIn(folder), QStringList{c.name});
      EXPECT_EQ(QString::fromStdString(downloads.last(id)->at("path")), QDir(folder).filePath(c.name));
    } else {
      test::runTask(controller->cancelDownload(QString::fromStdString(id)));
      ASSERT_TRUE(waitFor([&] { return downloads.reached(id, 1); }));
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_EQ(filesIn(folder), QStringList());
    }
    EXPECT_TRUE(waitFor([&] { return filesIn(holding).isEmpty(); }))
        << filesIn(holding).join(u',').toStdString();
  }
}

// A file whose bytes trickle in tells its first ones as they arrive, so that a program's header is known
// long before the file's first 4096 bytes are there.
TEST_F(NativeWebviewTest, ASlowDownloadTellsItsFirstBytesAsTheyArrive) {
  const QByteArray elf = QByteArray::fromHex("7f454c4602010100") + QByteArray(8, '\0');
  test::FakeReply trickle =
      test::FakeReply::chunkedBody({elf, QByteArray(16, 'p'), QByteArray(16, 'p')}, 200ms);
  trickle.headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
  trickle.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"elf.bin\"")});
  // The rest never comes: only what arrived can tell what the file is.
  trickle.stallAfterBody = true;
  server_.route("GET", "/elf.bin", trickle);
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  auto controller = createView();
  DownloadEvents downloads(*controller);
  test::runTask(controller->setDownloadDirectory(folder));
  test::runTask(controller->askBeforeKeeping(true));
  test::runTask(controller->loadUrl(server_.url("/elf.bin").toString()));
  ASSERT_TRUE(waitFor([&] {
    return std::ranges::any_of(downloads.events, [](const auto& event) {
      return QByteArray::fromBase64(QByteArray::fromStdString(event.value("head", std::string())))
          .startsWith(
              "\x7F"
              "ELF");
    });
  }));
  EXPECT_EQ(downloads.events.back()["state"], 0);
  EXPECT_EQ(filesIn(folder), QStringList());
}

// A full disk is the one cause of a failure the events name: the user can mend it.
TEST(DownloadFailureReasonTest, NamesOnlyAFullDisk) {
  using Request = QWebEngineDownloadRequest;
  const struct {
    Request::DownloadState state;
    Request::DownloadInterruptReason reason;
    QString named;
  } cases[] = {
      {Request::DownloadInterrupted, Request::FileNoSpace, QStringLiteral("diskFull")},
      {Request::DownloadInterrupted, Request::FileTooLarge, QString()},
      {Request::DownloadInterrupted, Request::NetworkFailed, QString()},
      {Request::DownloadInterrupted, Request::FileAccessDenied, QString()},
      {Request::DownloadCancelled, Request::FileNoSpace, QString()},
      {Request::DownloadInProgress, Request::NoReason, QString()},
      {Request::DownloadCompleted, Request::NoReason, QString()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugins::webview::protocolFailureReason(c.state, c.reason), c.named)
        << static_cast<int>(c.state) << ' ' << static_cast<int>(c.reason);
  }
}

// Names a server gives are written only in their safe form: one line, nothing that reorders the text on
// screen, no dotfile, and never over a file that is already there.
TEST_F(NativeWebviewTest, HostileNamesAreWrittenUnderTheirSafeFormAndNeverOverAFile) {
  const struct {
    const char* path;
    QByteArray disposition;
    QString written;
  } cases[] = {
      {"/rlo", "attachment; filename*=UTF-8''photo%E2%80%AEgnp.sh", QStringLiteral("photo_gnp.sh")},
      {"/lines", "attachment; filename*=UTF-8''two%0Alines%0D%1B%5B2J.txt",
       QStringLiteral("two_lines__[2J.txt")},
      {"/dot", "attachment; filename=\".bashrc\"", QStringLiteral("bashrc")},
      {"/taken", "attachment; filename=\"report.txt\"", QStringLiteral("report (1).txt")},
      // The engine reads the header itself; its names come out as the download manager's do.
      {"/quoting", R"(attachment; filename="\"quoting\" tested.html")",
       QStringLiteral("_quoting_ tested.html")},
      {"/iso", "attachment; filename*=iso-8859-1''foo-%E4.html", QStringLiteral("foo-\u00E4.html")},
      {"/zero-width", "attachment; filename*=UTF-8''a%E2%80%8Bb.exe", QStringLiteral("a_b.exe")},
      {"/joiner", "attachment; filename*=UTF-8''%E2%81%A0.hidden", QStringLiteral("_.hidden")},
      {"/slash", "attachment; filename*=UTF-8''docs%E2%81%84invoice.pdf", QStringLiteral("docs_invoice.pdf")},
      {"/wide", "attachment; filename*=UTF-8''report.pdf%E3%80%80.exe", QStringLiteral("report.pdf_.exe")},
  };
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  QFile existing(QDir(folder).filePath(QStringLiteral("report.txt")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("the user's own report");
  existing.close();
  for (const auto& c : cases) {
    server_.route("GET", c.path, attachment(c.disposition));
    // A view of its own: the test stays below the automatic downloads a page may start unasked.
    auto controller = createView();
    DownloadEvents downloads(*controller);
    test::runTask(controller->setDownloadDirectory(folder));
    test::runTask(controller->loadUrl(server_.url(c.path).toString()));
    ASSERT_TRUE(waitFor([&] { return !downloads.events.empty() && downloads.events.back()["state"] == 2; }))
        << c.path;
    const QString path = QString::fromStdString(downloads.events.back()["path"].get<std::string>());
    EXPECT_EQ(path, QDir(folder).filePath(c.written)) << c.path;
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.path;
    EXPECT_EQ(written.readAll(), "body");
  }
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), "the user's own report");
}

// A page that starts download after download without the user asking gets one, then the app is asked
// once; its answer decides about that one and the rest.
TEST_F(NativeWebviewTest, APageDownloadingOnItsOwnAsksBeforeItsSecondFile) {
  for (int n = 1; n <= 6; ++n) {
    server_.route("GET", QStringLiteral("/f%1").arg(n).toLatin1(),
                  attachment(QStringLiteral("attachment; filename=\"f%1.txt\"").arg(n).toLatin1()));
  }
  server_.route("GET", "/page",
                html("<html><body><script>"
                     "let n = 0;"
                     "const next = () => {"
                     "  if (++n > 6) { fetch('/done'); return; }"
                     "  const a = document.createElement('a');"
                     "  a.href = '/f' + n; a.download = ''; document.body.appendChild(a); a.click();"
                     "  setTimeout(next, 400);"
                     "};"
                     "next();"
                     "</script></body></html>"));
  server_.route("GET", "/done", test::FakeReply::text("done"));
  // How many times the page's script has run its course.
  const auto runsDone = [this] {
    return std::ranges::count_if(server_.requests(),
                                 [](const test::FakeRequest& r) { return r.path == "/done"; });
  };
  for (const bool allow : {false, true}) {
    const QString folder = dataPath(allow ? QStringLiteral("allowed") : QStringLiteral("refused"));
    QDir().mkpath(folder);
    auto controller = createView();
    std::vector<QString> questions;
    controller->setPermissionRequested(
        [&questions, allow](QString url, WebviewPermissionKind kind,
                            bool userInitiated) -> QCoro::Task<WebviewPermissionDecision> {
          questions.push_back(url + u' ' + webview_windows::permissionKindName(kind) +
                              (userInitiated ? QStringLiteral(" user") : QStringLiteral(" page")));
          co_return allow ? WebviewPermissionDecision::allow : WebviewPermissionDecision::deny;
        });
    DownloadEvents downloads(*controller);
    test::runTask(controller->setDownloadDirectory(folder));
    test::runTask(controller->loadUrl(server_.url("/page").toString()));
    const qsizetype expected = allow ? 6 : 1;
    ASSERT_TRUE(waitFor([&] { return runsDone() == (allow ? 2 : 1); }));
    ASSERT_TRUE(waitFor([&] { return filesIn(folder).size() == expected; }))
        << filesIn(folder).join(u',').toStdString();
    // A download refused too late would show now.
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_EQ(filesIn(folder).size(), expected) << filesIn(folder).join(u',').toStdString();
    EXPECT_EQ(downloads.ids().size(), static_cast<std::size_t>(expected));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], server_.url("/").adjusted(QUrl::RemovePath).toString() +
                                QStringLiteral(" multipleAutomaticDownloads page"));
  }
}

// "Block" leaves nothing of the download held for the question, even when its connection broke while the
// user made up their mind and the engine kept what it had for later.
TEST_F(NativeWebviewTest, ABlockedDownloadLeavesNoFileEvenOnceItsConnectionBroke) {
  server_.route("GET", "/f1", attachment("attachment; filename=\"f1.txt\""));
  test::FakeReply cut = attachment("attachment; filename=\"cut.bin\"", QByteArray(1 << 20, 'c'));
  cut.declaredLength = 3 << 20;
  cut.headers.append({QByteArray("ETag"), QByteArray("\"v1\"")});
  server_.route("GET", "/f2", cut);
  server_.route("GET", "/page",
                html("<html><body><script>"
                     "let n = 0;"
                     "const next = () => {"
                     "  if (++n > 2) return;"
                     "  const a = document.createElement('a');"
                     "  a.href = '/f' + n; a.download = ''; document.body.appendChild(a); a.click();"
                     "  setTimeout(next, 400);"
                     "};"
                     "next();"
                     "</script></body></html>"));
  const QString folder = dataPath(QStringLiteral("refused"));
  QDir().mkpath(folder);
  auto controller = createView();
  bool answered = false;
  controller->setPermissionRequested(
      [this, &answered](QString, WebviewPermissionKind, bool) -> QCoro::Task<WebviewPermissionDecision> {
        // The user answers after the server cut the held download off.
        while (server_.repliesInFlight() > 0 ||
               std::ranges::none_of(server_.requests(), [](const auto& r) { return r.path == "/f2"; })) {
          co_await QCoro::sleepFor(50ms);
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(test::kQuietWaitMs));
        answered = true;
        co_return WebviewPermissionDecision::deny;
      });
  DownloadEvents downloads(*controller);
  test::runTask(controller->setDownloadDirectory(folder));
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&] { return answered; }));
  const QStringList expected{QStringLiteral("f1.txt")};
  EXPECT_TRUE(waitFor([&] { return filesIn(folder) == expected; }))
      << filesIn(folder).join(u',').toStdString();
  EXPECT_EQ(downloads.ids().size(), 1u);
}

// A page whose start(first, last) downloads "/f<first>" to "/f<last>" of its own, 150 ms apart.
test::FakeReply downloadingPage() {
  return html(
      "<html><body><script>"
      "function start(n, last) {"
      "  if (n > last) return;"
      "  const a = document.createElement('a');"
      "  a.href = '/f' + n; a.download = ''; document.body.appendChild(a); a.click();"
      "  setTimeout(() => start(n + 1, last), 150);"
      "}"
      "</script></body></html>");
}

// A click of the user's starts a burst of downloads: one goes, the second asks. Everything the user
// answers "Block" for is gone, also what the page started while the question was open and the user typed
// on it; until the answer nothing of those files is in the user's folder, though the engine goes on
// receiving what a held download was sent. "Allow" lets every one of them through.
TEST_F(NativeWebviewTest, BlockRemovesEveryDownloadHeldForTheQuestionAndAllowKeepsThemAll) {
  for (int n = 1; n <= 6; ++n) {
    server_.route("GET", QStringLiteral("/f%1").arg(n).toLatin1(),
                  attachment(QStringLiteral("attachment; filename=\"f%1.txt\"").arg(n).toLatin1(),
                             QByteArray(200000, 'f')));
  }
  server_.route("GET", "/page", downloadingPage());
  const auto requested = [this](int n) {
    const QByteArray path = QStringLiteral("/f%1").arg(n).toLatin1();
    return std::ranges::any_of(server_.requests(),
                               [&path](const test::FakeRequest& r) { return r.path == path; });
  };
  const QStringList free{QStringLiteral("f1.txt")};
  for (const bool allow : {false, true}) {
    server_.clearRequests();
    const QString folder = dataPath(allow ? QStringLiteral("allowed") : QStringLiteral("blocked"));
    QDir().mkpath(folder);
    auto controller = createView();
    QWebEngineView* view = shownView(*controller);
    QStringList duringQuestion;
    controller->setPermissionRequested(
        [&](QString, WebviewPermissionKind, bool) -> QCoro::Task<WebviewPermissionDecision> {
          // The user types on the page while the question is open.
          QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, Qt::Key_A);
          while (!requested(6)) co_await QCoro::sleepFor(50ms);
          co_await QCoro::sleepFor(std::chrono::milliseconds(test::kQuietWaitMs));
          duringQuestion = filesIn(folder);
          co_return allow ? WebviewPermissionDecision::allow : WebviewPermissionDecision::deny;
        });
    DownloadEvents downloads(*controller);
    test::runTask(controller->setDownloadDirectory(folder));
    test::runTask(controller->loadUrl(server_.url("/page").toString()));
    ASSERT_TRUE(waitFor([&] {
      return test::runTask(controller->executeScriptInPageWorld(QStringLiteral("typeof start"))) ==
             "function";
    }));
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
    test::runTask(controller->executeScriptInPageWorld(QStringLiteral("start(1, 6)")));
    ASSERT_TRUE(waitFor([&] { return !duringQuestion.isEmpty(); }));
    EXPECT_EQ(duringQuestion, free) << duringQuestion.join(u',').toStdString();
    const qsizetype expected = allow ? 6 : 1;
    ASSERT_TRUE(waitFor([&] {
      return downloads.ids().size() == static_cast<std::size_t>(expected) &&
             filesIn(folder).size() == expected;
    })) << filesIn(folder).join(u',').toStdString();
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_EQ(filesIn(folder).size(), expected) << filesIn(folder).join(u',').toStdString();
    EXPECT_EQ(downloads.ids().size(), static_cast<std::size_t>(expected));
    // Each is reported under the name it has in the folder, also one that waited in the holding folder.
    for (const std::string& id : downloads.ids()) {
      EXPECT_TRUE(downloads.reached(id, 2)) << id;
      const QFileInfo path(QString::fromStdString((*downloads.last(id))["path"].get<std::string>()));
      EXPECT_EQ(path.absolutePath(), QFileInfo(folder).absoluteFilePath()) << id;
      EXPECT_TRUE(path.exists()) << path.filePath().toStdString();
    }
    if (!allow) {
      EXPECT_EQ(filesIn(folder), free);
    }
    for (const QString& name : filesIn(folder)) {
      EXPECT_EQ(QFileInfo(QDir(folder).filePath(name)).size(), 200000) << name.toStdString();
    }
  }
}

// Only what the page would count as the user's input lets a download through after "Block": the
// browser's own keys pressed in the view do not.
TEST_F(NativeWebviewTest, TheBrowsersOwnKeysGiveAPageNoMoreDownloadsWithoutAsking) {
  for (int n = 1; n <= 5; ++n) {
    server_.route("GET", QStringLiteral("/f%1").arg(n).toLatin1(),
                  attachment(QStringLiteral("attachment; filename=\"f%1.txt\"").arg(n).toLatin1()));
  }
  server_.route("GET", "/page", downloadingPage());
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
    bool counts;
  } presses[] = {
      {Qt::Key_T, Qt::ControlModifier, "Ctrl+T", false}, {Qt::Key_L, Qt::ControlModifier, "Ctrl+L", false},
      {Qt::Key_F5, Qt::NoModifier, "F5", false},         {Qt::Key_Tab, Qt::NoModifier, "Tab", false},
      {Qt::Key_Escape, Qt::NoModifier, "Escape", false}, {Qt::Key_A, Qt::NoModifier, "a", true},
  };
  int run = 0;
  for (const auto& press : presses) {
    const QString folder = dataPath(QStringLiteral("run%1").arg(++run));
    QDir().mkpath(folder);
    auto controller = createView();
    QWebEngineView* view = shownView(*controller);
    int questions = 0;
    controller->setPermissionRequested(
        [&questions](QString, WebviewPermissionKind, bool) -> QCoro::Task<WebviewPermissionDecision> {
          ++questions;
          co_return WebviewPermissionDecision::deny;
        });
    test::runTask(controller->setDownloadDirectory(folder));
    test::runTask(controller->loadUrl(server_.url("/page").toString()));
    ASSERT_TRUE(waitFor([&] {
      return test::runTask(controller->executeScriptInPageWorld(QStringLiteral("typeof start"))) ==
             "function";
    }));
    // One file, then "Block" for the second.
    test::runTask(controller->executeScriptInPageWorld(QStringLiteral("start(1, 2)")));
    ASSERT_TRUE(waitFor([&] { return questions == 1 && filesIn(folder).size() == 1; }))
        << press.name << ": " << filesIn(folder).join(u',').toStdString();
    // A call after the answer reaches the view after it: the question is closed by now.
    test::runTask(controller->executeScriptInPageWorld(QStringLiteral("0")));
    QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, press.key, press.modifiers);
    test::runTask(controller->executeScriptInPageWorld(QStringLiteral("start(3, 3)")));
    const qsizetype expected = press.counts ? 2 : 1;
    ASSERT_TRUE(waitFor([&] { return filesIn(folder).size() == expected; }))
        << press.name << ": " << filesIn(folder).join(u',').toStdString();
    // A download let through too late would show now.
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_EQ(filesIn(folder).size(), expected) << press.name;
    EXPECT_EQ(questions, 1) << press.name;
  }
}

// The downloads a page starts on its own are counted, and "Block" holds, for its document: a step the page
// takes within it (a pushed address, a #hash) keeps them, and the site's next document starts afresh.
TEST_F(NativeWebviewTest, ADocumentsDownloadsAreCountedAndAnsweredForThatDocumentAlone) {
  for (int n = 1; n <= 5; ++n) {
    server_.route("GET", QStringLiteral("/f%1").arg(n).toLatin1(),
                  attachment(QStringLiteral("attachment; filename=\"f%1.txt\"").arg(n).toLatin1()));
  }
  server_.route("GET", "/page", downloadingPage());
  server_.route("GET", "/next", downloadingPage());
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  auto controller = createView();
  int questions = 0;
  controller->setPermissionRequested(
      [&questions](QString, WebviewPermissionKind, bool) -> QCoro::Task<WebviewPermissionDecision> {
        ++questions;
        co_return WebviewPermissionDecision::deny;
      });
  DownloadEvents downloads(*controller);
  test::runTask(controller->setDownloadDirectory(folder));
  const auto open = [&](const char* path) {
    test::runTask(controller->loadUrl(server_.url(path).toString()));
    ASSERT_TRUE(waitFor([&] {
      return test::runTask(controller->executeScriptInPageWorld(QStringLiteral(
                 "location.pathname + ' ' + typeof start"))) == std::string(path) + " function";
    }));
  };
  const auto files = [&] { return filesIn(folder).join(u',').toStdString(); };
  open("/page");
  test::runTask(controller->executeScriptInPageWorld(QStringLiteral("start(1, 2)")));
  ASSERT_TRUE(waitFor([&] { return questions == 1 && filesIn(folder).size() == 1; })) << files();
  // Moves within the document: "Block" still holds.
  test::runTask(controller->executeScriptInPageWorld(
      QStringLiteral("history.pushState({}, '', '/moved'); location.hash = 'x'; start(3, 3)")));
  ASSERT_TRUE(waitFor([&] {
    return std::ranges::any_of(server_.requests(),
                               [](const test::FakeRequest& r) { return r.path == "/f3"; });
  }));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("f1.txt")});
  EXPECT_EQ(questions, 1);
  // The site's next document gets its one download, then asks.
  open("/next");
  test::runTask(controller->executeScriptInPageWorld(QStringLiteral("start(4, 5)")));
  ASSERT_TRUE(waitFor([&] { return questions == 2 && filesIn(folder).size() == 2; })) << files();
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("f1.txt"), QStringLiteral("f4.txt")}));
  EXPECT_EQ(downloads.ids().size(), 2u);
}

TEST(AutomaticDownloadGateTest, CountsUnaskedStartsAndRemembersTheAnswerUntilTheNextInput) {
  using Verdict = AutomaticDownloadGate::Verdict;
  const QString site = QStringLiteral("https://a.test");
  const QString other = QStringLiteral("https://b.test");

  AutomaticDownloadGate gate;
  for (int i = 0; i < AutomaticDownloadGate::kStartsWithoutAsking; ++i)
    EXPECT_EQ(gate.judge(site), Verdict::start);
  EXPECT_EQ(gate.judge(site), Verdict::ask);
  // While the question is open nothing else starts, not even after an input: the page's next downloads
  // wait for the answer, up to a few, and another page's are refused.
  gate.noteUserInput();
  for (int i = 0; i < AutomaticDownloadGate::kMostWaiting; ++i) EXPECT_EQ(gate.judge(site), Verdict::wait);
  EXPECT_EQ(gate.judge(site), Verdict::refuse);
  EXPECT_EQ(gate.judge(other), Verdict::refuse);
  gate.answered(site, false);
  EXPECT_EQ(gate.judge(site), Verdict::refuse);
  EXPECT_EQ(gate.judge(site), Verdict::refuse);

  // An input of the user's lets one download start after the refusal and gives the page its one again,
  // that one it.
  gate.noteUserInput();
  for (int i = 0; i < AutomaticDownloadGate::kStartsWithoutAsking; ++i)
    EXPECT_EQ(gate.judge(site), Verdict::start);
  EXPECT_EQ(gate.judge(site), Verdict::ask);
  gate.answered(site, true);
  EXPECT_EQ(gate.judge(site), Verdict::start);
  EXPECT_EQ(gate.judge(site), Verdict::start);
  // An answer holds for the origin it was given for.
  EXPECT_EQ(gate.judge(other), Verdict::ask);
  // A late answer for another question changes nothing.
  gate.answered(site, true);
  EXPECT_EQ(gate.judge(other), Verdict::wait);

  // The page's next document starts afresh, also from an open question, and is counted as another one.
  const std::uint64_t before = gate.document();
  gate.newDocument();
  EXPECT_NE(gate.document(), before);
  EXPECT_TRUE(gate.startsNext(other));
  EXPECT_EQ(gate.judge(other), Verdict::start);
  EXPECT_FALSE(gate.startsNext(other));
  EXPECT_EQ(gate.judge(other), Verdict::ask);
  EXPECT_FALSE(gate.startsNext(other));
  gate.answered(other, false);
  gate.newDocument();
  EXPECT_EQ(gate.judge(other), Verdict::start);
}

}  // namespace
