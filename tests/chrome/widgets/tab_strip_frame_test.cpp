#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "event_wait.h"
#include "run_task.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/widgets/tab_strip.h"
#include "varnel/browser/widgets/window_caption_button.h"
#include "varnel/browser/widgets/window_caption_buttons.h"
#include "varnel/browser/widgets/window_drag_region.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using engine::EncodableList;
using engine::EncodableValue;
using varnel::app::WindowFrameController;
using varnel::app::WindowHeader;
using varnel::browser::TabItem;
using varnel::browser::VarnelTabBar;
using varnel::browser::WindowCaptionButtons;
using varnel::browser::WindowDragRegion;

EncodableValue rect(double left, double top, double width, double height) {
  return EncodableValue(EncodableList{left, top, width, height});
}

QList<TabItem> tabs(int count) {
  QList<TabItem> items;
  for (int i = 1; i <= count; ++i)
    items.append({QStringLiteral("t%1").arg(i), QStringLiteral("Site %1").arg(i),
                  QStringLiteral("https://site%1.example/").arg(i), false, false});
  return items;
}

// The strip against a frame controller whose host end records what it is sent.
class TabStripFrameTest : public ::testing::Test {
 protected:
  TabStripFrameTest() : host_(WindowFrameController::kChannel, nullptr) {
    std::tie(appEnd_, hostEnd_) = engine::Messenger::createPair();
    host_ = engine::MethodChannel(WindowFrameController::kChannel, hostEnd_.get());
    frame_ = std::make_unique<WindowFrameController>(appEnd_.get());
  }
  ~TabStripFrameTest() override { delete strip_; }

  void serveFrame() {
    host_.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
      calls_.push_back(call);
      result.success(call.method == "initialize" ? EncodableValue(engine::EncodableMap{}) : EncodableValue());
    });
  }
  void turnFrameOn() {
    serveFrame();
    test::runTask(frame_->initialize());
  }

  void showStrip(WindowFrameController* frame, int width, int tabCount) {
    strip_ = new VarnelTabBar({}, frame);
    strip_->setItems(tabs(tabCount), 0);
    strip_->resize(width, strip_->height());
    strip_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip_, test::kEventWaitMs));
    drain();
  }

  static void drain() {
    for (int round = 0; round < 20; ++round) QApplication::processEvents();
  }

  // The last region payload the host was sent.
  const EncodableValue* lastRegions() const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
      if (it->method == "setRegions") return &it->arguments;
    }
    return nullptr;
  }
  int regionSends() const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [](const auto& call) { return call.method == "setRegions"; }));
  }

  std::unique_ptr<engine::Messenger> appEnd_;
  std::unique_ptr<engine::Messenger> hostEnd_;
  engine::MethodChannel host_;
  std::vector<engine::MethodCall> calls_;
  std::unique_ptr<WindowFrameController> frame_;
  VarnelTabBar* strip_ = nullptr;
};

// Strip width 1,212: logo slot 42, switcher button 32 and caption buttons 138 leave a tab area of
// 1,000, as in the usual three-tab example.
constexpr int kStripWidth = 1212;

TEST_F(TabStripFrameTest, WithoutAFrameTheStripHasNoCaptionParts) {
  struct Case {
    const char* name;
    bool passController;
  } const cases[] = {{"no controller", false}, {"frame not on", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showStrip(c.passController ? frame_.get() : nullptr, kStripWidth, 3);
    EXPECT_FALSE(strip_->framed());
    EXPECT_EQ(strip_->height(), 36);
    EXPECT_TRUE(strip_->findChildren<WindowCaptionButtons*>().isEmpty());
    EXPECT_TRUE(strip_->findChildren<WindowDragRegion*>().isEmpty());
    // The list fills the tab area and the new-tab button stands after it, before the switcher button.
    const QRect list = strip_->list()->geometry();
    EXPECT_EQ(list.width(), kStripWidth - 38 - 6 - 32 - 32);
    EXPECT_EQ(strip_->newTabButton()->geometry().left(), list.right() + 1);
    delete strip_;
    strip_ = nullptr;
  }
  EXPECT_EQ(regionSends(), 0);
}

TEST_F(TabStripFrameTest, FramedTheLogoAndTheEmptyPartDragAndTheButtonsAreReported) {
  turnFrameOn();
  showStrip(frame_.get(), kStripWidth, 3);
  ASSERT_TRUE(strip_->framed());
  EXPECT_EQ(strip_->height(), 40);
  EXPECT_DOUBLE_EQ(strip_->tabWidth(), 232);
  EXPECT_EQ(strip_->list()->geometry(), QRect(42, 0, 696, 40));
  // The new-tab button sits in the middle of the 40 px slot right after the last tab.
  EXPECT_EQ(strip_->newTabButton()->geometry(), QRect(42 + 696 + 4, 4, 32, 32));

  const EncodableValue* payload = lastRegions();
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(*payload->lookup("drag"),
            EncodableValue(EncodableList{rect(0, 0, 42, 40), rect(778, 0, 264, 40)}));
  EXPECT_EQ(*payload->lookup("minimize"), rect(1074, 0, 46, 40));
  EXPECT_EQ(*payload->lookup("maximize"), rect(1120, 0, 46, 40));
  EXPECT_EQ(*payload->lookup("close"), rect(1166, 0, 46, 40));

  // The areas belong to the browser's caption: a pushed page's header sends none of them.
  frame_->useHeader(WindowHeader::page);
  drain();
  EXPECT_EQ(*lastRegions()->lookup("drag"), EncodableValue(EncodableList{}));
  EXPECT_EQ(lastRegions()->lookup("close"), nullptr);
}

TEST_F(TabStripFrameTest, TheDragAreaFollowsTabChangesAndResizes) {
  turnFrameOn();
  showStrip(frame_.get(), kStripWidth, 3);

  // A fourth tab: 912 / 4 = 228 per tab, the list takes all 912 and 48 px are left to drag.
  strip_->setItems(tabs(4), 3);
  drain();
  EXPECT_DOUBLE_EQ(strip_->tabWidth(), 228);
  EXPECT_EQ(*lastRegions()->lookup("drag"),
            EncodableValue(EncodableList{rect(0, 0, 42, 40), rect(994, 0, 48, 40)}));

  // A wider window: the tabs are back at 232 and everything after the list moves.
  strip_->resize(kStripWidth + 200, 40);
  drain();
  EXPECT_DOUBLE_EQ(strip_->tabWidth(), 232);
  EXPECT_EQ(*lastRegions()->lookup("drag"),
            EncodableValue(EncodableList{rect(0, 0, 42, 40), rect(1010, 0, 232, 40)}));
  EXPECT_EQ(*lastRegions()->lookup("close"), rect(1366, 0, 46, 40));

  // Closing every tab leaves the whole area to drag but for the new-tab slot.
  strip_->setItems({}, -1);
  drain();
  EXPECT_EQ(*lastRegions()->lookup("drag"),
            EncodableValue(EncodableList{rect(0, 0, 42, 40), rect(82, 0, 1160, 40)}));
}

// A narrow window swaps the strip for the compact caption bar: the hidden strip's areas must not
// keep answering the host's hit tests.
TEST_F(TabStripFrameTest, HidingTheStripWithdrawsItsAreasAndShowingBringsThemBack) {
  turnFrameOn();
  showStrip(frame_.get(), kStripWidth, 3);
  strip_->hide();
  drain();
  EXPECT_EQ(*lastRegions(), EncodableValue(engine::EncodableMap{{"scale", 1.0}, {"drag", EncodableList{}}}));
  strip_->show();
  drain();
  EXPECT_EQ(*lastRegions()->lookup("drag"),
            EncodableValue(EncodableList{rect(0, 0, 42, 40), rect(778, 0, 264, 40)}));
  EXPECT_EQ(*lastRegions()->lookup("close"), rect(1166, 0, 46, 40));
}

// A page's caption bar above the browser goes when the page does: the strip moves up in the window
// without moving in its own parent, and the host must hit-test where the buttons are now.
TEST_F(TabStripFrameTest, TheAreasFollowTheStripWhenABarAboveItGoes) {
  turnFrameOn();
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(&window);
  bar->setFixedHeight(40);
  column->addWidget(bar);
  auto* holder = new QWidget(&window);
  auto* inner = new QVBoxLayout(holder);
  inner->setContentsMargins(0, 0, 0, 0);
  strip_ = new VarnelTabBar({}, frame_.get(), holder);
  strip_->setItems(tabs(3), 0);
  inner->addWidget(strip_);
  inner->addStretch(1);
  column->addWidget(holder, 1);
  window.resize(kStripWidth, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kEventWaitMs));
  drain();
  EXPECT_EQ(*lastRegions()->lookup("close"), rect(1166, 40, 46, 40));

  bar->hide();
  drain();
  EXPECT_EQ(*lastRegions()->lookup("close"), rect(1166, 0, 46, 40));
  strip_ = nullptr;
}

TEST_F(TabStripFrameTest, TheStripBecomesTheCaptionOnceTheFrameTurnsOn) {
  serveFrame();
  showStrip(frame_.get(), kStripWidth, 3);
  EXPECT_FALSE(strip_->framed());
  EXPECT_EQ(strip_->captionButtons(), nullptr);

  test::runTask(frame_->initialize());
  drain();
  EXPECT_TRUE(strip_->framed());
  EXPECT_EQ(strip_->height(), 40);
  ASSERT_NE(strip_->captionButtons(), nullptr);
  EXPECT_TRUE(strip_->captionButtons()->isVisible());
  EXPECT_EQ(strip_->list()->width(), 696);
  ASSERT_NE(lastRegions(), nullptr);
  EXPECT_EQ(*lastRegions()->lookup("close"), rect(1166, 0, 46, 40));
}

TEST_F(TabStripFrameTest, TheStripsCaptionButtonsAndDragAreaRunTheirCommands) {
  turnFrameOn();
  showStrip(frame_.get(), kStripWidth, 3);
  QTest::mouseClick(strip_->captionButtons()->button("minimize"), Qt::LeftButton);
  QTest::mouseDClick(strip_->emptyDragRegion(), Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseClick(strip_->logoDragRegion(), Qt::RightButton, {}, QPoint(20, 20));
  drain();
  std::vector<QString> commands;
  for (const auto& call : calls_) {
    if (call.method != "setRegions" && call.method != "initialize") commands.push_back(call.method);
  }
  EXPECT_EQ(commands, (std::vector<QString>{"minimize", "toggleMaximize", "showSystemMenu"}));
}

}  // namespace
