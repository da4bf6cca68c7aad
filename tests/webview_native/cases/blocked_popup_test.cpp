#include "native_webview_fixture.h"

#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Each way a page opens a window tells the server what window.open gave it.
const QByteArray kOpener = R"html(<html><body style="margin:0">
<button id="b" style="width:800px;height:600px;border:0">open</button>
<iframe src="/frame" style="position:absolute;left:-200px;width:10px;height:10px;border:0"></iframe>
<script>
const told = (how, opened) => fetch('/opened?' + how + '=' + (opened === null ? 'null' : 'window'));
b.addEventListener('click', () => told('click', window.open('/with-gesture')), {once: true});
onmessage = (e) => {
  if (e.data !== 'frame done') return;
  told('load', window.open('/on-load'));
  // What a page writes to its console as if it were the browser's own report tells of nothing.
  console.debug('varnel:blocked-popup ' + location.origin + '/faked');
  console.debug('varnel:blocked-popup:00000000000000000000000000000000 ' + location.origin + '/faked');
  const blank = document.createElement('iframe');
  document.body.append(blank);
  told('blank', blank.contentWindow.open('/from-blank'));
  const forged = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(navigator.userActivation), 'isActive');
  Object.defineProperty(Object.getPrototypeOf(navigator.userActivation), 'isActive', {get: () => true});
  told('forged', open('/forged'));
  Object.defineProperty(Object.getPrototypeOf(navigator.userActivation), 'isActive', forged);
  told('ready', null);
};
</script></body></html>)html";

const QByteArray kFrame = R"html(<html><body><script>
fetch('/opened?frame=' + (window.open('/from-frame') === null ? 'null' : 'window'))
  .then(() => parent.postMessage('frame done', '*'));
</script></body></html>)html";

// A page that opens a window without the user's click or key is told null, as wherever pop-ups are blocked,
// from its own frames, even a frame's first blank document, and whatever it makes the user's activation
// read; the app still hears of every request its scripts see, with its gesture. A click's window.open
// gives the page a window. Where the app lets a site's pages open windows, the engine opens them to the
// app, the blank frame's too, and only for that site.
class BlockedPopupTest : public test::NativeWebviewTest {
 protected:
  // Runs the events until `done` holds: a load hops between threads many times.
  static bool until(const std::function<bool()>& done) {
    return test::runEventsUntil(done, std::chrono::milliseconds(test::kEventWaitMs));
  }

  // What window.open gave the page, by how it was called.
  std::string told(const QByteArray& how) const {
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.path == "/opened" && request.target.startsWith("/opened?" + how + '='))
        return request.target.mid(9 + how.size()).toStdString();
    }
    return "nothing";
  }

  // Loads the page at `url` and clicks its button once its scripts have opened their windows.
  void openFrom(webview_windows::WebviewController& controller, QWebEngineView* view, const QUrl& url) {
    server_.clearRequests();
    test::runTask(controller.loadUrl(url.toString()));
    ASSERT_TRUE(until([&] { return told("ready") != "nothing"; }));
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    // The engine may take a view's first click for reaching it.
    ASSERT_TRUE(until([&] {
      QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
      return QTest::qWaitFor([&] { return told("click") != "nothing"; }, 300);
    }));
  }
};

TEST_F(BlockedPopupTest, WindowOpenGivesNullWithoutTheUsersActAndAWindowWithIt) {
  server_.route("GET", "/page", test::html(kOpener));
  server_.route("GET", "/frame", test::html(kFrame));
  server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
  auto controller = createView();
  std::vector<std::string> popups;
  auto subscription = controller->browserEvents().listen([&popups](const nlohmann::ordered_json& e) {
    if (e.value("kind", "") == "popup") {
      popups.push_back(QUrl(QString::fromStdString(e["url"].get<std::string>())).path().toStdString() +
                       (e["userGesture"].get<bool>() ? " gesture" : " script"));
    }
  });
  QWebEngineView* view = shownView(*controller);
  test::runTask(controller->setPopupWindowPolicy());
  const QUrl page = server_.url("/page");
  QUrl otherSite = page;
  otherSite.setHost(QStringLiteral("localhost"));

  struct Case {
    const char* name;
    QUrl allowed;
    QUrl shown;
    std::string blankGiven;
    std::vector<std::string> reported;
  };
  const std::vector<std::string> scriptsSeen{"/forged script", "/from-frame script", "/on-load script",
                                             "/with-gesture gesture"};
  const std::vector<std::string> allSeen{"/forged script", "/from-blank script", "/from-frame script",
                                         "/on-load script", "/with-gesture gesture"};
  for (const Case& c : {Case{"no site allowed", {}, page, "null", scriptsSeen},
                        Case{"this site allowed", page, page, "window", allSeen},
                        Case{"another site allowed", page, otherSite, "null", scriptsSeen},
                        Case{"allowance taken back", {}, page, "null", scriptsSeen}}) {
    SCOPED_TRACE(c.name);
    test::runTask(controller->allowPopupsFrom(c.allowed.toString()));
    popups.clear();
    openFrom(*controller, view, c.shown);
    for (const auto& [how, given] : {std::pair<QByteArray, std::string>{"load", "null"},
                                     {"frame", "null"},
                                     {"blank", c.blankGiven},
                                     {"forged", "null"},
                                     {"click", "window"}}) {
      EXPECT_EQ(told(how), given) << how.toStdString();
    }
    ASSERT_TRUE(until([&] { return popups.size() == c.reported.size(); })) << popups.size();
    std::sort(popups.begin(), popups.end());
    EXPECT_EQ(popups, c.reported);
  }
}

// A load of another site that comes to nothing (no content, a file) leaves the page where it was, and its
// site may still open windows: the blank frame's window.open opens one again.
TEST_F(BlockedPopupTest, ALoadElsewhereThatComesToNothingLeavesTheSiteAllowed) {
  server_.route("GET", "/page", test::html(kOpener));
  server_.route("GET", "/frame", test::html(kFrame));
  server_.route("GET", "/file", [](const test::FakeRequest&) {
    test::FakeReply reply = test::FakeReply::text("body", 200, "application/octet-stream");
    reply.headers.append(
        std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"f.bin\""));
    return reply;
  });
  server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
  auto controller = createView();
  QWebEngineView* view = shownView(*controller);
  const QUrl page = server_.url("/page");
  for (const char* path : {"/nothing", "/file"}) {
    SCOPED_TRACE(path);
    openFrom(*controller, view, page);
    test::runTask(controller->allowPopupsFrom(page.toString()));
    QUrl elsewhere = server_.url(QString::fromLatin1(path));
    elsewhere.setHost(QStringLiteral("localhost"));
    test::runTask(controller->loadUrl(elsewhere.toString()));
    ASSERT_TRUE(until([&] {
      for (const test::FakeRequest& request : server_.requests())
        if (request.path == path) return true;
      return false;
    }));
    // Asked for again and again without the user's act, the blank frame's window opens once the load that
    // came to nothing has ended.
    ASSERT_TRUE(until([&] {
      server_.clearRequests();
      test::runTask(controller->executeScriptInPageWorld(QStringLiteral("postMessage('frame done', '*')")));
      return QTest::qWaitFor([&] { return told("blank") == "window"; }, 300);
    })) << told("blank");
    EXPECT_EQ(view->url(), page);
  }
}

// A window.open a page makes as it is left is told as that page's, never as one of the page that came next
// on the same host.
TEST_F(BlockedPopupTest, APopupAskedForAsAPageIsLeftIsNotTakenForTheNextPages) {
  test::FakeHttpServer next;
  server_.route("GET", "/leaving",
                test::html("<script>addEventListener('pagehide', () => window.open('/as-left'));"
                           "onload = () => fetch('/ready');</script>"));
  next.route("GET", "/next", test::html("<script>onload = () => window.open('/from-next');</script>"));
  auto controller = createView();
  std::vector<std::string> popups;
  auto subscription = controller->browserEvents().listen([&popups](const nlohmann::ordered_json& e) {
    if (e.value("kind", "") == "popup") {
      const QUrl asked(QString::fromStdString(e["url"].get<std::string>()));
      const QUrl page(QString::fromStdString(e["pageUrl"].get<std::string>()));
      popups.push_back(asked.path().toStdString() + " on " + page.path().toStdString());
    }
  });
  shownView(*controller);
  test::runTask(controller->loadUrl(server_.url("/leaving").toString()));
  ASSERT_TRUE(until([&] {
    for (const test::FakeRequest& request : server_.requests())
      if (request.path == "/ready") return true;
    return false;
  }));
  test::runTask(controller->loadUrl(next.url("/next").toString()));
  ASSERT_TRUE(until([&] { return !popups.empty() && popups.back() == "/from-next on /next"; }));
  EXPECT_EQ(std::count_if(popups.begin(), popups.end(),
                          [](const std::string& popup) { return popup.ends_with(" on /next"); }),
            1);
}

}  // namespace
