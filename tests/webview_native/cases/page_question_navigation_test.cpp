#include "foundation/async/completion.h"
#include "foundation/async/spawn.h"
#include "native_webview_fixture.h"

#include <QTimer>
#include <QWebEngineView>

#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using webview_windows::LoadingState;
using webview_windows::ScriptDialog;
using webview_windows::ScriptDialogAnswer;

// A page that asks once in its session, a moment after it loads or at the user's first press on it, and
// tells the server the answer in a way that outlives the page; asked twice, it asks again at once after the
// first answer. A page that keeps the user asks before it is left.
QByteArray askingPage(const QByteArray& question, int times, bool onPress, bool keeps) {
  const QByteArray ask = "() => { for (let n = 1; n <= " + QByteArray::number(times) +
                         "; n++) navigator.sendBeacon('/answered' + n + '?' + String(" + question + ")); }";
  return "<html><head><title>Asking</title></head><body style='margin:0;height:100vh'><script>" +
         QByteArray(keeps ? "onbeforeunload = (e) => { e.preventDefault(); e.returnValue = 'x'; };" : "") +
         "if (!sessionStorage.asked) {"
         "  sessionStorage.asked = 1;" +
         (onPress ? "  addEventListener('mousedown', " + ask + ", {once: true});"
                  : "  setTimeout(" + ask + ", 100);") +
         "}</script></body></html>";
}

// The user sends a page elsewhere while its question waits for an answer the user never gives. The engine's
// question whether to leave the page the user answers "leave".
class PageQuestionNavigationTest : public test::NativeWebviewTest {
 protected:
  void SetUp() override {
    NativeWebviewTest::SetUp();
    server_.route("GET", "/b", test::html("<html><head><title>B</title></head><body>B</body></html>"));
    server_.route("GET", "/c", test::html("<html><head><title>C</title></head><body>C</body></html>"));
    server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
    controller_ = createView();
    // The page waits in an event loop of its own, under which no wait of the test's goes on: what the user
    // does while it asks runs from that loop.
    controller_->setScriptDialogRequested([this](ScriptDialog dialog) -> QCoro::Task<ScriptDialogAnswer> {
      asked_.push_back(dialog.message);
      if (dialog.message.startsWith(u"Are you sure"_s) && !std::exchange(holdsLeaveQuestion_, false)) {
        // The user reads the question before answering.
        co_await QCoro::sleepFor(leaveReadFor_);
        co_return ScriptDialogAnswer{true, {}, false};
      }
      const foundation::async::Completion<ScriptDialogAnswer> answer;
      unanswered_.push_back(answer);
      if (whileAsked_) {
        QTimer::singleShot(50, [act = std::exchange(whileAsked_, {})] {
          foundation::spawn(act(), QStringLiteral("Sending the page elsewhere"));
        });
      }
      co_return co_await answer.wait();
    });
    states_ =
        controller_->loadingState().listen([this](LoadingState state) { loadStates_.push_back(state); });
    view_ = shownView(*controller_);
  }

  void TearDown() override {
    for (const auto& answer : unanswered_) answer.complete({});
    NativeWebviewTest::TearDown();
  }

  std::optional<QByteArray> answered(int n) const {
    const QByteArray path = "/answered" + QByteArray::number(n);
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.path == path) return request.target.mid(path.size() + 1);
    }
    return std::nullopt;
  }

  // Runs the events until `done` holds: a load hops between threads many times.
  static bool until(const std::function<bool()>& done) {
    return test::runEventsUntil(done, std::chrono::milliseconds(test::kEventWaitMs));
  }

  // Whether the view shows `path`; not while a document it is leaving cannot say.
  bool shows(const char* path) {
    try {
      return test::runTask(controller_->executeScriptInPageWorld(u"location.pathname"_s)) == path;
    } catch (const std::exception&) {
      return false;
    }
  }

  std::shared_ptr<webview_windows::WebviewController> controller_;
  QWebEngineView* view_ = nullptr;
  std::vector<QString> asked_;
  std::vector<foundation::async::Completion<ScriptDialogAnswer>> unanswered_;
  // What the user does once the page asks.
  std::function<QCoro::Task<>()> whileAsked_;
  std::vector<LoadingState> loadStates_;
  // Whether the next question whether to leave waits for the user instead of being answered "leave".
  bool holdsLeaveQuestion_ = false;
  // How long the user takes to answer "leave".
  std::chrono::milliseconds leaveReadFor_{0};

 private:
  foundation::Subscription states_;
};

// An address loaded, a reload or Back while the page asks answers its question as dismissed, as Cancel
// would, and the view goes where it was sent; a page that asks again at once is answered so too, while the
// engine's question whether to leave a page that keeps the user is asked as ever.
TEST_F(PageQuestionNavigationTest, ANavigationWhileThePageAsksDismissesTheQuestionAndGoesOn) {
  struct Case {
    const char* name;
    const char* question;
    int times;
    bool keeps;
    std::function<QCoro::Task<>()> navigate;
    const char* destination;
    QByteArray answer;
    // The questions that reached the user.
    std::size_t asked;
  };
  const auto loadB = [this] { return controller_->loadUrl(server_.url("/b").toString()); };
  const std::vector<Case> cases = {
      {"a prompt, an address", "prompt('Your code?')", 1, false, loadB, "/b", "null", 1},
      {"a confirm, an address", "confirm('Subscribe?')", 1, false, loadB, "/b", "false", 1},
      {"an alert, an address", "alert('Hello')", 1, false, loadB, "/b", "undefined", 1},
      {"a prompt asked again, an address", "prompt('Your code?')", 2, false, loadB, "/b", "null", 1},
      {"a prompt of a page that keeps the user, an address", "prompt('Your code?')", 1, true, loadB, "/b",
       "null", 2},
      {"a prompt, reload", "prompt('Your code?')", 1, false, [this] { return controller_->reload(); },
       "/asking", "null", 1},
      {"a prompt, Back", "prompt('Your code?')", 1, false, [this] { return controller_->goBack(); }, "/b",
       "null", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine asks whether to leave only a page the user acted in: that page asks at the user's press.
    server_.route("GET", "/asking", test::html(askingPage(c.question, c.times, c.keeps, c.keeps)));
    server_.clearRequests();
    loadStates_.clear();
    test::runTask(controller_->loadUrl(server_.url("/b").toString()));
    ASSERT_TRUE(until([&] {
      return !loadStates_.empty() && loadStates_.back() == LoadingState::navigationCompleted && shows("/b");
    }));
    test::runTask(controller_->executeScriptInPageWorld(u"sessionStorage.clear(); 1"_s));
    asked_.clear();
    unanswered_.clear();
    bool sent = false;
    whileAsked_ = [&] {
      loadStates_.clear();
      sent = true;
      return c.navigate();
    };
    test::runTask(controller_->loadUrl(server_.url("/asking").toString()));
    if (c.keeps) {
      ASSERT_TRUE(until([&] { return shows("/asking"); }));
      QWidget* target = view_->focusProxy() ? view_->focusProxy() : view_;
      ASSERT_TRUE(until([&] {
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
        return QTest::qWaitFor([&] { return sent; }, 200);
      }));
    }
    ASSERT_TRUE(until([&] {
      return sent && !loadStates_.empty() && loadStates_.back() == LoadingState::navigationCompleted &&
             shows(c.destination);
    })) << server_.requests().size();
    for (int n = 1; n <= c.times; ++n) {
      ASSERT_TRUE(until([&] { return answered(n).has_value(); })) << n;
      EXPECT_EQ(answered(n)->toStdString(), c.answer.toStdString()) << n;
    }
    EXPECT_EQ(asked_.size(), c.asked);
    for (const auto& answer : unanswered_) answer.complete({});
  }
}

// An address entered while the engine asks whether to leave the page, asked for a first address or for a
// link the page followed, answers that question as Cancel would and then goes to the address entered. The
// page still keeps the user, so the engine asks once more, for the address entered, and that question is
// the user's to answer: here "leave". A page that sends itself elsewhere again and again gets no question
// of its own in before the one for the address entered, so the user's "leave" never takes the page's way.
TEST_F(PageQuestionNavigationTest, AnAddressEnteredAsThePageAsksWhetherToLeaveGoesThere) {
  struct Case {
    const char* name;
    // How the page is sent elsewhere first, so that the engine asks.
    std::function<QCoro::Task<>()> leave;
    // The questions that reach the user, unless they depend on when the page sends itself elsewhere.
    std::optional<std::size_t> asked = 2;
  };
  const std::vector<Case> cases = {
      {"an address entered first", [this] { return controller_->loadUrl(server_.url("/b").toString()); }},
      {"a link followed",
       [this]() -> QCoro::Task<> {
         co_await controller_->executeScriptInPageWorld(u"setTimeout(() => { location.href = '/b'; }), 1"_s);
       }},
      {"a link followed again and again",
       [this]() -> QCoro::Task<> {
         co_await controller_->executeScriptInPageWorld(
             u"setInterval(() => { location.href = '/b'; }, 20), 1"_s);
       },
       std::nullopt},
  };
  server_.route("GET", "/keeping", test::html(askingPage("1", 0, false, true)));
  leaveReadFor_ = std::chrono::milliseconds(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::runTask(controller_->loadUrl(server_.url("/keeping").toString()));
    ASSERT_TRUE(until([&] { return shows("/keeping"); }));
    // The engine asks whether to leave only a page the user acted in.
    QWidget* target = view_->focusProxy() ? view_->focusProxy() : view_;
    ASSERT_TRUE(until([&] {
      QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
      return test::runTask(
                 controller_->executeScriptInPageWorld(u"navigator.userActivation.hasBeenActive"_s)) == true;
    }));
    asked_.clear();
    unanswered_.clear();
    server_.clearRequests();
    holdsLeaveQuestion_ = true;
    bool sent = false;
    whileAsked_ = [&] {
      loadStates_.clear();
      sent = true;
      return controller_->loadUrl(server_.url("/c").toString());
    };
    test::runTask(c.leave());
    ASSERT_TRUE(until([&] {
      return sent && !loadStates_.empty() && loadStates_.back() == LoadingState::navigationCompleted &&
             shows("/c");
    })) << asked_.size();
    if (c.asked) {
      EXPECT_EQ(asked_.size(), *c.asked);
    }
    EXPECT_TRUE(std::none_of(server_.requests().cbegin(), server_.requests().cend(),
                             [](const test::FakeRequest& request) { return request.path == "/b"; }));
    for (const auto& answer : unanswered_) answer.complete({});
  }
}

}  // namespace
