#include "native_webview_fixture.h"

#include <QWebEngineView>

#include <vector>

namespace {

using namespace Qt::StringLiterals;
using webview_windows::LoadingState;
using webview_windows::ScriptDialog;
using webview_windows::ScriptDialogAnswer;

// Each page tells the test over its message channel what it has done.
const QByteArray kPage =
    "<html><head><title>Page</title></head><body style='margin:0'><div style='height:600px'>Text</div>"
    "</body></html>";

// A page stopped from asking, by the box offered with its second question, and what it does after.
class PageQuestionStopTest : public test::NativeWebviewTest {
 protected:
  void SetUp() override {
    NativeWebviewTest::SetUp();
    for (const char* path : {"/a", "/b", "/f"}) server_.route("GET", path, test::html(kPage));
    server_.route("GET", "/nocontent", test::FakeReply::text(QByteArray(), 204));
    controller_ = createView();
    controller_->setScriptDialogRequested([this](ScriptDialog dialog) -> QCoro::Task<ScriptDialogAnswer> {
      asked_.push_back(dialog);
      co_return ScriptDialogAnswer{answerLeaving_ || !dialog.message.startsWith(u"Are you sure"_s),
                                   {},
                                   answerStop_ && dialog.askedBefore};
    });
    states_ =
        controller_->loadingState().listen([this](LoadingState state) { loadStates_.push_back(state); });
    messages_ = controller_->webMessage().listen([this](const nlohmann::ordered_json& message) {
      said_.push_back(QString::fromStdString(message.dump()));
    });
    loads([this] { test::runTask(controller_->loadUrl(server_.url("/a").toString())); });
  }

  // Runs `script` in the page's own world after the current task, then has the page say `done`.
  bool pageRuns(const QString& script, const QString& done) {
    const QString said = u'"' + done + u'"';
    pageStarts(script + u"; window.chrome.webview.postMessage('"_s + done + u"')"_s);
    return waitFor([&] { return std::find(said_.begin(), said_.end(), said) != said_.end(); });
  }

  // Runs `script` in the page's own world after the current task.
  void pageStarts(const QString& script) {
    test::runTask(
        controller_->executeScriptInPageWorld(u"setTimeout(async () => { "_s + script + u"; }, 0); 1"_s));
  }

  // Runs `start` and waits for the view's load to end.
  bool loads(const std::function<void()>& start) {
    loadStates_.clear();
    start();
    return waitFor([this] {
      return loadStates_.size() >= 2 && loadStates_.front() == LoadingState::loading &&
             loadStates_.back() == LoadingState::navigationCompleted;
    });
  }

  // The page asks twice; the user ticks the box offered with the second question.
  void stopPage() {
    ASSERT_TRUE(pageRuns(u"alert('one'); alert('two')"_s, u"stopped"_s));
    ASSERT_EQ(asked_.size(), 2u);
    ASSERT_TRUE(asked_[1].askedBefore);
  }

  std::shared_ptr<webview_windows::WebviewController> controller_;
  std::vector<ScriptDialog> asked_;
  std::vector<QString> said_;
  std::vector<LoadingState> loadStates_;
  // Whether the user answers OK to the question whether to leave, and ticks the box whenever offered.
  bool answerLeaving_ = true;
  bool answerStop_ = true;

 private:
  foundation::Subscription states_;
  foundation::Subscription messages_;
};

// What the page or the user does between the page being stopped and its next question, and whether that
// question reaches the user: only a new document in the view ends the stop.
TEST_F(PageQuestionStopTest, OnlyANewDocumentEndsAPagesStop) {
  // A page's doing, run in the page's world, after which it says "moved".
  const auto page = [this](const QString& script) {
    return [this, script] { ASSERT_TRUE(pageRuns(script, u"moved"_s)); };
  };
  // A load started by `start`, to its end.
  const auto load = [this](std::function<void()> start) {
    return [this, start] { ASSERT_TRUE(loads(start)); };
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    bool askedAgain;
  };
  const std::vector<Case> cases = {
      {"a hash change", page(u"location.hash = 'later'"_s), false},
      {"a pushed address", page(u"history.pushState(null, '', '/pushed')"_s), false},
      {"a replaced address", page(u"history.replaceState(null, '', '/replaced')"_s), false},
      {"a same-origin frame loaded",
       page(u"await new Promise((loaded) => { const f = document.createElement('iframe'); "
            "f.onload = loaded; f.src = '/f'; document.body.append(f); })"_s),
       false},
      {"a same-origin frame sent to another page",
       page(u"const f = document.createElement('iframe'); "
            "await new Promise((loaded) => { f.onload = loaded; f.src = '/f'; document.body.append(f); }); "
            "await new Promise((loaded) => { f.onload = loaded; f.contentWindow.location.href = '/b'; })"_s),
       false},
      {"a load answered without content", load([this] { pageStarts(u"location.href = '/nocontent'"_s); }),
       false},
      {"a load answered without content, and a pushed address while it runs", load([this] {
         pageStarts(u"location.href = '/nocontent'; history.pushState(null, '', '/pushed')"_s);
       }),
       false},
      {"a load answered without content, and a pushed address and a question while it runs", load([this] {
         pageStarts(
             u"location.href = '/nocontent'; history.pushState(null, '', '/pushed'); alert('in between')"_s);
       }),
       false},
      {"the same address loaded again", load([this] { test::runTask(controller_->reload()); }), true},
      {"the page reloading itself", load([this] { pageStarts(u"location.reload()"_s); }), true},
      {"another page", load([this] { test::runTask(controller_->loadUrl(server_.url("/b").toString())); }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(loads([this] { test::runTask(controller_->loadUrl(server_.url("/a").toString())); }));
    asked_.clear();
    said_.clear();
    stopPage();
    c.act();
    const std::size_t before = asked_.size();
    ASSERT_TRUE(pageRuns(u"alert('three')"_s, u"asked"_s));
    EXPECT_EQ(asked_.size(), before + (c.askedAgain ? 1 : 0));
  }
}

// A page that moves within its document before each question is still offered the box from its second one.
TEST_F(PageQuestionStopTest, TheBoxIsOfferedFromTheSecondQuestionWhateverThePageDoesToItsAddress) {
  for (const QString& move : {u"history.replaceState(null, '', '/a?' + n)"_s,
                              u"history.pushState(null, '', '/a/' + n)"_s, u"location.hash = n"_s}) {
    SCOPED_TRACE(move.toStdString());
    ASSERT_TRUE(loads([this] { test::runTask(controller_->loadUrl(server_.url("/a").toString())); }));
    asked_.clear();
    said_.clear();
    answerStop_ = false;
    ASSERT_TRUE(pageRuns(u"for (const n of [1, 2, 3]) { "_s + move + u"; alert(n); }"_s, u"asked"_s));
    ASSERT_EQ(asked_.size(), 3u);
    EXPECT_FALSE(asked_[0].askedBefore);
    EXPECT_TRUE(asked_[1].askedBefore);
    EXPECT_TRUE(asked_[2].askedBefore);
  }
}

// A stopped page that moved within its document, and would keep the user with its question whether to
// leave, is left without a question when the user goes to another page.
TEST_F(PageQuestionStopTest, AStoppedPageThatMovedWithinItsDocumentIsLeftWithoutAsking) {
  server_.route("GET", "/keeping",
                test::html("<html><body style='margin:0'><div style='height:600px'>Draft</div><script>"
                           "onbeforeunload = (e) => { e.preventDefault(); e.returnValue = 'x'; };"
                           "</script></body></html>"));
  ASSERT_TRUE(loads([this] { test::runTask(controller_->loadUrl(server_.url("/keeping").toString())); }));
  // The engine asks before leaving only a page the user acted in.
  QWidget* view = shownView(*controller_);
  QTest::mouseClick(view->focusProxy() ? view->focusProxy() : view, Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_TRUE(waitFor([this] {
    return test::runTask(
               controller_->executeScriptInPageWorld(u"navigator.userActivation.hasBeenActive"_s)) == true;
  }));
  asked_.clear();
  stopPage();
  ASSERT_TRUE(pageRuns(u"history.replaceState(null, '', '/kept')"_s, u"moved"_s));
  answerLeaving_ = false;
  ASSERT_TRUE(loads([this] { test::runTask(controller_->loadUrl(server_.url("/b").toString())); }));
  EXPECT_EQ(asked_.size(), 2u);
  EXPECT_TRUE(waitFor([this] {
    return test::runTask(controller_->executeScriptInPageWorld(u"location.pathname"_s)) == "/b";
  }));
}

}  // namespace
