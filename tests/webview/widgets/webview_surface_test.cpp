/*
 * Checks how a WebviewSurface embeds a native view, reports its size and takes on a reported
 * cursor, and how a set of Qt buttons maps to one pointer button. The fixture registers a widget
 * under the id the fake host uses and initializes a controller against that host, so a surface can
 * find the widget through the shared registry. What the surface sends is read back from the host's
 * viewCalls, while emitEvent brings events the other way.
 */
#include "varnel/browser/widgets/webview_surface.h"
#include "event_wait.h"
#include "fake_webview_host.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <QTest>

#include <memory>

namespace {

using test::FakeWebviewHost;
using varnel::browser::pointerButtonFor;
using varnel::browser::WebviewSurface;
using webview_windows::PointerButton;
using webview_windows::WebviewController;
using webview_windows::WebviewPermissionDecision;

TEST(PointerButtons, ExactlyOneButtonCounts) {
  EXPECT_EQ(pointerButtonFor(Qt::LeftButton), PointerButton::primary);
  EXPECT_EQ(pointerButtonFor(Qt::RightButton), PointerButton::secondary);
  EXPECT_EQ(pointerButtonFor(Qt::MiddleButton), PointerButton::tertiary);
  // Two buttons held together give none, just like no button, rather than either of the two.
  EXPECT_EQ(pointerButtonFor(Qt::LeftButton | Qt::RightButton), PointerButton::none);
  EXPECT_EQ(pointerButtonFor(Qt::NoButton), PointerButton::none);
}

class WebviewSurfaceTest : public ::testing::Test {
 protected:
  // The registry picks the ids, so widgets are registered until one is given kViewId; this relies
  // on the registry reaching that id.
  void SetUp() override {
    while (true) {
      auto* widget = new QWidget();
      placeholders_.emplace_back(widget);
      if (views_.registerView(widget) == FakeWebviewHost::kViewId) {
        native_ = widget;
        break;
      }
    }
    controller_ = std::make_shared<WebviewController>(host_.appMessenger());
    test::runTask(controller_->initialize(false));
    FakeWebviewHost::settle();
  }

  std::vector<engine::EncodableValue> sizesSent() const {
    std::vector<engine::EncodableValue> sizes;
    for (const auto& call : host_.viewCalls) {
      if (call.method == u"setSize") {
        sizes.push_back(call.arguments);
      }
    }
    return sizes;
  }

  FakeWebviewHost host_;
  engine::ViewRegistry views_;
  std::shared_ptr<WebviewController> controller_;
  QWidget* native_ = nullptr;

 private:
  // Owns every registered widget, native_ included, so a surface must unparent native_ before it
  // dies: Qt deletes children with their parent, and the widget would be deleted twice.
  std::vector<std::unique_ptr<QWidget>> placeholders_;
};

TEST_F(WebviewSurfaceTest, EmbedsTheNativeViewAndGivesItBack) {
  auto surface = std::make_unique<WebviewSurface>(
      controller_, views_,
      [](QString, webview_windows::WebviewPermissionKind, bool) -> QCoro::Task<WebviewPermissionDecision> {
        co_return WebviewPermissionDecision::deny;
      });
  EXPECT_EQ(surface->nativeView(), native_);
  EXPECT_EQ(native_->parentWidget(), surface.get());
  surface.reset();
  EXPECT_EQ(native_->parentWidget(), nullptr);
}

TEST_F(WebviewSurfaceTest, ReportsTheSizeOnceShownAndOnRealChangesOnly) {
  WebviewSurface surface(controller_, views_, {});
  surface.resize(300, 200);
  FakeWebviewHost::settle();
  EXPECT_TRUE(sizesSent().empty());  // nothing before the first showing

  surface.show();
  ASSERT_TRUE(QTest::qWaitFor([this] { return sizesSent().size() == 1; }, test::kEventWaitMs));
  // A named copy, because sizesSent() returns by value and first refers into its elements.
  const std::vector<engine::EncodableValue> firstSizes = sizesSent();
  const auto& first = *firstSizes[0].asList();
  EXPECT_EQ(first[0].toDouble(), 300.0);
  EXPECT_EQ(first[1].toDouble(), 200.0);

  // Neither the same size again nor a move may add a report; only the width going from 300 to 320
  // does.
  surface.resize(300, 200);
  surface.move(40, 40);
  FakeWebviewHost::settle();
  EXPECT_EQ(sizesSent().size(), 1u);
  surface.resize(320, 200);
  ASSERT_TRUE(QTest::qWaitFor([this] { return sizesSent().size() == 2; }, test::kEventWaitMs));
  const std::vector<engine::EncodableValue> laterSizes = sizesSent();
  EXPECT_EQ((*laterSizes[1].asList())[0].toDouble(), 320.0);
}

TEST_F(WebviewSurfaceTest, CursorReportsChangeTheSurfaceCursor) {
  WebviewSurface surface(controller_, views_, {});
  host_.emitEvent(QStringLiteral("cursorChanged"), engine::EncodableValue("text"));
  EXPECT_EQ(surface.cursor().shape(), Qt::IBeamCursor);
}

}  // namespace
