/*
 * Joins a caption bar to a fake window host over an in-process messenger pair and checks both
 * directions. Host messages sent with hostSays pass through the frame controller and show up as
 * tooltips and hover states, while clicks and gestures on the widgets come back as method calls
 * that commands counts. The controller must be initialized against an answering host before the
 * bar is used, because it drops commands and regions until then. Button colours and glyph strokes
 * are checked as plain functions, without the fixture.
 */
#include "varnel/browser/widgets/window_caption_bar.h"
#include "fake_host.h"
#include "run_task.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/widgets/window_caption_button.h"
#include "varnel/browser/widgets/window_caption_buttons.h"
#include "varnel/browser/widgets/window_caption_glyph.h"
#include "varnel/browser/widgets/window_drag_region.h"

#include <QTest>

#include <gtest/gtest.h>

using engine::EncodableMap;
using frame_test::drain;
using frame_test::FakeHostChannel;
using varnel::app::WindowFrameController;
using varnel::app::WindowHeader;
using varnel::browser::WindowCaptionBar;
using varnel::browser::WindowCaptionButton;

namespace {

class WindowCaptionBarTest : public ::testing::Test {
 protected:
  WindowCaptionBarTest() {
    std::tie(app_, hostEnd_) = engine::Messenger::createPair();
    host_ = std::make_unique<FakeHostChannel>(WindowFrameController::kChannel, hostEnd_.get());
    // The answer must be in place before initialize runs below: a successful reply, even an empty
    // map, is what turns the controller on. Other methods are acknowledged with an empty value.
    host_->answer = [](const engine::MethodCall& call, const engine::MethodResult& result) {
      result.success(call.method == "initialize" ? engine::EncodableValue(EncodableMap{})
                                                 : engine::EncodableValue());
    };
    frame_ = std::make_unique<WindowFrameController>(app_.get());
    test::runTask(frame_->initialize());
  }

  void hostSays(const QString& method, engine::EncodableValue arguments) {
    test::runTask(host_->channel().invokeMethod(method, std::move(arguments)));
  }

  // Drains first so that calls still queued by the widgets have reached the host. The count covers
  // the whole test so far, so a later check includes earlier gestures.
  int commands(const QString& method) {
    drain();
    return host_->count(method);
  }

  // The controller and the fake host are given plain pointers to these messengers. Members are
  // destroyed in reverse order, so the messengers must stay declared ahead of both.
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> hostEnd_;
  std::unique_ptr<FakeHostChannel> host_;
  std::unique_ptr<WindowFrameController> frame_;
};

TEST_F(WindowCaptionBarTest, TheMiddleButtonFollowsTheMaximizedState) {
  WindowCaptionBar bar(frame_.get(), WindowHeader::page);
  WindowCaptionButton* maximize = bar.buttons()->button("maximize");
  EXPECT_EQ(maximize->toolTip(), "Maximize");
  EXPECT_EQ(bar.buttons()->button("minimize")->toolTip(), "Minimize");
  EXPECT_EQ(bar.buttons()->button("close")->accessibleName(), "Close window");

  hostSays("stateChanged", EncodableMap{{"maximized", true}});
  EXPECT_EQ(maximize->toolTip(), "Restore");
  hostSays("stateChanged", EncodableMap{{"maximized", false}});
  EXPECT_EQ(maximize->toolTip(), "Maximize");
}

TEST_F(WindowCaptionBarTest, TheHostsHoverTurnsCloseRedUnlessThePointerStaysInside) {
  WindowCaptionBar bar(frame_.get(), WindowHeader::page);
  WindowCaptionButton* close = bar.buttons()->button("close");
  EXPECT_FALSE(close->hovered());
  hostSays("captionHover", EncodableMap{{"button", "close"}});
  EXPECT_TRUE(close->hovered());
  EXPECT_FALSE(bar.buttons()->button("minimize")->hovered());
  hostSays("captionHover", EncodableMap{{"button", ""}});
  EXPECT_FALSE(close->hovered());

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(close, &enter);
  // The widget has seen its own enter event, so the host's empty hover must not clear it; the
  // leave event below does.
  hostSays("captionHover", EncodableMap{{"button", ""}});
  EXPECT_TRUE(close->hovered());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(close, &leave);
  EXPECT_FALSE(close->hovered());
}

TEST(CaptionColorsTest, HoverColoursByButtonAndLook) {
  using varnel::browser::captionButtonColors;
  const auto closeHovered = captionButtonColors("close", true, false);
  EXPECT_EQ(closeHovered.background, QColor::fromRgba(0xFFE81123));
  EXPECT_EQ(closeHovered.glyph, QColor(Qt::white));
  const auto minimizeHovered = captionButtonColors("minimize", true, true);
  ASSERT_TRUE(minimizeHovered.background);
  EXPECT_EQ(minimizeHovered.glyph, QColor::fromRgba(0xFFE6E8E8));
  EXPECT_EQ(minimizeHovered.background->rgb(), QColor::fromRgba(0xFFE6E8E8).rgb());
  // The hover background is the glyph colour made almost transparent. rgb() ignores alpha, and the
  // tolerance allows for 8-bit rounding: 0.08 of 255 is about 20, which reads back as 0.078.
  EXPECT_NEAR(minimizeHovered.background->alphaF(), 0.08, 0.01);
  const auto idle = captionButtonColors("close", false, false);
  EXPECT_FALSE(idle.background);
  EXPECT_EQ(idle.glyph, QColor::fromRgba(0xFF252729));
  EXPECT_EQ(varnel::browser::windowCaptionColor(true), QColor::fromRgba(0xFF181A1B));
  EXPECT_EQ(varnel::browser::windowCaptionColor(false), QColor::fromRgba(0xFFF0F1EE));
}

TEST(CaptionGlyphTest, StrokesByKindAndState) {
  using varnel::browser::captionGlyph;
  EXPECT_EQ(captionGlyph("minimize", false), (std::vector<QPolygonF>{QPolygonF({{1, 6}, {11, 6}})}));
  EXPECT_EQ(captionGlyph("close", false).size(), 2u);
  const auto square = captionGlyph("maximize", false);
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(square[0].boundingRect(), QRectF(1, 1, 10, 10));
  const auto restore = captionGlyph("maximize", true);
  ASSERT_EQ(restore.size(), 2u);
  EXPECT_EQ(restore[0].front(), QPointF(3, 3));
  // The front square covers x 1 to 9 and y 3 to 11, leaving room above and to the right for the
  // back outline that starts at (3, 3).
  EXPECT_EQ(restore[1].boundingRect(), QRectF(1, 3, 8, 8));
}

TEST_F(WindowCaptionBarTest, TheDragAreasGesturesSendTheirCommands) {
  WindowCaptionBar bar(frame_.get(), WindowHeader::page);
  bar.resize(600, WindowCaptionBar::kHeight);
  bar.show();
  QWidget* drag = bar.dragRegion();

  QTest::mouseDClick(drag, Qt::LeftButton, {}, QPoint(200, 20));
  EXPECT_EQ(commands("toggleMaximize"), 1);

  QTest::mouseClick(drag, Qt::RightButton, {}, QPoint(200, 20));
  EXPECT_EQ(commands("showSystemMenu"), 1);

  QTest::mousePress(drag, Qt::LeftButton, {}, QPoint(200, 20));
  // Built by hand so the move reports the left button as held. It is 40 pixels right and 2 down
  // from the press, and sending it twice checks that one press starts a single drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(240, 22), drag->mapToGlobal(QPointF(240, 22)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(drag, &move);
  QCoreApplication::sendEvent(drag, &move);
  QTest::mouseRelease(drag, Qt::LeftButton, {}, QPoint(240, 22));
  EXPECT_EQ(commands("startDragging"), 1);
  // Still the one from the double click: a press that became a drag adds no toggle.
  EXPECT_EQ(commands("toggleMaximize"), 1);
}

TEST_F(WindowCaptionBarTest, ButtonClicksRunTheirCommands) {
  WindowCaptionBar bar(frame_.get(), WindowHeader::page);
  bar.resize(600, WindowCaptionBar::kHeight);
  bar.show();
  QTest::mouseClick(bar.buttons()->button("minimize"), Qt::LeftButton);
  QTest::mouseClick(bar.buttons()->button("maximize"), Qt::LeftButton);
  QTest::mouseClick(bar.buttons()->button("close"), Qt::LeftButton);
  EXPECT_EQ(commands("minimize"), 1);
  EXPECT_EQ(commands("toggleMaximize"), 1);
  EXPECT_EQ(commands("close"), 1);
}

TEST_F(WindowCaptionBarTest, TheBarsAreasReachTheHostOnlyForTheCurrentHeader) {
  WindowCaptionBar pageBar(frame_.get(), WindowHeader::page);
  pageBar.resize(600, WindowCaptionBar::kHeight);
  pageBar.show();
  drain();
  // The controller's header is the browser's: the page bar works but its areas are not sent.
  ASSERT_GE(commands("setRegions"), 1);
  EXPECT_EQ(*host_->calls.back().arguments.lookup("drag"), engine::EncodableValue(engine::EncodableList{}));

  frame_->useHeader(WindowHeader::page);
  drain();
  // This refers into the recorded calls, so nothing may be sent to the host while it is in use.
  const engine::EncodableValue& payload = host_->calls.back().arguments;
  EXPECT_EQ(host_->calls.back().method, "setRegions");
  EXPECT_EQ(payload.lookup("drag")->asList()->size(), 1u);
  // Areas are left, top, width and height. Three 46-wide buttons end at the bar's right edge of
  // 600, so close starts at 600 - 46 = 554 and minimize at 600 - 138 = 462.
  EXPECT_EQ(*payload.lookup("close"), engine::EncodableValue(engine::EncodableList{554.0, 0.0, 46.0, 40.0}));
  EXPECT_EQ(*payload.lookup("minimize"),
            engine::EncodableValue(engine::EncodableList{462.0, 0.0, 46.0, 40.0}));

  // Hiding the bar takes its areas away.
  pageBar.hide();
  drain();
  EXPECT_EQ(*host_->calls.back().arguments.lookup("drag"), engine::EncodableValue(engine::EncodableList{}));
}

}  // namespace
