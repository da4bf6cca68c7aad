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
// from its own frames too and whatever it makes the user's activation read; the app still hears of every
// request, with its gesture. A click's window.open gives the page a window.
class BlockedPopupTest : public test::NativeWebviewTest {
 protected:
  // Runs the events until `done` holds: a load hops between threads many times.
  static bool until(const std::function<bool()>& done) {
    return test::runEventsUntil(done, std::chrono::milliseconds(test::kEventWaitMs));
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
  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  const auto told = [this](const QByteArray& how) -> std::string {
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.path == "/opened" && request.target.startsWith("/opened?" + how + '='))
        return request.target.mid(9 + how.size()).toStdString();
    }
    return "nothing";
  };
  ASSERT_TRUE(until([&] { return told("ready") != "nothing"; }));
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  // The engine may take a view's first click for reaching it.
  ASSERT_TRUE(until([&] {
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
    return QTest::qWaitFor([&] { return told("click") != "nothing"; }, 300);
  }));

  struct Case {
    QByteArray how;
    std::string given;
  };
  for (const Case& c :
       {Case{"load", "null"}, Case{"frame", "null"}, Case{"forged", "null"}, Case{"click", "window"}}) {
    EXPECT_EQ(told(c.how), c.given) << c.how.toStdString();
  }
  ASSERT_TRUE(until([&] { return popups.size() == 4; })) << popups.size();
  std::sort(popups.begin(), popups.end());
  EXPECT_EQ(popups, (std::vector<std::string>{"/forged script", "/from-frame script", "/on-load script",
                                              "/with-gesture gesture"}));
}

}  // namespace
