#include "drawn_texts.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "event_wait.h"
#include "run_task.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/widgets/tab_strip.h"
#include "varnel/browser/widgets/window_caption_button.h"
#include "varnel/browser/widgets/window_caption_buttons.h"
#include "varnel/browser/widgets/window_drag_region.h"
#include "varnel_design/kit/text_scale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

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

// The tiles the user sees of the strip at least in part that are cut at the list's left edge, where the
// logo stands: a cut tile shows its close button without its mark and title.
QStringList tilesCutAtTheStart(const VarnelTabBar& strip) {
  const QWidget* viewport = strip.list()->viewport();
  QStringList cut;
  for (qsizetype i = 0; strip.tile(i); ++i) {
    const QRect shown(strip.tile(i)->mapTo(viewport, QPoint()), strip.tile(i)->size());
    if (shown.left() < 0 && shown.right() >= 0) cut.append(strip.tile(i)->label());
  }
  return cut;
}

bool showsWhole(const VarnelTabBar& strip, qsizetype index) {
  const QWidget* viewport = strip.list()->viewport();
  return viewport->rect().contains(
      QRect(strip.tile(index)->mapTo(viewport, QPoint()), strip.tile(index)->size()));
}

// With more tabs than fit, every tab the strip shows starts with its mark and title, never cut behind
// the logo: at start-up with the last tab active, after switching, after the window narrows and widens
// again, at the usual text size and at 130 %.
TEST_F(TabStripFrameTest, WithManyTabsEveryShownTabShowsItsStart) {
  turnFrameOn();
  constexpr int kWindowWidth = 1280;
  for (const double scale : {1.0, 1.3}) {
    for (const int count : {8, 9, 12, 20}) {
      SCOPED_TRACE(QStringLiteral("%1 tabs at %2 %").arg(count).arg(scale * 100).toStdString());
      delete strip_;
      strip_ = new VarnelTabBar({}, frame_.get());
      varnel::design::TextScale::apply(strip_, scale);
      strip_->setItems(tabs(count), count - 1);
      strip_->resize(kWindowWidth, strip_->height());
      strip_->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(strip_, test::kEventWaitMs));
      const auto settled = [&](qsizetype active) {
        return QTest::qWaitFor(
            [&] { return showsWhole(*strip_, active) && tilesCutAtTheStart(*strip_).isEmpty(); },
            test::kEventWaitMs);
      };
      ASSERT_TRUE(settled(count - 1))
          << "at start-up: " << tilesCutAtTheStart(*strip_).join(u',').toStdString();
      for (const qsizetype active :
           {qsizetype(0), qsizetype(count / 2), qsizetype(count - 1), qsizetype(1)}) {
        strip_->setItems(tabs(count), active);
        ASSERT_TRUE(settled(active)) << "tab " << active
                                     << " active: " << tilesCutAtTheStart(*strip_).join(u',').toStdString();
      }
      for (const int width : {kWindowWidth - 230, kWindowWidth}) {
        strip_->resize(width, strip_->height());
        ASSERT_TRUE(settled(1)) << width << " px: " << tilesCutAtTheStart(*strip_).join(u',').toStdString();
      }
      // The wheel, a notch or a touchpad's small steps, moves the list from one tile's start to another's.
      for (const int step : {120, -40, -40, -40, -120}) {
        QWidget* viewport = strip_->list()->viewport();
        const QPointF at(10, 10);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        EXPECT_EQ(tilesCutAtTheStart(*strip_), QStringList()) << "after a wheel step of " << step;
      }
      EXPECT_GT(strip_->scrollOffset(), 0) << "the wheel moved the list";
      // A narrow window swaps the strip away; tabs change meanwhile, and it comes back wider.
      strip_->hide();
      strip_->setItems(tabs(count + 1), 2);
      strip_->resize(kWindowWidth - 100, strip_->height());
      strip_->show();
      ASSERT_TRUE(settled(2)) << "shown again: " << tilesCutAtTheStart(*strip_).join(u',').toStdString();
    }
  }
}

// What the strip draws cut at the edge of the box it was drawn in: a text or shape of a tile shown in part
// beside the new-tab or list button.
QStringList drawnCut(VarnelTabBar& strip) {
  test::DrawnTexts drawn(strip.size());
  strip.render(&drawn);
  QStringList cut;
  const auto isCut = [](const QRectF& box, const QRectF& clip) {
    const QRectF shown = box & clip;
    return !shown.isEmpty() && (shown.left() > box.left() + 1 || shown.right() < box.right() - 1);
  };
  for (const test::DrawnText& text : drawn.texts) {
    if (isCut(text.box, text.clip)) cut.append(text.text);
  }
  for (const test::DrawnBox& box : drawn.boxes) {
    if (isCut(box.box, box.clip))
      cut.append(QStringLiteral("a shape at x %1 to %2 cut at %3")
                     .arg(box.box.left())
                     .arg(box.box.right())
                     .arg(box.clip.right()));
  }
  return cut;
}

// However many tabs there are and whichever is active, the strip shows whole tabs only: none is drawn in
// part beside "+" or the list button, framed or not, at the usual text size and at 130 %, and after the
// list scrolls a notch of the wheel.
TEST_F(TabStripFrameTest, EveryTabTheStripDrawsIsWholeBesideThePlusAndTheListButton) {
  turnFrameOn();
  for (const bool framed : {true, false}) {
    for (const double scale : {1.0, 1.3}) {
      for (const int width : {1280, 1050}) {
        for (const int count : {8, 9, 11, 12, 20}) {
          SCOPED_TRACE(QStringLiteral("%1 tabs, %2 px, %3 %, %4")
                           .arg(count)
                           .arg(width)
                           .arg(scale * 100)
                           .arg(framed ? "framed" : "not framed")
                           .toStdString());
          delete strip_;
          strip_ = new VarnelTabBar({}, framed ? frame_.get() : nullptr);
          varnel::design::TextScale::apply(strip_, scale);
          strip_->setItems(tabs(count), 0);
          strip_->resize(width, strip_->height());
          strip_->show();
          ASSERT_TRUE(QTest::qWaitForWindowExposed(strip_, test::kEventWaitMs));
          for (const qsizetype active : {qsizetype(0), qsizetype(count / 2), qsizetype(count - 1)}) {
            strip_->setItems(tabs(count), active);
            ASSERT_TRUE(QTest::qWaitFor([&] { return showsWhole(*strip_, active); }, test::kEventWaitMs));
            drain();
            EXPECT_EQ(drawnCut(*strip_), QStringList()) << "tab " << active << " active";
          }
          QWidget* viewport = strip_->list()->viewport();
          QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
          QApplication::sendEvent(viewport, &wheel);
          EXPECT_EQ(drawnCut(*strip_), QStringList()) << "after a notch of the wheel";
          const int listEnd = strip_->list()->mapTo(strip_, QPoint(strip_->list()->width(), 0)).x();
          EXPECT_LE(listEnd, strip_->newTabButton()->geometry().left());
        }
      }
    }
  }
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
