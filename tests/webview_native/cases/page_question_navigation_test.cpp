#include "foundation/async/completion.h"
#include "foundation/async/spawn.h"
#include "native_webview_fixture.h"

#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using webview_windows::LoadingState;
using webview_windows::ScriptDialog;
using webview_windows::ScriptDialogAnswer;

// A page that asks once in its session, a moment after it loads, and tells the server the answer in a way
// that outlives the page; asked twice, it asks again at once after the first answer.
QByteArray askingPage(const QByteArray& question, int times) {
  return "<html><head><title>Asking</title></head><body><script>"
         "if (!sessionStorage.asked) {"
         "  sessionStorage.asked = 1;"
         "  setTimeout(() => { for (let n = 1; n <= " +
         QByteArray::number(times) + "; n++) navigator.sendBeacon('/answered' + n + '?' + String(" +
         question +
         ")); }, 100);"
         "}</script></body></html>";
}

// The user sends a page elsewhere while its question waits for an answer the user never gives.
class PageQuestionNavigationTest : public test::NativeWebviewTest {
 protected:
  void SetUp() override {
    NativeWebviewTest::SetUp();
    server_.route("GET", "/b", test::html("<html><head><title>B</title></head><body>B</body></html>"));
    server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
    controller_ = createView();
    // The page waits in an event loop of its own, under which no wait of the test's goes on: what the user
    // does while it asks runs from that loop.
    controller_->setScriptDialogRequested([this](ScriptDialog) -> QCoro::Task<ScriptDialogAnswer> {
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

  bool shows(const char* path) {
    return test::runTask(controller_->executeScriptInPageWorld(u"location.pathname"_s)) == path;
  }

  std::shared_ptr<webview_windows::WebviewController> controller_;
  std::vector<foundation::async::Completion<ScriptDialogAnswer>> unanswered_;
  // What the user does once the page asks.
  std::function<QCoro::Task<>()> whileAsked_;
  std::vector<LoadingState> loadStates_;

 private:
  foundation::Subscription states_;
};

// An address loaded, a reload or Back while the page asks answers its question as dismissed, as Cancel
// would, and the view goes where it was sent; a page that asks again at once is answered so too.
TEST_F(PageQuestionNavigationTest, ANavigationWhileThePageAsksDismissesTheQuestionAndGoesOn) {
  struct Case {
    const char* name;
    const char* question;
    int times;
    std::function<QCoro::Task<>()> navigate;
    const char* destination;
    QByteArray answer;
  };
  const auto loadB = [this] { return controller_->loadUrl(server_.url("/b").toString()); };
  const std::vector<Case> cases = {
      {"a prompt, an address", "prompt('Your code?')", 1, loadB, "/b", "null"},
      {"a confirm, an address", "confirm('Subscribe?')", 1, loadB, "/b", "false"},
      {"an alert, an address", "alert('Hello')", 1, loadB, "/b", "undefined"},
      {"a prompt asked again, an address", "prompt('Your code?')", 2, loadB, "/b", "null"},
      {"a prompt, reload", "prompt('Your code?')", 1, [this] { return controller_->reload(); }, "/asking",
       "null"},
      {"a prompt, Back", "prompt('Your code?')", 1, [this] { return controller_->goBack(); }, "/b", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("GET", "/asking", test::html(askingPage(c.question, c.times)));
    server_.clearRequests();
    test::runTask(controller_->loadUrl(server_.url("/b").toString()));
    ASSERT_TRUE(waitFor([&] { return shows("/b"); }));
    test::runTask(controller_->executeScriptInPageWorld(u"sessionStorage.clear(); 1"_s));
    unanswered_.clear();
    loadStates_.clear();
    bool sent = false;
    whileAsked_ = [&] {
      loadStates_.clear();
      sent = true;
      return c.navigate();
    };
    test::runTask(controller_->loadUrl(server_.url("/asking").toString()));
    ASSERT_TRUE(waitFor([&] {
      return sent && !loadStates_.empty() && loadStates_.back() == LoadingState::navigationCompleted &&
             shows(c.destination);
    })) << server_.requests().size();
    for (int n = 1; n <= c.times; ++n) {
      ASSERT_TRUE(waitFor([&] { return answered(n).has_value(); })) << n;
      EXPECT_EQ(answered(n)->toStdString(), c.answer.toStdString()) << n;
    }
    EXPECT_EQ(unanswered_.size(), 1u) << "the page's next question reached the user";
    for (const auto& answer : unanswered_) answer.complete({});
  }
}

}  // namespace
