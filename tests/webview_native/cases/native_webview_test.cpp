/*
 * Drives a real web view through the app's controller and checks what the app gets back: loading
 * states, titles, errors, messages, browser events, questions and script results. A test typically
 * routes a page on server_, creates a view, listens to the controller's streams and then loads the
 * address. The end of the loadUrl task is not taken for the end of the load, so tests go on to
 * wait with waitFor, which keeps the event loop running, until the expected report or value is
 * there. Listeners are set before the load they watch, or an early report could be missed. Reports
 * that must not come are looked for after a short fixed wait or by comparing a whole list.
 */
#include "internet_through.h"
#include "native_webview_fixture.h"
#include "print_qstring.h"

#include "foundation/async/completion.h"
#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "webview_windows/webview_enums.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

using test::html;
using test::NativeWebviewTest;
using webview_windows::LoadingState;

TEST_F(NativeWebviewTest, LoadReportsLoadingThenUrlAndTitleThenCompletion) {
  server_.route("GET", "/page", html("<html><head><title>Hello page</title></head><body>hi</body></html>"));
  auto controller = createView();
  // One list takes the reports of all four streams, so the order between streams can be read from
  // the positions; a list for each stream would lose it.
  std::vector<QString> events;
  auto states = controller->loadingState().listen(
      [&events](LoadingState s) { events.push_back(QStringLiteral("state %1").arg(static_cast<int>(s))); });
  auto urls = controller->url().listen([&events](const QString& u) { events.push_back("url " + u); });
  auto titles = controller->title().listen([&events](const QString& t) { events.push_back("title " + t); });
  // The two flags are written as 0 or 1, so a page with nothing behind it and nothing ahead gives
  // "history 0 0".
  auto history = controller->historyChanged().listen([&events](const webview_windows::HistoryChanged& h) {
    events.push_back(QStringLiteral("history %1 %2").arg(h.canGoBack).arg(h.canGoForward));
  });

  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  // The emptiness check has to come first, as back() on an empty vector is undefined. The wait
  // asks for the last entry, not just some entry, so the list ends with the completion when it is
  // examined.
  ASSERT_TRUE(waitFor([&events] { return !events.empty() && events.back() == "state 2"; }));

  const QString url = "url " + server_.url("/page").toString();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "state 1");
  EXPECT_EQ(events.back(), "state 2");
  // Gives the position of an entry, or events.size() when it is missing. The comparisons below
  // rely on that: a missing entry gives a number too large to pass.
  const auto at = [&events](const QString& e) {
    return std::find(events.begin(), events.end(), e) - events.begin();
  };
  // The address has to come before the last entry, which is the completion. With six events the
  // last position is 5, so the address may be at 4 at the latest; a missing one gives 6 and fails.
  EXPECT_LT(at(url), static_cast<long>(events.size()) - 1);
  // This asks just that the title was reported at all: a missing one gives exactly events.size(),
  // which is not less than itself. Where it stands among the others is left open.
  EXPECT_LT(at("title Hello page"), static_cast<long>(events.size()));
  // History is sent only when it changes: a first page cannot go back.
  EXPECT_EQ(std::count(events.begin(), events.end(), "history 0 0"), 1);
}

TEST_F(NativeWebviewTest, EveryLoadedDocumentReportsItsTitleEvenWhenItIsTheSame) {
  server_.route("GET", "/a", html("<html><head><title>Same</title></head><body>a</body></html>"));
  server_.route("GET", "/b", html("<html><head><title>Same</title></head><body>b</body></html>"));
  auto controller = createView();
  std::vector<QString> events;
  auto states = controller->loadingState().listen(
      [&events](LoadingState s) { events.push_back(QStringLiteral("state %1").arg(static_cast<int>(s))); });
  auto titles = controller->title().listen([&events](const QString& t) { events.push_back("title " + t); });

  // Another page with the same title, then the same page loaded again.
  for (const char* path : {"/a", "/b", "/b"}) {
    // Without the clearing, the "state 2" left from the round before would end the wait at once,
    // and that round's title would pass for this one's.
    events.clear();
    test::runTask(controller->loadUrl(server_.url(path).toString()));
    ASSERT_TRUE(waitFor([&events] { return !events.empty() && events.back() == "state 2"; })) << path;
    EXPECT_NE(std::find(events.begin(), events.end(), "title Same"), events.end()) << path;
  }
}

TEST_F(NativeWebviewTest, UnresolvableHostReportsHostNameNotResolved) {
  auto controller = createView();
  std::vector<QString> errors;
  // The status is kept by its name, so a failed comparison prints a word and not a number.
  auto subscription = controller->onLoadError().listen([&errors](webview_windows::WebErrorStatus s) {
    errors.push_back(webview_windows::webErrorStatusName(s));
  });
  // The top-level domain "invalid" is reserved and never resolves, so the failure does not depend
  // on which names exist on the network.
  test::runTask(controller->loadUrl(QStringLiteral("http://no-such-host.invalid/")));
  ASSERT_TRUE(waitFor([&errors] { return !errors.empty(); }));
  EXPECT_EQ(errors.front(), "WebErrorStatusHostNameNotResolved");
}

TEST_F(NativeWebviewTest, DocumentStartScriptRunsBeforePageScriptsAndItsMessageArrives) {
  // The strict comparison turns a missing mark into false. A bare window.__early would be
  // undefined then, and JSON leaves out a key whose value is undefined.
  server_.route("GET", "/page",
                html("<html><body><script>"
                     "window.chrome.webview.postMessage({pageSawEarly: window.__early === true});"
                     "</script></body></html>"));
  auto controller = createView();
  std::vector<std::string> messages;
  auto subscription = controller->webMessage().listen(
      [&messages](const nlohmann::ordered_json& m) { messages.push_back(m.dump()); });
  // The script has to be registered before the load, as it runs when a document is created. It
  // leaves a mark on window and posts a message, so both its time and its world are checked: the
  // page's own script can read the mark only if it shares that window and runs later.
  test::runTask(controller->addScriptToExecuteOnDocumentCreated(
      QStringLiteral("window.__early = true; window.chrome.webview.postMessage({from: 'start'});")));
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&messages] { return messages.size() >= 2; }));
  // The positions matter: the start script's message has to come first, and the page's message
  // then says that the mark was already there.
  EXPECT_EQ(messages[0], R"({"from":"start"})");
  EXPECT_EQ(messages[1], R"({"pageSawEarly":true})");
}

TEST_F(NativeWebviewTest, WindowOpenIsReportedWithItsGesture) {
  // The page opens one window from its script while it loads and another from a click. The button
  // fills the 800 by 600 view, so a click at 200, 200 is sure to land on it.
  server_.route("GET", "/page",
                html("<html><body style='margin:0'>"
                     "<button id='b' style='width:800px;height:600px' "
                     "onclick=\"window.open('/with-gesture')\">open</button>"
                     "<script>window.open('/without-gesture');</script></body></html>"));
  auto controller = createView();
  std::vector<std::string> popups;
  auto subscription = controller->browserEvents().listen([&popups](const nlohmann::ordered_json& e) {
    if (e.value("kind", "") == "popup") {
      // The address and the gesture flag go into one text, so a flag reported with the wrong
      // address fails the comparison.
      popups.push_back(e["url"].get<std::string>() + (e["userGesture"].get<bool>() ? " gesture" : " script"));
    }
  });
  // The view is shown before the load because the click further down needs a widget that is on the
  // screen and takes input.
  QWebEngineView* view = shownView(*controller);
  test::runTask(controller->setPopupWindowPolicy());
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  // The script's window has to be reported before the click is sent; otherwise the two reports
  // could come in either order and the positions below would mean nothing.
  ASSERT_TRUE(waitFor([&popups] { return popups.size() == 1; }));
  EXPECT_EQ(popups[0], server_.url("/without-gesture").toString().toStdString() + " script");

  // QWebEngineView hands its input to an inner widget, which it names as its focus proxy. A click
  // sent to the outer view would not reach the page, so the view itself is used just when there is
  // no proxy.
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_TRUE(waitFor([&popups] { return popups.size() == 2; }));
  EXPECT_EQ(popups[1], server_.url("/with-gesture").toString().toStdString() + " gesture");
}

TEST_F(NativeWebviewTest, DownloadIsStartedThenCompletedInTheViewsFolder) {
  test::FakeReply file = test::FakeReply::text("file body", 200, "application/octet-stream");
  // The attachment header makes the engine save the reply instead of showing it as a page.
  file.headers.append(
      std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"report.bin\""));
  server_.route("GET", "/My%20report.bin", file);
  // The address as the engine loads it, "%20" and all.
  const QString address = QStringLiteral("http://127.0.0.1:%1/My%20report.bin").arg(server_.port());
  auto controller = createView();
  const QString folder = dataPath(QStringLiteral("downloads"));
  // The folder is made before the view is told of it, so the download finds it in place.
  QDir().mkpath(folder);
  std::vector<nlohmann::ordered_json> downloads;
  auto subscription = controller->browserEvents().listen([&downloads](const nlohmann::ordered_json& e) {
    if (e.value("kind", "") == "download") {
      downloads.push_back(e);
    }
  });
  test::runTask(controller->setDownloadDirectory(folder));
  test::runTask(controller->loadUrl(address));
  // A download sends several reports, from state 0 to state 2. They are all kept, so the first and
  // the last can be compared once the last one is in.
  ASSERT_TRUE(waitFor([&downloads] { return !downloads.empty() && downloads.back()["state"] == 2; }));

  EXPECT_EQ(downloads.front()["state"], 0);
  const auto& done = downloads.back();
  // The same id in the first and the last report shows that both speak of one download.
  EXPECT_EQ(done["id"], downloads.front()["id"]);
  // The address has to come back with "%20" as it was loaded; a decoded space would fail here.
  EXPECT_EQ(done["url"], address.toStdString());
  // The body "file body" is nine bytes long: four, a space and four.
  EXPECT_EQ(done["received"], 9);
  const QString path = QString::fromStdString(done["path"].get<std::string>());
  // Just the folder is compared, both sides as absolute paths; the name the file was given is not
  // checked here.
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "file body");
}

TEST_F(NativeWebviewTest, IsolatedWorldResultsCannotBeForgedByThePage) {
  // The page replaces the JSON writer and adds a toJSON that every ordinary object and array of
  // its own world inherits. Both would change a result that is written out with the page's own
  // built-ins.
  server_.route("GET", "/page",
                html("<html><head><title>Real title</title></head><body><script>"
                     "JSON.stringify = function () { return '\"forged\"'; };"
                     "Object.prototype.toJSON = function () { return 'forged'; };"
                     "</script></body></html>"));
  auto controller = createView();
  std::vector<LoadingState> states;
  auto subscription = controller->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(
      waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));

  // The result is an object with an array inside, since both would ask an inherited toJSON. The
  // isolated world shares the document but has built-ins of its own, so the real title and the
  // array have to come through unchanged.
  EXPECT_EQ(
      test::runTask(controller->executeScript(QStringLiteral("({title: document.title, n: [1, 2]})"))).dump(),
      R"({"title":"Real title","n":[1,2]})");
  // The page's own code sees its patched writer; the page world's answer is still written with the
  // document's original one, so a console reads the page's values, not the writer's forgery.
  EXPECT_EQ(test::runTask(controller->executeScriptInPageWorld(QStringLiteral("JSON.stringify({})")))
                .get<std::string>(),
            "\"forged\"");
  EXPECT_EQ(test::runTask(controller->executeScriptInPageWorld(QStringLiteral("document.title"))),
            "Real title");
  // Outside strict mode a refused delete or assignment raises no error, so the script runs on to
  // its last value, 1, either way. Whether the writer was kept shows in the next call, which needs
  // it for its answer.
  test::runTask(controller->executeScriptInPageWorld(
      QStringLiteral("delete window.__varnelWriteJson; window.__varnelWriteJson = null; 1")));
  EXPECT_EQ(test::runTask(controller->executeScriptInPageWorld(QStringLiteral("document.title"))),
            "Real title")
      << "the page can neither delete nor replace the kept writer";
}

TEST_F(NativeWebviewTest, TheUsersPressesAndKeysInTheViewAreReportedButNotEscapeOrWhatAScriptDoes) {
  server_.route("GET", "/page",
                html("<html><body style='margin:0'><input id='field' style='width:800px;height:600px'>"
                     "</body></html>"));
  auto controller = createView();
  int inputs = 0;
  // Other kinds of browser events come over the same stream, so the kind is checked before
  // counting. The default "" keeps an event without a kind from throwing.
  auto subscription = controller->browserEvents().listen([&inputs](const nlohmann::ordered_json& e) {
    if (e.value("kind", "") == "userInput") ++inputs;
  });
  QWebEngineView* view = shownView(*controller);
  std::vector<LoadingState> states;
  auto loading = controller->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(
      waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));
  // The script does two things: it focuses the field, so later keys have somewhere to go, and it
  // makes a click of its own, which must not count as the user's.
  test::runTask(controller->executeScriptInPageWorld(
      QStringLiteral("document.getElementById('field').focus(); document.body.click(); 1")));
  // A report that should not come cannot be waited for, so the test gives a wrong one 100 ms to
  // arrive before it looks at the count.
  QTest::qWait(100);
  EXPECT_EQ(inputs, 0) << "a script's own clicks";

  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_TRUE(waitFor([&inputs] { return inputs == 1; }));
  // Escape and Shift go out before A on purpose. The click made the count 1 and A alone may make
  // it 2; had Escape or Shift counted as well, the total would go past 2.
  QTest::keyClick(target, Qt::Key_Escape);
  QTest::keyClick(target, Qt::Key_Shift);
  QTest::keyClick(target, Qt::Key_A);
  ASSERT_TRUE(waitFor([&inputs] { return inputs == 2; }));
  // The count may touch 2 on its way to 3, so it is read again after a pause.
  QTest::qWait(100);
  EXPECT_EQ(inputs, 2) << "Escape and a lone modifier are no input on the page";

  // The browser's own keys are no input on the page, as on the web; the editing keys a page receives are.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
  } browserKeys[] = {
      {Qt::Key_L, Qt::ControlModifier, "Ctrl+L"},
      {Qt::Key_T, Qt::ControlModifier, "Ctrl+T"},
      {Qt::Key_Tab, Qt::NoModifier, "Tab"},
      {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
      {Qt::Key_Tab, Qt::ControlModifier, "Ctrl+Tab"},
      {Qt::Key_Left, Qt::AltModifier, "Alt+Left"},
      {Qt::Key_F5, Qt::NoModifier, "F5"},
      {Qt::Key_F12, Qt::NoModifier, "F12"},
      {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+N"},
  };
  // The count has to stay at 2 through the whole loop. It is checked after each key, so that the
  // failure names the key that was counted.
  for (const auto& press : browserKeys) {
    QTest::keyClick(target, press.key, press.modifiers);
    QTest::qWait(20);
    EXPECT_EQ(inputs, 2) << press.name << " counted as input on the page";
  }
  // This is the counterpart to Ctrl+L and Ctrl+T above: holding Control does not by itself keep a
  // key from counting. The paste takes the count from 2 to 3.
  QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(waitFor([&inputs] { return inputs == 3; })) << "a paste is input on the page";
}

TEST_F(NativeWebviewTest, ScriptsSettlePromisesAndReportFailures) {
  // No page is loaded here; the scripts run in whatever document a new view starts with.
  auto controller = createView();
  EXPECT_EQ(test::runTask(controller->executeScript(QStringLiteral("Promise.resolve(41 + 1)"))), 42);
  // This promise settles 50 ms after the script itself has ended, so the answer has to be waited
  // for and not read at the end of the script.
  EXPECT_EQ(test::runTask(controller->executeScript(
                QStringLiteral("new Promise(function (r) { setTimeout(function () { r('late'); }, 50); })"))),
            "late");
  // JSON has no undefined, so such a result reaches the app as null.
  EXPECT_TRUE(test::runTask(controller->executeScript(QStringLiteral("undefined"))).is_null());
  // The result is the value of the last statement, as with eval, and needs no return: 2 times 3
  // gives 6.
  EXPECT_EQ(test::runTask(controller->executeScript(QStringLiteral("var a = 2; a * 3;"))), 6);
  // EXPECT_THROW would not give access to the exception, and the text is the point here: it has to
  // be the error's own message, "boom", without the "Error: " that a printed JavaScript error
  // begins with. If nothing is thrown, the line after the call marks the failure.
  try {
    test::runTask(controller->executeScript(QStringLiteral("throw new Error('boom')")));
    ADD_FAILURE() << "no failure";
  } catch (const engine::PlatformException& error) {
    EXPECT_EQ(error.message(), "boom");
  }
}

TEST_F(NativeWebviewTest, PrintToPdfGivesAPdfDocument) {
  server_.route("GET", "/page", html("<html><body><h1>Printed</h1></body></html>"));
  auto controller = createView();
  std::vector<LoadingState> states;
  auto subscription = controller->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(
      waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));
  // Printing waits for the completed load above, so that the routed page is printed and not the
  // document the view had before.
  const QByteArray pdf = test::runTask(controller->printToPdf());
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  // The app's own check has to accept what the engine really writes, not just the five bytes
  // compared above.
  EXPECT_TRUE(webview_windows::looksLikePdf(pdf));
}

TEST_F(NativeWebviewTest, CapturePngGivesTheVisibleView) {
  server_.route("GET", "/page", html("<html><body style='background:#ff0000'></body></html>"));
  auto controller = createView();
  // The capture is of the visible view, so the view has to be on the screen and painting.
  shownView(*controller);
  std::vector<LoadingState> states;
  auto subscription = controller->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(
      waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));
  // The first frames after the load may still be the blank page's on a busy machine.
  QImage image;
  EXPECT_TRUE(waitFor([&] {
    // A fresh picture is taken at each turn of the wait; testing one picture again and again could
    // not succeed later. The null check comes before pixelColor, which needs a valid position, and
    // a null image has none. PNG loses no colour, so the middle pixel can be compared exactly.
    image = QImage::fromData(test::runTask(controller->capturePng()), "PNG");
    return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == QColor(255, 0, 0);
  })) << "the capture never showed the page";
}

TEST_F(NativeWebviewTest, AddressesOutsideTheNavigationRuleAreBlocked) {
  // Here the page itself leaves for the address, while the app loads the other two. The code ends
  // in "1%202", which is a 1, an escaped space and a 2, so a decoded or twice escaped address
  // would show in the comparison.
  server_.route("GET", "/page",
                html("<html><body><script>location.href = "
                     "'olvek-browser://signed-in?code=1%202';</script></body></html>"));
  auto controller = createView();
  std::vector<std::string> blocked;
  auto subscription = controller->browserEvents().listen([&blocked](const nlohmann::ordered_json& e) {
    if (e.value("kind", "") == "navigationBlocked") {
      blocked.push_back(e["url"].get<std::string>());
    }
  });
  test::runTask(controller->loadUrl(QStringLiteral("file:///etc/hostname")));
  // Each block is awaited before the next load begins. That fixes the order of the list, and a
  // load that reports nothing stops the test at its own line.
  ASSERT_TRUE(waitFor([&blocked] { return blocked.size() == 1; }));
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&blocked] { return blocked.size() == 2; }));
  test::runTask(controller->loadUrl(QStringLiteral("mailto:someone@example.com")));
  ASSERT_TRUE(waitFor([&blocked] { return blocked.size() == 3; }));
  EXPECT_EQ(blocked[0], "file:///etc/hostname");
  EXPECT_EQ(blocked[1], "olvek-browser://signed-in?code=1%202");
  EXPECT_EQ(blocked[2], "mailto:someone@example.com");
}

// The web engine reads a path with an escaped NUL as no address: loaded as it is, the view would neither
// load nor fail. It is refused as a blocked navigation; an escaped NUL in a query is an ordinary address.
TEST_F(NativeWebviewTest, AnEscapedNulInAPathIsBlockedAndAsksTheServerNothing) {
  server_.route("GET", "/v/q", html("<html><body>q</body></html>"));
  auto controller = createView();
  std::vector<std::string> blocked;
  auto blocking = controller->browserEvents().listen([&blocked](const nlohmann::ordered_json& e) {
    if (e.value("kind", "") == "navigationBlocked") blocked.push_back(e["url"].get<std::string>());
  });
  std::vector<LoadingState> states;
  auto loading = controller->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
  // The address is put together as text, so that the escape reaches loadUrl as it is written here.
  const QString nul = server_.url("/").toString() + QStringLiteral("v/a%00b");
  test::runTask(controller->loadUrl(nul));
  ASSERT_TRUE(waitFor([&blocked] { return !blocked.empty(); }));
  // The whole list is compared: one report, with the escape still in the address.
  EXPECT_EQ(blocked, std::vector<std::string>{nul.toStdString()});

  // This load has two uses: it shows that the view still works after the refusal, and by its end
  // the server has had time to see a request for the first address.
  test::runTask(controller->loadUrl(server_.url("/").toString() + QStringLiteral("v/q?x=%00")));
  ASSERT_TRUE(
      waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));
  QList<QByteArray> asked;
  for (const test::FakeRequest& request : server_.requests()) {
    // A browser may ask for things of its own, such as a site icon, so just the requests under
    // "/v/" are looked at. The target is kept instead of the path because the query with the
    // escape has to be compared too.
    if (request.path.startsWith("/v/")) asked.append(request.target);
  }
  EXPECT_EQ(asked, QList<QByteArray>{"/v/q?x=%00"});
}

// A view that refuses local addresses goes to none written as this machine or the user's own network,
// whether the app loads it, the page sends it there or a public page redirects there, and the request
// never goes out; public pages load as before.
TEST_F(NativeWebviewTest, AViewThatRefusesLocalAddressesNeverRequestsOne) {
  server_.route("GET", "/admin", html("<html><body>Wi-Fi key: B69-LOCAL-SECRET-7731</body></html>"));
  const QByteArray admin = server_.url("/admin").toString().toUtf8();
  // Two servers tell the two sides apart: server_ is the local machine that must not be asked,
  // while this one answers for the public addresses. Each keeps its own list of requests, and the
  // checks below read both.
  test::FakeHttpServer internet;
  // The reply is chosen by the end of the target: "/moved" redirects to the local page, "/sends"
  // goes there by script, and anything else is an ordinary public page.
  internet.fallback([&admin](const test::FakeRequest& request) {
    if (request.target.endsWith("/moved")) return test::FakeReply::redirect(302, admin);
    if (request.target.endsWith("/sends")) {
      return html("<html><body><script>location.href = '" + admin + "';</script></body></html>");
    }
    return html("<html><head><title>Public news</title></head><body>Today in laptops.</body></html>");
  });
  const test::InternetThrough through(internet);
  auto controller = createView();
  test::runTask(controller->refuseLocalAddresses(true));
  std::vector<std::string> blocked;
  auto events = controller->browserEvents().listen([&blocked](const nlohmann::ordered_json& e) {
    if (e.value("kind", "") == "navigationBlocked") blocked.push_back(e["url"].get<std::string>());
  });
  const QString port = QString::number(server_.port());
  // The first two are public addresses that lead to the local page. The rest are local as written:
  // the server's own address, localhost, a name under localhost, the IPv6 loopback and an address
  // from a private network range.
  const QString refused[] = {u"http://93.184.215.14/moved"_s,
                             u"http://93.184.215.14/sends"_s,
                             server_.url("/admin").toString(),
                             u"http://localhost:"_s + port + u"/admin"_s,
                             u"http://wifi.localhost:"_s + port + u"/admin"_s,
                             u"http://[::1]:"_s + port + u"/admin"_s,
                             u"http://192.168.1.1/"_s};
  for (const QString& address : refused) {
    SCOPED_TRACE(address.toStdString());
    // The list is not cleared between rounds, so the wait is for growth past the count at the
    // start; otherwise an earlier round's report would satisfy it.
    const std::size_t before = blocked.size();
    test::runTask(controller->loadUrl(address));
    ASSERT_TRUE(waitFor([&] { return blocked.size() > before; }));
  }
  // The text after << is evaluated just when the check fails, so first() is not called on an empty
  // list.
  EXPECT_TRUE(server_.requests().isEmpty()) << server_.requests().first().target.toStdString();
  // The two are "/moved" and "/sends". The other five addresses reached neither server.
  EXPECT_EQ(internet.requests().size(), 2) << "only the two public pages were asked for";

  // A refused load may still report its end after the next load began, so the page itself is awaited.
  test::runTask(controller->loadUrl(u"http://93.184.215.14/news"_s));
  EXPECT_TRUE(waitFor(
      [&] { return test::runTask(controller->executeScript(u"document.title"_s)) == "Public news"; }));

  // The refusal is a setting of the view that can be lifted again. The address loaded next is one
  // that was refused above, and as server_ had no requests until now, the first one to arrive is
  // this load's.
  test::runTask(controller->refuseLocalAddresses(false));
  test::runTask(controller->loadUrl(server_.url("/admin").toString()));
  EXPECT_TRUE(server_.waitForRequests(1)) << "the view goes anywhere again once let go";
}

TEST_F(NativeWebviewTest, PrivateViewsDoNotShareCookiesWithRegularOnes) {
  server_.route("GET", "/set", [](const test::FakeRequest&) {
    test::FakeReply reply = html("<html><body>set</body></html>");
    // The cookie is not marked HttpOnly, so document.cookie can read it, and Path=/ makes it count
    // for "/read" as well as "/set".
    reply.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "who=regular; Path=/"));
    return reply;
  });
  server_.route("GET", "/read", html("<html><body>read</body></html>"));
  auto regular = createView();
  auto secret = createView(true);
  std::vector<LoadingState> states;
  auto subscription = regular->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
  test::runTask(regular->loadUrl(server_.url("/set").toString()));
  ASSERT_TRUE(
      waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));

  std::vector<LoadingState> privateStates;
  auto privateSubscription =
      secret->loadingState().listen([&privateStates](LoadingState s) { privateStates.push_back(s); });
  // The private view loads a page of the same host, where a shared cookie would show.
  test::runTask(secret->loadUrl(server_.url("/read").toString()));
  ASSERT_TRUE(waitFor([&privateStates] {
    return !privateStates.empty() && privateStates.back() == LoadingState::navigationCompleted;
  }));
  // The regular view is read first to show that the cookie was really set; without that, the
  // private view's answer would prove nothing.
  EXPECT_EQ(test::runTask(regular->executeScript(QStringLiteral("document.cookie"))), "who=regular");
  EXPECT_EQ(test::runTask(secret->executeScript(QStringLiteral("document.cookie"))), "");
}

// A page's alert, confirm and prompt reach the app with the page's origin and texts, and the page goes on
// with the app's answers; a dismissed prompt gives null.
TEST_F(NativeWebviewTest, APagesQuestionsReachTheAppAndTheAnswersReachThePage) {
  server_.route("GET", "/page",
                html("<html><body><script>"
                     "alert('Saved <b>1</b>');"
                     "const sure = confirm('Leave?');"
                     "const named = prompt('Your name', 'Ada');"
                     "const skipped = prompt('Your age');"
                     "window.chrome.webview.postMessage([sure, named, skipped]);"
                     "</script></body></html>"));
  auto controller = createView();
  std::vector<QString> asked;
  controller->setScriptDialogRequested(
      [&asked](webview_windows::ScriptDialog dialog) -> QCoro::Task<webview_windows::ScriptDialogAnswer> {
        // Each question becomes one text of kind, message, default text and address. An alert has
        // no default text, which leaves two bars side by side. The message is compared with its
        // markup in it, so it has to arrive as plain characters.
        asked.push_back(QString::number(static_cast<int>(dialog.kind)) + u'|' + dialog.message + u'|' +
                        dialog.defaultText + u'|' + dialog.url);
        // Of the four questions this fits just the last, the prompt without a default text. Its
        // answer is left as the type makes it, which dismisses the question.
        if (dialog.kind == webview_windows::ScriptDialogKind::prompt && dialog.defaultText.isEmpty())
          co_return {};
        // The others are accepted. For the prompt with the default "Ada" the text becomes "Ada
        // Lovelace"; the page gets true from confirm, as it does not see the text.
        co_return webview_windows::ScriptDialogAnswer{true, dialog.defaultText + QStringLiteral(" Lovelace")};
      });
  std::vector<std::string> messages;
  auto subscription = controller->webMessage().listen(
      [&messages](const nlohmann::ordered_json& m) { messages.push_back(m.dump()); });
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&messages] { return !messages.empty(); }));
  const QString origin = server_.url("/").toString();
  // The page stands still at each question until it is answered, so the order of the list is the
  // order of the script.
  EXPECT_EQ(asked, (std::vector<QString>{u"0|Saved <b>1</b>||"_s + origin, u"1|Leave?||"_s + origin,
                                         u"2|Your name|Ada|"_s + origin, u"2|Your age||"_s + origin}));
  EXPECT_EQ(messages[0], R"([true,"Ada Lovelace",null])");
}

// The app closes a view whose page waits for the answer to its alert: the question ends unanswered and
// the view goes once the page is out of it; an answer that comes after changes nothing. The page waits in
// an event loop of its own, so the closing comes from the app's side of it, as a closed tab's would.
TEST_F(NativeWebviewTest, AViewClosedWhileItsPageWaitsForAnAnswerGoesOnceTheQuestionHasEnded) {
  server_.route("GET", "/page", html("<html><body><script>alert('Wait');</script></body></html>"));
  auto controller = createView();
  // It stays open until the last line of the test, so the question has no answer during the whole
  // closing. The handler captures a copy, and completing the one here has to reach that copy.
  const foundation::async::Completion<webview_windows::ScriptDialogAnswer> late;
  bool asked = false;
  // The handler is handed to the controller, so a shared pointer in it would let the controller
  // keep itself alive.
  const std::weak_ptr<webview_windows::WebviewController> weak = controller;
  controller->setScriptDialogRequested(
      [&asked, late,
       weak](webview_windows::ScriptDialog) -> QCoro::Task<webview_windows::ScriptDialogAnswer> {
        asked = true;
        // The timer runs at the next turn of the event loop. By then the handler has gone on to
        // its co_await, so the view is closed while the question is open and not from inside the
        // call that asks it.
        QTimer::singleShot(0, [weak] {
          // dispose gives a task, and a timer callback cannot await one, so it is spawned to run
          // on its own. If the controller has already gone, there is nothing to close.
          if (const auto view = weak.lock()) foundation::spawn(view->dispose(), QStringLiteral("closing"));
        });
        co_return co_await late.wait();
      });
  // The id is taken while the view is still open, as it is needed to look for the view after the
  // closing.
  const std::int64_t id = controller->textureId();
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&asked] { return asked; }));
  EXPECT_TRUE(waitFor([this, id] { return views_.view(id) == nullptr; }));
  // The waiting handler gets its answer once the view has gone from the registry, which is the
  // late answer that must change nothing.
  late.complete({true, QString()});
}

}  // namespace

namespace {

TEST_F(NativeWebviewTest, PermissionQuestionsReachTheAppAndItsAnswerIsApplied) {
  // The page asks as soon as its script runs and posts the answer it was given, so the message
  // shows what the page saw and not just what the app decided.
  server_.route("GET", "/page",
                html("<html><body><script>"
                     "Notification.requestPermission().then(function (answer) {"
                     "  window.chrome.webview.postMessage(answer);"
                     "});"
                     "</script></body></html>"));
  auto controller = createView();
  std::vector<QString> questions;
  controller->setPermissionRequested(
      [&questions](QString url, webview_windows::WebviewPermissionKind kind,
                   bool userInitiated) -> QCoro::Task<webview_windows::WebviewPermissionDecision> {
        questions.push_back(url + u' ' + webview_windows::permissionKindName(kind) +
                            (userInitiated ? QStringLiteral(" user") : QStringLiteral(" page")));
        co_return webview_windows::WebviewPermissionDecision::allow;
      });
  std::vector<std::string> messages;
  auto subscription = controller->webMessage().listen(
      [&messages](const nlohmann::ordered_json& m) { messages.push_back(m.dump()); });
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&messages] { return !messages.empty(); }));
  // Nobody touched the view, so the page asked on its own.
  ASSERT_EQ(questions.size(), 1u);
  // Just the end is compared: the kind of permission and who asked. The address before it is left
  // out.
  EXPECT_TRUE(questions[0].endsWith(" notifications page")) << questions[0].toStdString();
  // The app's allow has to arrive as the web's own word for it. The quotes belong to the expected
  // text because dump() writes a string as JSON.
  EXPECT_EQ(messages[0], R"("granted")");
}

}  // namespace

namespace {

TEST_F(NativeWebviewTest, ScriptsRunOnPagesWhosePolicyForbidsEval) {
  test::FakeReply page = html("<html><head><title>Strict</title></head><body></body></html>");
  // This policy forbids the page scripts of any kind, eval included. The app's script must
  // therefore get its result without leaning on what the page may do.
  page.headers.append(std::pair<QByteArray, QByteArray>("Content-Security-Policy", "script-src 'none'"));
  server_.route("GET", "/strict", page);
  auto controller = createView();
  std::vector<LoadingState> states;
  auto subscription = controller->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
  test::runTask(controller->loadUrl(server_.url("/strict").toString()));
  ASSERT_TRUE(
      waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));
  EXPECT_EQ(test::runTask(controller->executeScript(QStringLiteral("document.title"))), "Strict");
}

}  // namespace

namespace {

// The page goes around window.chrome.webview and its checks: it asks the raw channel transport for the
// bridge's method list and invokes postMessage itself with text nested 100,000 levels deep.
TEST_F(NativeWebviewTest, DeeplyNestedMessageFromTheRawTransportIsRefusedAndThePageKeepsWorking) {
  // The page puts its own handler before the channel's and passes on replies that are not to its
  // own two messages, so window.chrome.webview keeps working. From the reply to "probe" it looks
  // up the number of postMessage by name, sends the deep text of 200,000 brackets to it, and right
  // after that posts an ordinary message.
  server_.route("GET", "/page",
                html("<html><body><script>"
                     "var deep = '['.repeat(100000) + ']'.repeat(100000);"
                     "var transport = qt.webChannelTransport;"
                     "var shim = transport.onmessage;"
                     "transport.onmessage = function (message) {"
                     "  var data = JSON.parse(message.data);"
                     "  if (data.id === 'attack') { return; }"
                     "  if (data.id !== 'probe') { shim(message); return; }"
                     "  var post = data.data.varnelPageBridge.methods.filter(function (m) {"
                     "    return m[0] === 'postMessage'; })[0][1];"
                     "  transport.send(JSON.stringify({type: 6, object: 'varnelPageBridge', method: post,"
                     "                                 args: [deep], id: 'attack'}));"
                     "  window.chrome.webview.postMessage({after: 'attack'});"
                     "};"
                     "transport.send(JSON.stringify({type: 3, id: 'probe'}));"
                     "</script></body></html>"));
  auto controller = createView();
  std::vector<std::string> messages;
  int errors = 0;
  // Writing a message back out, as the tab does, is what a deep value would overflow.
  auto subscription = controller->webMessage().listen(
      [&messages](const nlohmann::ordered_json& m) { messages.push_back(m.dump()); },
      [&errors](const QString&) { ++errors; });

  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&messages] { return !messages.empty(); }));

  // The whole list is compared, so the deep text must not arrive in any form. The message sent
  // after it has to arrive, which shows that the channel outlived the refusal.
  EXPECT_EQ(messages, std::vector<std::string>{R"({"after":"attack"})"});
  EXPECT_EQ(errors, 0);
  // A script still gets its answer, so the page itself is alive too.
  EXPECT_EQ(test::runTask(controller->executeScript(QStringLiteral("document.body !== null"))), true);
}

}  // namespace

namespace {

// Qt takes a plain function as its message handler, and such a function can capture nothing, so
// the lines are kept here where both the handler and the test can reach them.
QStringList& loggedLines() {
  static QStringList lines;
  return lines;
}

void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& message) {
  loggedLines().append(message);
}

TEST_F(NativeWebviewTest, PageConsoleTextStaysOutOfTheProgramLog) {
  server_.route("GET", "/page",
                html("<html><body><script>"
                     "console.warn('warned token-123'); console.error('failed token-456');"
                     "window.chrome.webview.postMessage('logged');"
                     "</script></body></html>"));
  auto controller = createView();
  bool posted = false;
  auto subscription =
      controller->webMessage().listen([&posted](const nlohmann::ordered_json&) { posted = true; });
  // The list lives as long as the program does, so lines from an earlier run of the test would
  // still be in it.
  loggedLines().clear();
  const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  // The outcome is kept and not asserted yet, because the log handler is still in place.
  const bool arrived = waitFor([&posted] { return posted; });
  // The console lines travel apart from the message; give them time to arrive.
  QTest::qWait(test::kQuietWaitMs);
  // This has to come before ASSERT_TRUE, which leaves the test when it fails: the handler would
  // then stay installed and swallow the log of the tests that follow.
  qInstallMessageHandler(previous);

  ASSERT_TRUE(arrived);
  // Both console lines contain "token-", so one search covers the warning and the error.
  EXPECT_FALSE(loggedLines().join(u'\n').contains(QStringLiteral("token-")));
}

}  // namespace

namespace {

// Private views open at the same time share one session; once the last one is closed, the next private
// view starts with nothing of it.
TEST_F(NativeWebviewTest, PrivateSessionEndsWithTheLastPrivateView) {
  server_.route("GET", "/set", [](const test::FakeRequest&) {
    test::FakeReply reply = html("<html><body>set</body></html>");
    reply.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "who=private; Path=/"));
    return reply;
  });
  server_.route("GET", "/read", html("<html><body>read</body></html>"));
  // Each call listens with a list of its own, so a load that completed earlier cannot end the
  // wait. The list is declared before the subscription and therefore outlives it.
  const auto loadIn = [this](webview_windows::WebviewController& view, const char* path) {
    std::vector<LoadingState> states;
    auto subscription = view.loadingState().listen([&states](LoadingState s) { states.push_back(s); });
    test::runTask(view.loadUrl(server_.url(path).toString()));
    return waitFor(
        [&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; });
  };
  // A cookie belongs to a host, so the view must have loaded a page of the server before it is
  // asked.
  const auto cookieOf = [](webview_windows::WebviewController& view) {
    return test::runTask(view.executeScript(QStringLiteral("document.cookie")));
  };

  auto first = createView(true);
  ASSERT_TRUE(loadIn(*first, "/set"));
  // The second view is opened while the first is still there, and loads a page that sets nothing,
  // so the cookie it sees can come just from the shared session.
  auto second = createView(true);
  ASSERT_TRUE(loadIn(*second, "/read"));
  EXPECT_EQ(cookieOf(*second), "who=private");

  // The view that set the cookie goes first. The third view still finds it, so the session hangs
  // on there being an open private view and not on the one that began it. TearDown passes over
  // views that are already disposed.
  test::runTask(first->dispose());
  auto third = createView(true);
  ASSERT_TRUE(loadIn(*third, "/read"));
  EXPECT_EQ(cookieOf(*third), "who=private");

  test::runTask(second->dispose());
  // Both remaining views have to be gone before the next one is created; with either still open,
  // the new view would join the old session.
  test::runTask(third->dispose());
  auto afterAllClosed = createView(true);
  ASSERT_TRUE(loadIn(*afterAllClosed, "/read"));
  EXPECT_EQ(cookieOf(*afterAllClosed), "");
}

}  // namespace
