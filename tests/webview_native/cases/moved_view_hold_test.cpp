#include "plugins/webview/moved_view_hold.h"
#include "foundation/clock.h"
#include "native_webview_fixture.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using plugins::webview::MovedViewHold;

foundation::Time at(std::chrono::milliseconds since) {
  return foundation::Time::fromMicrosecondsSinceEpoch(0) + since;
}

TEST(MovedViewHoldTest, OnlyAPressSoonAfterTheViewMovedInAWindowOfTheSameSizeIsHeld) {
  const QSize window(1000, 800);
  const QRect place(0, 100, 1000, 600);
  struct Case {
    const char* name;
    std::function<void(MovedViewHold&)> then;
    std::chrono::milliseconds pressedAt;
    bool reaches;
  };
  const std::vector<Case> cases = {
      {"placed once", [](MovedViewHold&) {}, 1000ms, true},
      {"placed again where it was", [&](MovedViewHold& h) { h.placed(place, window, at(1000ms)); }, 1000ms,
       true},
      {"pushed down, pressed at once",
       [&](MovedViewHold& h) { h.placed(place.adjusted(0, 29, 0, 0), window, at(1000ms)); }, 1000ms, false},
      {"pushed down, pressed just before half a second",
       [&](MovedViewHold& h) { h.placed(place.adjusted(0, 29, 0, 0), window, at(1000ms)); }, 1499ms, false},
      {"pushed down, pressed half a second on",
       [&](MovedViewHold& h) { h.placed(place.adjusted(0, 29, 0, 0), window, at(1000ms)); }, 1500ms, true},
      {"shrunk from below",
       [&](MovedViewHold& h) { h.placed(place.adjusted(0, 0, 0, -60), window, at(1000ms)); }, 1200ms, false},
      {"moved again later",
       [&](MovedViewHold& h) {
         h.placed(place.adjusted(0, 29, 0, 0), window, at(1000ms));
         h.placed(place, window, at(1400ms));
       },
       1600ms, false},
      {"the window resized",
       [&](MovedViewHold& h) {
         h.placed(place.adjusted(0, 0, 100, 100), {1100, 900}, at(1000ms));
       },
       1000ms, true},
  };
  for (const Case& c : cases) {
    MovedViewHold hold;
    hold.placed(place, window, at(0ms));
    c.then(hold);
    EXPECT_EQ(hold.reaches(at(c.pressedAt)), c.reaches) << c.name;
  }
}

// A page in a window whose bars come and go above and below it; it tells each press it gets.
class MovedViewClickTest : public test::NativeWebviewTest {
 protected:
  void SetUp() override {
    NativeWebviewTest::SetUp();
    server_.route("GET", "/page",
                  test::html("<html><body style='margin:0;height:100vh'><script>"
                             "var presses = 0; addEventListener('mousedown', () => "
                             "window.chrome.webview.postMessage('down ' + (++presses)));"
                             "</script></body></html>"));
    controller_ = createView();
    messages_ = controller_->webMessage().listen([this](const nlohmann::ordered_json& message) {
      said_.push_back(message.is_string() ? message.get<std::string>() : message.dump());
    });
    window_.resize(800, 700);
    auto* column = new QVBoxLayout(&window_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    top_ = new QWidget(&window_);
    top_->setFixedHeight(29);
    top_->hide();
    column->addWidget(top_);
    view_ = qobject_cast<QWebEngineView*>(views_.view(controller_->textureId()));
    column->addWidget(view_, 1);
    bottom_ = new QWidget(&window_);
    bottom_->setFixedHeight(60);
    bottom_->hide();
    column->addWidget(bottom_);
    window_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_, test::kEventWaitMs));
    test::runTask(controller_->loadUrl(server_.url("/page").toString()));
    // The page listens once its script ran. The engine takes a view's first click for reaching it.
    EXPECT_TRUE(waitFor(
        [this] { return test::runTask(controller_->executeScriptInPageWorld(u"window.presses"_s)) == 0; }));
    EXPECT_TRUE(waitFor([this] {
      click();
      return QTest::qWaitFor([this] { return !said_.empty(); }, 200);
    }));
    // The presses of the clicks before that one may still come.
    QTest::qWait(test::kQuietWaitMs);
  }

  void TearDown() override {
    // The view goes with its controller, not with the window.
    view_->setParent(nullptr);
    NativeWebviewTest::TearDown();
  }

  void click() {
    QWidget* target = view_->focusProxy() ? view_->focusProxy() : view_;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(400, 300));
  }

  // Whether the page has told of `presses` presses, and no more once a moment passed.
  bool told(std::size_t presses) {
    return waitFor([&] { return said_.size() >= presses; }) && (QTest::qWait(test::kQuietWaitMs), true) &&
           said_.size() == presses;
  }

  // Lets the window lay itself out after a change.
  void settle() {
    QTest::qWait(50);
    QCoreApplication::processEvents();
  }

  foundation::FakeClock clock_{foundation::Time::fromMicrosecondsSinceEpoch(0)};
  foundation::ClockOverride useClock_{clock_};
  std::shared_ptr<webview_windows::WebviewController> controller_;
  QWidget window_;
  QWidget* top_ = nullptr;
  QWidget* bottom_ = nullptr;
  QWebEngineView* view_ = nullptr;
  std::vector<std::string> said_;

 private:
  foundation::Subscription messages_;
};

// A bar that comes above the page or below it moves the page under the pointer: a click within half a
// second of it does not reach the page, one half a second on does. The user's own resizing of the window
// holds nothing.
TEST_F(MovedViewClickTest, AClickJustAfterABarMovedThePageDoesNotReachIt) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool held;
  };
  const std::vector<Case> cases = {
      {"nothing moved", [] {}, false},
      {"a bar above came", [this] { top_->show(); }, true},
      {"the bar above went", [this] { top_->hide(); }, true},
      {"a bar below came", [this] { bottom_->show(); }, true},
      {"the window grew", [this] { window_.resize(900, 760); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.advance(1s);
    const std::size_t before = said_.size();
    c.change();
    settle();
    click();
    EXPECT_TRUE(told(before + (c.held ? 0 : 1))) << said_.size();
    clock_.advance(500ms);
    click();
    EXPECT_TRUE(told(before + (c.held ? 1 : 2))) << said_.size();
  }
}

}  // namespace
